// The percentage of the running file-system resize of a device, from the first line of
// "/tmp/resize2fs.progress.<tag>". Returns 0 with the number, or -1 with 0.0 stored once no resize tool has
// been seen five times in a row (about four seconds).
//
// While the tool runs but its file cannot be read yet (not made, still empty, or holding a negative number)
// the wait goes on, a second at a time, and the count of misses restarts.
#include <cstdio>
#include <cstdlib>
#include <syslog.h>

#include "core/internal.h"
#include "core/lock/run_dir.h"
#include "zuvocore/proc.h"
#include "zuvostorage/fs_util.h"

extern "C" int ZUVOFSExpandProgress(const char *szDevPath, float *pPercent)
{
    if (szDevPath == nullptr || pPercent == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char szTag[128];
    if (ZUVOFSProgressTagGet(szDevPath, szTag, sizeof szTag) != 0) {
        return -1;
    }
    char szFile[160];
    std::snprintf(szFile, sizeof szFile, "/tmp/resize2fs.progress.%s", szTag);
    int misses = 0;
    for (;;) {
        if (!ZUVLCProcIsRunning("resize2fs")) {
            if (++misses >= 5) {
                *pPercent = 0.0f;
                return -1;
            }
            zuvo::platform::Sleep(1);
            continue;
        }
        // Any user may make the name: only root's own file tells the progress (core/lock/run_dir.h), read
        // through the descriptor that was checked (a FIFO swapped in after the look would block the read).
        zuvo::core::UniqueFile fp(zuvo::core::RunFileFopen(szFile));
        char line[8] = "";
        if (fp && std::fgets(line, sizeof line, fp.get()) != nullptr) {
            float percent = static_cast<float>(std::atof(line));
            if (percent >= 0.0f) {
                *pPercent = percent;
                return 0;
            }
            zuvo::platform::Log(LOG_ERR,
                                "%s:%d percent is illegal after fget and atof, progress file %s, percent=%f, "
                                "errno=%m",
                                __FILE_NAME__, __LINE__, szFile, static_cast<double>(percent));
        }
        zuvo::platform::Sleep(1);
        misses = 1;
    }
}
