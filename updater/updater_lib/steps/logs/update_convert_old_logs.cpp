// Converts the binary ring logs of older releases into the text logs of "/var/log/zuvolog", removing each
// old file once its records are in the new one. Returns 0, or -1 when "/var/log/zuvolog" cannot be made.
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/logs/log_convert.h"

namespace {

using zuvo::platform::Log;

// Converts one log; true when its records reached the text log, so that the old file may go. The text log
// is replaced through the safe rewrite only once the whole conversion is written: a failed attempt leaves it
// as it was, and what the live log wrote there since an earlier attempt follows the old records, which are
// older.
bool ConvertOne(const char *szIn, const char *szOut)
{
    struct stat old {};
    const bool exists = lstat(szOut, &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        Log(LOG_ERR, "%s:%d output log file open failed [%d]", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
        return false;
    }
    zuvo::core::SafeRewrite rewrite;
    if (rewrite.Begin(szOut, exists ? &old : nullptr) != 0) {
        Log(LOG_ERR, "%s:%d output log file open failed [%d]", CONFIG_UPDATE_STEP_SOURCE, __LINE__, errno);
        return false;
    }
    zuvo::core::UniqueFile in(std::fopen(szIn, "re"));
    if (!in) {
        Log(LOG_ERR, "%s:%d input log file open failed [%d]", CONFIG_UPDATE_STEP_SOURCE, __LINE__, errno);
        return false;
    }
    const int converted = ConvertOldLogRing(in.get(), rewrite.Stream());
    bool written = !std::ferror(rewrite.Stream());
    if (written && exists) {
        zuvo::core::UniqueFile live(std::fopen(szOut, "re"));
        char buf[8192];
        size_t cb = 0;
        while (live && written && (cb = std::fread(buf, 1, sizeof buf, live.get())) > 0) {
            written = rewrite.Write(std::string_view(buf, cb)) == 0;
        }
        written = written && live && !std::ferror(live.get());
    }
    if (converted != 0) {
        return false;
    }
    if (!written || rewrite.Commit() != 0) {
        Log(LOG_ERR, "%s:%d output log file write failed [%d]", CONFIG_UPDATE_STEP_SOURCE, __LINE__, errno);
        return false;
    }
    return true;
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
        Log(LOG_ERR, "%s:%d Log Convert %s to %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, szIn, szOut);
        // An old file whose records did not reach the text log stays, so that a later run can convert it.
        if (ConvertOne(szIn, szOut)) {
            unlink(szIn);
        }
    }
    return 0;
}
