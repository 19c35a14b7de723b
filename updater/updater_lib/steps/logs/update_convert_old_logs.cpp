// Converts the binary ring logs of older releases into the text logs of "/var/log/zuvolog", removing each
// old file once its records are in the new one. Returns 0, or -1 when "/var/log/zuvolog" cannot be made.
// A run cut short after a text log took in its ring's records but before the ring went must not convert the
// ring again in front of them: each conversion is marked first (see ConvertedMark), and a rerun that finds
// the mark's text log at its name only removes the ring.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>
#include <tuple>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "platform/race_point.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/logs/log_convert.h"

namespace {

using zuvo::platform::Log;
using zuvo::updater::logs::ConvertedMark;

// Writes the mark whole (temporary file, sync, rename), root's alone. 0; -1.
int WriteMark(const char *szMark, const ConvertedMark &mark)
{
    struct stat st {};
    st.st_mode = S_IFREG | 0600;
    zuvo::core::SafeRewrite rewrite;
    return rewrite.Begin(szMark, &st) == 0 && rewrite.Write(ConvertedMarkText(mark)) == 0 && rewrite.Commit() == 0 ? 0
                                                                                                                   : -1;
}

// 1 with the mark read; 0 without one; -1 for a mark that cannot be read or is not a mark.
int ReadMark(const char *szMark, ConvertedMark &mark)
{
    struct stat st {};
    if (lstat(szMark, &st) != 0 && errno == ENOENT) {
        return 0;
    }
    zuvo::core::UniqueFile fp(std::fopen(szMark, "re"));
    std::string text;
    char buf[1024];
    size_t cb = 0;
    while (fp && text.size() < 4096 && (cb = std::fread(buf, 1, sizeof buf, fp.get())) > 0) {
        text.append(buf, cb);
    }
    return fp && !std::ferror(fp.get()) && zuvo::updater::logs::ParseConvertedMark(text, mark) ? 1 : -1;
}

// Converts one log; true when its records reached the text log, so that the old file may go. The text log
// is replaced through the safe rewrite only once the whole conversion is written: a failed attempt leaves it
// as it was, and what the live log wrote there since an earlier attempt follows the old records, which are
// older. The mark is written just before the text log is put in place.
bool ConvertOne(const char *szIn, const char *szOut, const char *szMark)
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
    struct stat ring {};
    struct stat text {};
    const bool marked = written && fstat(fileno(in.get()), &ring) == 0 && fstat(fileno(rewrite.Stream()), &text) == 0 &&
                        WriteMark(szMark, {szIn, ring.st_ino, szOut, text.st_ino}) == 0;
    if (!marked || rewrite.Commit() != 0) {
        Log(LOG_ERR, "%s:%d output log file write failed [%d]", CONFIG_UPDATE_STEP_SOURCE, __LINE__, errno);
        if (marked) {
            unlink(szMark);
        }
        return false;
    }
    return true;
}

// What a mark left by an earlier run says of one log. true when that run put the text log in place: the ring
// (when it is still the one the mark names) then goes without being converted again, and the mark after it.
// false when there is no mark, or the text log at its name is not the one it names (the run ended before it
// was put in place): the mark goes, and the ring is converted as if for the first time. *pKeep is set when
// the mark cannot be read: the ring then stays as it is, since whether its records are in the text log is
// not known.
bool FinishedByMark(const char *szIn, const char *szOut, const char *szMark, bool *pKeep)
{
    ConvertedMark mark;
    const int read = ReadMark(szMark, mark);
    if (read == 0) {
        return false;
    }
    if (read < 0) {
        Log(LOG_ERR, "%s:%d Failed to read %s, %s stays", CONFIG_UPDATE_STEP_SOURCE, __LINE__, szMark, szIn);
        *pKeep = true;
        return false;
    }
    struct stat text {};
    if (mark.ring != szIn || mark.log != szOut || lstat(szOut, &text) != 0 || text.st_ino != mark.logInode) {
        unlink(szMark);
        return false;
    }
    struct stat ring {};
    if (lstat(szIn, &ring) == 0 && ring.st_ino == mark.ringInode && unlink(szIn) != 0) {
        *pKeep = true;
        return true;
    }
    unlink(szMark);
    return true;
}

} // namespace

namespace zuvo::updater::logs {

std::string ConvertedMarkText(const ConvertedMark &mark)
{
    return "ring\t" + mark.ring + "\t" + std::to_string(mark.ringInode) + "\nlog\t" + mark.log + "\t" +
           std::to_string(mark.logInode) + "\n";
}

bool ParseConvertedMark(std::string_view text, ConvertedMark &mark)
{
    for (const auto &[name, path, inode] :
         {std::tuple{"ring", &mark.ring, &mark.ringInode}, std::tuple{"log", &mark.log, &mark.logInode}}) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            return false;
        }
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const std::string_view word(name);
        const size_t tab = line.rfind('\t');
        if (line.substr(0, word.size()) != word || line.size() <= word.size() || line[word.size()] != '\t' ||
            tab <= word.size() + 1 || tab + 1 == line.size()) {
            return false;
        }
        const std::string_view digits = line.substr(tab + 1);
        const auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), *inode);
        if (error != std::errc() || at != digits.data() + digits.size()) {
            return false;
        }
        path->assign(line.substr(word.size() + 1, tab - word.size() - 1));
    }
    return text.empty();
}

} // namespace zuvo::updater::logs

int UpdateConvertOldLogs(void)
{
    static constexpr const char *kLogs[] = {"zuvosys", "zuvoconn", "zuvobackup", "zuvocopy", "zuvonetbkp", "zuvosur"};
    if (mkdir("/var/log/zuvolog", 0700) != 0 && errno != EEXIST) {
        return -1;
    }
    for (const char *name : kLogs) {
        char szIn[128];
        char szOut[128];
        char szMark[128];
        std::snprintf(szIn, sizeof szIn, "/var/log/%s.log", name);
        std::snprintf(szOut, sizeof szOut, "/var/log/zuvolog/%s.log", name);
        std::snprintf(szMark, sizeof szMark, "/var/log/.%s.log.converted", name);
        bool keep = false;
        if (FinishedByMark(szIn, szOut, szMark, &keep) || keep || access(szIn, F_OK) != 0) {
            continue;
        }
        Log(LOG_ERR, "%s:%d Log Convert %s to %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, szIn, szOut);
        // An old file whose records did not reach the text log stays, so that a later run can convert it.
        if (ConvertOne(szIn, szOut, szMark)) {
            zuvo::platform::RacePoint(zuvo::platform::kRaceOldLogConverted, szIn);
            if (unlink(szIn) == 0) {
                unlink(szMark);
            }
        }
    }
    return 0;
}
