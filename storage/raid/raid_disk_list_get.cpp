// The members of an array, one per member folder of its sysfs tree, in the reverse of the folders' order.
// A member that cannot be read is left out. Returns 0 (the list stored; *ppList untouched when the array has
// no member folder); -1 with 0x0D00, 0xBE00 (not "/dev/md%d") or 0x8000 (glob failed).
#include <cstdio>
#include <glob.h>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/raid/raid_internal.h"
#include "zuvocore/err.h"

extern "C" int ZUVORAIDDiskListGet(const char *szPath, RAID_DISK **ppList)
{
    using zuvo::platform::Log;
    if (szPath == nullptr || ppList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int num = 0;
    if (!zuvo::storage::raid::MdNumber(szPath, &num)) {
        Log(LOG_ERR, "%s:%d invalide path %s, errno=%m", __FILE_NAME__, __LINE__, szPath);
        ZUVLC_ERR_SET(ZUVO_RAID_ERR_BAD_PATH);
        return -1;
    }
    char pattern[128];
    std::snprintf(pattern, sizeof(pattern), "/sys/block/md%d/md/dev-*", num);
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
    RAID_DISK *list = nullptr;
    for (size_t i = 0; i < g.gl_pathc; ++i) {
        RAID_DISK *disk = nullptr;
        if (ZUVORAIDDiskCreate(g.gl_pathv[i], &disk) != 0) {
            Log(LOG_ERR, "%s:%d Failed to create disk info from %s ,errno=0X%X", __FILE_NAME__, __LINE__,
                g.gl_pathv[i], ZUVLCErrGet());
            continue;
        }
        ZUVORAIDDiskListPush(&list, disk);
    }
    globfree(&g);
    *ppList = list;
    return 0;
}
