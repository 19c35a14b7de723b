// Drops two kinds of job that older releases put in the system crontab: the database vacuum and the removal
// of the HTML logs. The lines are filtered here, byte by byte, and never through a tool: a crontab with a
// zero-filled tail after a power cut, or a byte that is no text in the tool's locale, would make a text tool
// print nothing (or cut its output) and still succeed, and that output would replace every job. The new text
// replaces the crontab through the safe rewrite, and only when the whole crontab was read: a crontab that
// cannot be read stays as it was (a missing one becomes an empty crontab). Failures are logged; always
// returns 0.
#include <cerrno>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>

#include "core/file/file_internal.h"
#include "core/internal.h"
#include "platform/platform.h"
#include "platform/race_point.h"
#include "updater/updater_lib/config_update.h"

namespace {

constexpr const char *kCrontab = "/etc/crontab";

bool HasVacuum(std::string_view line)
{
    return line.find("vacuumdb") != std::string_view::npos;
}

// "/bin/rm -f /var/log/*", any one byte, "html": the star is literal, the byte is any.
bool HasHtmlLogRemoval(std::string_view line)
{
    constexpr std::string_view kHead = "/bin/rm -f /var/log/*";
    for (size_t at = line.find(kHead); at != std::string_view::npos; at = line.find(kHead, at + 1)) {
        size_t tail = at + kHead.size() + 1;
        if (tail + 4 <= line.size() && line.substr(tail, 4) == "html") {
            return true;
        }
    }
    return false;
}

struct Filter {
    bool (*drops)(std::string_view line);
    const char *szReadFailed; // the crontab could not be read
    const char *szSaveFailed; // the crontab could not be replaced
};

constexpr Filter kFilters[] = {
    {HasVacuum, "Failed to remove vacuumdb from crontab.", "Failed to remove vacuumdb from crontab."},
    {HasHtmlLogRemoval, "Failed to remove \"rm -f /var/log/\\*.html\" from crontab.",
     "Failed to remove \"rm -f /var/log/*.html\" from crontab."},
};

// The crontab without the lines that filter drops; a last line without a newline is kept as it is.
// 1 read (also an empty text for a missing crontab), 0 when it cannot be read; dropped counts the lines dropped.
int Filtered(const Filter &filter, std::string &kept, struct stat &st, bool &exists, size_t &dropped)
{
    zuvo::core::UniqueFile fp(zuvo::core::file::OpenToRead(kCrontab));
    if (!fp) {
        struct stat none {};
        exists = false;
        return stat(kCrontab, &none) != 0 && errno == ENOENT ? 1 : 0;
    }
    if (fstat(fileno(fp.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    exists = true;
    zuvo::core::file::LineReader reader(fp.get());
    std::string_view line;
    while (reader.Next(line)) {
        std::string_view body = line;
        if (!body.empty() && body.back() == '\n') {
            body.remove_suffix(1);
        }
        if (filter.drops(body)) {
            ++dropped;
        } else {
            kept.append(line);
        }
    }
    return reader.Failed() ? 0 : 1;
}

void Drop(const Filter &filter)
{
    using zuvo::platform::Log;
    std::string kept;
    struct stat st {};
    bool exists = false;
    size_t dropped = 0;
    // Held from the read to the rename, so that no line another writer adds meanwhile is dropped with the old text.
    zuvo::core::file::LineFileLock lock;
    if (lock.Take(kCrontab) != 0) {
        Log(LOG_ERR, "%s:%d %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, filter.szSaveFailed);
        return;
    }
    if (Filtered(filter, kept, st, exists, dropped) == 0) {
        Log(LOG_ERR, "%s:%d %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, filter.szReadFailed);
        return;
    }
    if (exists && dropped == 0) {
        return;
    }
    zuvo::platform::RacePoint(zuvo::platform::kRaceLineEditRead, kCrontab);
    zuvo::core::SafeRewrite rewrite;
    if (rewrite.Begin(kCrontab, exists ? &st : nullptr) != 0 || rewrite.Write(kept) != 0 || rewrite.Commit() != 0) {
        Log(LOG_ERR, "%s:%d %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, filter.szSaveFailed);
    }
}

} // namespace

int UpdateCrondConf(void)
{
    for (const Filter &filter : kFilters) {
        Drop(filter);
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, __func__);
    return 0;
}
