// Pushes "/dev/md%d" of every running array (one per "/sys/block/md*" folder) to *ppList. Returns 0; -1 with
// 0x0D00, 0x8000 (glob failed) or the push's code.
#include <cstdio>
#include <glob.h>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

// Takes candidates from the sysfs folder names and keeps those whose device ZUVORAIDIsDetected
// confirms with the kernel. The caller must pass an allocated list, and paths pushed before a
// failure stay in it.
extern "C" int ZUVORAIDPathEnum(ZUVLSZLIST **ppList)
{
    using zuvo::platform::Log;
    if (ppList == nullptr || *ppList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const char *pattern = "/sys/block/md*";
    glob_t g{};
    int rc = glob(pattern, 0, nullptr, &g);
    if (rc == GLOB_NOMATCH) {
        globfree(&g);
        return 0;
    }
    if (rc != 0) {
        Log(LOG_ERR, "%s:%d failed to glob '%s', errno=%m", __FILE_NAME__, __LINE__, pattern);
        ZUVLC_ERR_SET(ZUVO_RAID_ERR_KERNEL);
        globfree(&g);
        return -1;
    }
    int result = 0;
    for (size_t i = 0; i < g.gl_pathc; ++i) {
        int num = 0;
        char tail = 0;
        // Only a number with nothing after it gives 1: md2 passes, while md2p1 also fills tail,
        // gives 2 and is skipped.
        if (std::sscanf(g.gl_pathv[i], "/sys/block/md%d%c", &num, &tail) != 1) {
            Log(LOG_ERR, "%s:%d Failed to parse raid path %s, errno=%m", __FILE_NAME__, __LINE__, g.gl_pathv[i]);
            continue;
        }
        char path[64];
        std::snprintf(path, sizeof(path), "/dev/md%d", num);
        // A device that cannot be opened or queried (-1) is passed over like one without an array
        // (0); a failed push ends the loop.
        if (ZUVORAIDIsDetected(path) == 1 && ZUVLCSzListPush(ppList, path) < 0) {
            result = -1;
            break;
        }
    }
    globfree(&g);
    return result;
}
