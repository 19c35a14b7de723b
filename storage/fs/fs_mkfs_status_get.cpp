// The progress of the running mkfs of a device, from the first line "<done>/<total>" of
// "/tmp/mkfs.progress.<tag>". Returns 0 with both numbers, -1 with 0x0700 (no such file), 0x0900 (another
// open failure, or a file there that is not root's own: any user may make the name) or 0x8100 (a line that
// does not parse).
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <syslog.h>

#include "core/internal.h"
#include "core/lock/run_dir.h"
#include "zuvostorage/fs_util.h"

extern "C" int ZUVOFSMkfsStatusGet(const char *szDevPath, unsigned long long *pullDone,
                                   unsigned long long *pullTotal)
{
    if (szDevPath == nullptr || pullDone == nullptr || pullTotal == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char szTag[128];
    if (ZUVOFSProgressTagGet(szDevPath, szTag, sizeof szTag) != 0) {
        return -1;
    }
    char szFile[160];
    std::snprintf(szFile, sizeof szFile, "/tmp/mkfs.progress.%s", szTag);
    // Read through the descriptor of root's file that was checked, never opened by its name again: a FIFO
    // swapped in after the look would hold the page's poll for good.
    zuvo::core::UniqueFile fp(zuvo::core::RunFileFopen(szFile));
    if (!fp) {
        ZUVLC_ERR_SET(errno == ENOENT ? ZUVLC_ERR_NO_SUCH_FILE : ZUVLC_ERR_OPEN);
        zuvo::platform::Log(LOG_DEBUG, "%s:%d Failed to open file: %s , errno : %m", __FILE_NAME__, __LINE__,
                            szFile);
        return -1;
    }
    char line[64] = "";
    uint64_t done = 0;
    uint64_t total = 0;
    if (std::fgets(line, sizeof line, fp.get()) != nullptr) {
        line[std::strcspn(line, "\n")] = '\0';
    }
    if (std::sscanf(line, "%" SCNu64 "/%" SCNu64, &done, &total) != 2) {
        ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to sscanf '%s' from file: %s , errno : %m", __FILE_NAME__,
                            __LINE__, line, szFile);
        return -1;
    }
    *pullDone = done;
    *pullTotal = total;
    return 0;
}
