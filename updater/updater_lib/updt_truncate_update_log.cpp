#include <cstdint>
#include <sys/stat.h>

#include "updater/updater_lib/report.h"
#include "zuvocore/err.h"

// Empties the update log when it is larger than 10,000 bytes, so that it keeps the current run and at most
// about that much of older runs. Returns the result of the clearing, -1 when the log cannot be looked at,
// 0 when nothing had to be done.
int UPDTTruncateUpdateLog(void)
{
    struct stat st;
    if (stat(UPDT_UPDATE_LOG, &st) != 0) {
        return -1;
    }
    if (static_cast<int64_t>(st.st_size) > UPDT_UPDATE_LOG_MAX_SIZE) {
        return ZUVLCErrorLogClear(UPDT_UPDATE_LOG);
    }
    return 0;
}
