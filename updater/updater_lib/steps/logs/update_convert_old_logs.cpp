// Converts the binary ring logs of older releases into the text logs of "/var/log/zuvolog", removing each
// old file once its records are in the new one. Returns 0, or -1 when "/var/log/zuvolog" cannot be made.
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/logs/log_convert.h"

namespace {

using zuvo::platform::Log;

// Converts one log; true when its records reached the text log, so that the old file may go.
bool ConvertOne(const char *szIn, const char *szOut)
{
    zuvo::core::UniqueFile out(std::fopen(szOut, "w"));
    if (!out) {
        Log(LOG_ERR, "%s:%d output log file open failed [%d]", __FILE_NAME__, __LINE__, errno);
        return false;
    }
    zuvo::core::UniqueFile in(std::fopen(szIn, "r"));
    if (!in) {
        Log(LOG_ERR, "%s:%d input log file open failed [%d]", __FILE_NAME__, __LINE__, errno);
        return false;
    }
    const int converted = ConvertOldLogRing(in.get(), out.get());
    const bool written = !std::ferror(out.get()) && zuvo::core::CloseFile(out) == 0;
    if (!written) {
        Log(LOG_ERR, "%s:%d output log file write failed [%d]", __FILE_NAME__, __LINE__, errno);
    }
    return converted == 0 && written;
}

} // namespace

int UpdateConvertOldLogs(void)
{
    static constexpr const char *kLogs[] = {"zuvosys", "zuvoconn", "zuvobackup", "zuvocopy", "zuvonetbkp", "zuvosur"};
    if (mkdir("/var/log/zuvolog", 0700) != 0 && errno != EEXIST) {
        return -1;
    }
    for (const char *name : kLogs) {
        char szIn[128];
        char szOut[128];
        std::snprintf(szIn, sizeof szIn, "/var/log/%s.log", name);
        std::snprintf(szOut, sizeof szOut, "/var/log/zuvolog/%s.log", name);
        if (access(szIn, F_OK) != 0) {
            continue;
        }
        Log(LOG_DEBUG, "%s:%d Log Convert %s to %s", __FILE_NAME__, __LINE__, szIn, szOut);
        // An old file whose records did not reach the text log stays, so that a later run can convert it.
        if (ConvertOne(szIn, szOut)) {
            unlink(szIn);
        }
    }
    return 0;
}
