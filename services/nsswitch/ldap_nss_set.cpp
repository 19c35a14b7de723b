// Adds (flag 1) or removes (flag 0) one service word in one database line of "/etc/nsswitch.conf"; other
// flags change nothing. A missing switch file is first restored from the factory copy. Returns 0 (also when
// nothing needed changing or the file has no line of the database); -1 (0x0D00, also for an empty service
// word; 0x0700 not restored, 0x4000 the line unreadable, the code of the line lock or of the rewrite).
#include <string>
#include <sys/stat.h>
#include <syslog.h>

#include "core/file/file_internal.h"
#include "core/internal.h"
#include "platform/race_point.h"
#include "zuvocore/file.h"
#include "zuvocore/proc.h"
#include "zuvoservices/domain.h"

namespace {

constexpr char kSwitch[] = "/etc/nsswitch.conf";
constexpr char kFactory[] = "/etc.defaults/nsswitch.conf";

bool IsRegularFile(const char *path)
{
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

int RestoreFromFactory()
{
    zuvo::platform::RacePoint(zuvo::platform::kRaceNsswitchRestore, kSwitch);
    zuvo::platform::Log(LOG_ERR, "%s:%d File %s is not found, trying to copy from %s", __FILE_NAME__, __LINE__, kSwitch,
                        kFactory);
    char *argv[] = {const_cast<char *>("/bin/cp"), const_cast<char *>(kFactory), const_cast<char *>(kSwitch), nullptr};
    if (ZUVLCProcExecArgvEx("/bin/cp", argv, nullptr) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d File %s is not found", __FILE_NAME__, __LINE__, kFactory);
        ZUVLC_ERR_SET(ZUVLC_ERR_NO_SUCH_FILE);
        return -1;
    }
    return 0;
}

// Where the service stands in the line as a word of its own (after the colon or a blank, before a blank or
// the end), or npos: "ldapx" is another service, and neither holds "ldap" nor loses it. The first one after a
// blank is taken, with the blank, for its removal; only without one the word right after the colon.
struct Found {
    size_t at = std::string::npos;
    size_t size = 0;
};

Found FindWord(const std::string &line, const std::string &word)
{
    Found bare;
    for (size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
        const size_t end = at + word.size();
        if (at == 0 || (end < line.size() && line[end] != ' ' && line[end] != '\t')) {
            continue;
        }
        if (line[at - 1] == ' ' || line[at - 1] == '\t') {
            return {at - 1, word.size() + 1};
        }
        if (line[at - 1] == ':' && bare.at == std::string::npos) {
            bare = {at, word.size()};
        }
    }
    return bare;
}

} // namespace

int ZUVOLDAPNssSet(const char *szDatabase, const char *szService, int flag)
{
    ZUVLC_CHECK_ARG(szDatabase != nullptr, -1);
    ZUVLC_CHECK_ARG(szService != nullptr, -1);
    ZUVLC_CHECK_ARG(szService[0] != '\0', -1); // no word: a removal would take a blank out of the line
    // Held from the look for the switch to the edit of its line: a second writer that read the same old line
    // would otherwise put its own edit of it in place over this one, and one of the two words would be lost with
    // both calls done. The restore of a missing switch comes under it too: copied over the file in place after a
    // second writer had found it missing, the factory copy would undo that writer's edit, or be read half-written.
    zuvo::core::file::LineFileLock lock;
    if (lock.Take(kSwitch) != 0) {
        return -1;
    }
    if (!IsRegularFile(kSwitch) && RestoreFromFactory() != 0) {
        return -1;
    }
    const std::string pattern = std::string(szDatabase) + ":";
    char buf[1024] = {};
    if (ZUVLCFileGetLine(kSwitch, pattern.c_str(), buf, sizeof buf, ZUVLC_FILE_MATCH_BEGIN) < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return -1;
    }
    std::string line(buf);
    const Found found = FindWord(line, szService);
    const bool present = found.at != std::string::npos;
    if (flag == 1) {
        if (present) {
            return 0;
        }
        line += std::string(" ") + szService;
    } else if (flag == 0) {
        if (!present) {
            return 0;
        }
        // A line written by hand may hold the word twice: the service is off only when no copy is left.
        for (Found at = found; at.at != std::string::npos; at = FindWord(line, szService)) {
            line.erase(at.at, at.size);
        }
    } else {
        return 0;
    }
    return ZUVLCFileSetLine(kSwitch, pattern.c_str(), line.c_str(), ZUVLC_FILE_MATCH_BEGIN) < 0 ? -1 : 0;
}
