#include <cstdint>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include "core/internal.h"
#include "updater/updater_lib/report/report.h"

// Empties the update log when it is larger than 10,000 bytes, so that it keeps the current run and at most
// about that much of older runs. Returns the result of the clearing, -1 when the log cannot be looked at,
// 0 when nothing had to be done.
int UPDTTruncateUpdateLog(void)
{
    // Opened without truncation: only the updater's own log, checked on the descriptor, is emptied.
    zuvo::core::UniqueFd fd(UPDTReportFileOpen(UPDT_UPDATE_LOG, O_WRONLY));
    struct stat st;
    if (!fd || fstat(fd.get(), &st) != 0) {
        return -1;
    }
    if (static_cast<int64_t>(st.st_size) > UPDT_UPDATE_LOG_MAX_SIZE) {
        return ftruncate(fd.get(), 0) == 0 && fsync(fd.get()) == 0 && fd.close() == 0 ? 0 : -1;
    }
    return 0;
}
