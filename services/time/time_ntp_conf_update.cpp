// Replaces, appends or removes one line of "/etc/ntp.conf", found as the first non-comment line that contains
// szPattern. Returns 0; -1 with 0x0D00 (NULL or empty pattern) or the code of the failed line function.
#include <syslog.h>

#include "core/file/file_internal.h"
#include "core/internal.h"
#include "services/common/file_has_line.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoservices/time.h"

namespace {

constexpr char kNtpConf[] = "/etc/ntp.conf";

} // namespace

int ZUVOTimeNtpConfUpdate(const char *szPattern, const char *szLine)
{
    // Every line contains the empty text: the edit would fall on whichever line comes first.
    if (szPattern == nullptr || *szPattern == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // Held from the look to the edit: a second writer of the same line would otherwise add it a second time.
    zuvo::core::file::LineFileLock lock;
    if (lock.Take(kNtpConf) != 0) {
        zuvo::platform::Log(LOG_ERR,
                            szLine != nullptr ? "%s (%d) Failed to get line in ntp.conf (0x%x)"
                                              : "%s (%d) Failed to remove line in ntp.conf (0x%x)",
                            __FILE_NAME__, __LINE__, ZUVLCErrGet());
        return -1;
    }
    if (szLine == nullptr) {
        if (ZUVLCFileSetLine(kNtpConf, szPattern, nullptr, 0) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s (%d) Failed to remove line in ntp.conf (0x%x)", __FILE_NAME__, __LINE__,
                                ZUVLCErrGet());
            return -1;
        }
        return 0;
    }
    // A matching line of any length is found, so that it is replaced rather than failing the update.
    const int found = zuvo::services::FileHasLine(kNtpConf, szPattern);
    if (found < 0) {
        zuvo::platform::Log(LOG_ERR, "%s (%d) Failed to get line in ntp.conf (0x%x)", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        return -1;
    }
    if (found > 0) {
        if (ZUVLCFileSetLine(kNtpConf, szPattern, szLine, 0) <= 0) {
            zuvo::platform::Log(LOG_ERR, "%s (%d) Failed to set line in ntp.conf (0x%x)", __FILE_NAME__, __LINE__,
                                ZUVLCErrGet());
            return -1;
        }
    } else if (ZUVLCFileAddLine(kNtpConf, nullptr, szLine, ZUVLC_FILE_ADD_AFTER) <= 0) {
        zuvo::platform::Log(LOG_ERR, "%s (%d) Failed to add line in ntp.conf (0x%x)", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        return -1;
    }
    return 0;
}
