// Drops two kinds of job that older releases put in the system crontab: the database vacuum and the removal
// of the HTML logs. grep does the selecting, so the patterns keep grep's meaning; its output replaces the
// crontab through the safe rewrite, and only when grep read the whole crontab: a crontab that grep could not
// read stays as it was (a missing one becomes an empty crontab). Failures are logged; always returns 0.
#include <cerrno>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/proc.h"

namespace {

constexpr const char *kCrontab = "/etc/crontab";

struct Filter {
    const char *pattern;      // a basic regular expression of grep
    const char *szRunFailed;  // grep could not be run or could not read the crontab
    const char *szSaveFailed; // the crontab could not be replaced
};

constexpr Filter kFilters[] = {
    {"vacuumdb", "Failed to remove vacuumdb from crontab.", "Failed to remove vacuumdb from crontab."},
    {"/bin/rm -f /var/log/\\*.html", "Failed to remove \"rm -f /var/log/\\*.html\" from crontab.",
     "Failed to remove \"rm -f /var/log/*.html\" from crontab."},
};

// Replaces the crontab by text, keeping its owner and mode.
bool Save(std::string_view text)
{
    struct stat old {};
    bool exists = stat(kCrontab, &old) == 0;
    zuvo::core::SafeRewrite rewrite;
    return rewrite.Begin(kCrontab, exists ? &old : nullptr) == 0 && rewrite.Write(text) == 0 && rewrite.Commit() == 0;
}

void Drop(const Filter &filter)
{
    using zuvo::platform::Log;
    const char *argv[] = {"grep", "-v", filter.pattern, kCrontab, nullptr};
    char *output = nullptr;
    size_t cbOutput = 0;
    ZUVLPROCOPT opt{};
    opt.pszOutput = &output;
    opt.pcbOutput = &cbOutput;
    int rc = ZUVLCProcExecArgvEx("/bin/grep", const_cast<char *const *>(argv), &opt);
    zuvo::core::UniqueMalloc<char> owned(output);
    // 0: some lines are left; 1: none is; above 1 grep could not read the crontab, which is harmless only
    // when there is none.
    struct stat st {};
    if (rc < 0 || (rc > 1 && (stat(kCrontab, &st) == 0 || errno != ENOENT))) {
        Log(LOG_ERR, "%s:%d %s", __FILE_NAME__, __LINE__, filter.szRunFailed);
        return;
    }
    std::string_view text;
    if (rc <= 1 && output != nullptr) {
        text = std::string_view(output, cbOutput);
    }
    if (!Save(text)) {
        Log(LOG_ERR, "%s:%d %s", __FILE_NAME__, __LINE__, filter.szSaveFailed);
    }
}

} // namespace

int UpdateCrondConf(void)
{
    for (const Filter &filter : kFilters) {
        Drop(filter);
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d %s", __FILE_NAME__, __LINE__, __func__);
    return 0;
}
