// Replaces the first "/etc/crontab" line that contains szPattern by szLine, or appends szLine when no line does;
// with szLine NULL removes that line. Then mode 0644, and crond is signalled when bHup is exactly 1.
// Returns 0; -1 with 0x0D00 (NULL or empty pattern) or the code of the failed line function. The same edit of a
// command's line, found by the pattern chosen for the command, serves the schedule functions.
#include <string>
#include <sys/stat.h>
#include <syslog.h>

#include "core/file/file_internal.h"
#include "core/internal.h"
#include "platform/race_point.h"
#include "services/common/file_has_line.h"
#include "services/crontab/crontab_internal.h"
#include "zuvocore/file.h"
#include "zuvoservices/crontab.h"

using namespace zuvo::services::crontab;

namespace {

// The edit of ZUVOCrontabUpdate on the line found by szText, which is the pattern itself or (bCommand) the
// command whose pattern CronLinePattern chooses.
int UpdateLine(const char *szText, bool bCommand, const char *szLine, int bHup)
{
    // Every line contains the empty text: the edit would fall on whichever foreign line comes first.
    if (szText == nullptr || *szText == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // Held from the look to the edit: a second writer of the same line would otherwise add it a second time. A
    // command's pattern is chosen under it too, since the form its line is found by depends on what stands.
    zuvo::core::file::LineFileLock lock;
    if (lock.Take(kCrontab) != 0) {
        zuvo::platform::Log(LOG_ERR,
                            szLine != nullptr ? "%s (%d) Failed to get line in crontab (0x%x)"
                                              : "%s (%d) Failed to remove line in crontab (0x%x)",
                            __FILE_NAME__, __LINE__, ZUVLCErrGet());
        return -1;
    }
    const std::string pattern = bCommand ? CronLinePattern(szText) : std::string(szText);
    const char *szPattern = pattern.c_str();
    if (szLine != nullptr) {
        int found = zuvo::services::FileHasLine(kCrontab, szPattern);
        if (found < 0) {
            zuvo::platform::Log(LOG_ERR, "%s (%d) Failed to get line in crontab (0x%x)", __FILE_NAME__, __LINE__,
                                ZUVLCErrGet());
            return -1;
        }
        zuvo::platform::RacePoint(kRaceCrontabLooked, kCrontab);
        if (found) {
            if (ZUVLCFileSetLine(kCrontab, szPattern, szLine, 0) <= 0) {
                zuvo::platform::Log(LOG_ERR, "%s (%d) Failed to set line in crontab (0x%x)", __FILE_NAME__, __LINE__,
                                    ZUVLCErrGet());
                return -1;
            }
        } else if (ZUVLCFileAddLine(kCrontab, nullptr, szLine, ZUVLC_FILE_ADD_AFTER) <= 0) {
            zuvo::platform::Log(LOG_ERR, "%s (%d) Failed to add line in crontab (0x%x)", __FILE_NAME__, __LINE__,
                                ZUVLCErrGet());
            return -1;
        }
    } else if (ZUVLCFileSetLine(kCrontab, szPattern, nullptr, 0) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s (%d) Failed to remove line in crontab (0x%x)", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        return -1;
    }
    // crond must be able to read it and only root to write it; the result does not decide the edit.
    (void)chmod(kCrontab, 0644);
    if (bHup == 1 && HupCrond() != 0) {
        zuvo::platform::Log(LOG_ERR, "%s (%d) Failed to hup crond", __FILE_NAME__, __LINE__);
    }
    return 0;
}

} // namespace

int ZUVOCrontabUpdate(const char *szPattern, const char *szLine, int bHup)
{
    return UpdateLine(szPattern, false, szLine, bHup);
}

int zuvo::services::crontab::CrontabUpdateCommand(const char *szCommand, const char *szLine, int bHup)
{
    return UpdateLine(szCommand, true, szLine, bHup);
}
