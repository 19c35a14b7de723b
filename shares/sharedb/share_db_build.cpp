// Fills a freshly created share cache from smb.conf: one record per share section, one line list per
// reserved section, and smb.conf's modification time as the sync time.
//
// smb.conf is written back from the cache after every change, so whatever the build leaves out is deleted
// from the file by the next change. A section is therefore left out only for its own content (a name that
// is no share name, a second section of the same name, a missing or relative path), and a line of a share
// section that is no key=value pair (a comment, a stray word) is skipped alone. A section that cannot be
// stored for any other reason (an account cache that does not open, no memory, a failed write) fails the
// whole build, so that the cache it was to replace stays.
// Returns 0; -1.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "core/str/str_internal.h"
#include "shares/sharedb/sharedb_internal.h"
#include "shares/smbconf/smbconf_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/str.h"
#include "zuvocore/szhash.h"

namespace {

enum class Kind { kNone, kSkip, kShare, kReserved };

// Codes of a section refused for what it says itself.
bool OwnContent(int code)
{
    switch (code) {
    case ZUVLC_ERR_BAD_PARAMETER:    // no path
    case ZUVO_ERR_SHARE_NAME:        // not a share name
    case ZUVO_ERR_SHARE_EXISTS:      // a second section of the same name
    case ZUVO_ERR_SHARE_PATH:        // a relative path
    case ZUVLC_ERR_UNICODE:          // a name that is not UTF-8
    case ZUVLC_ERR_BUFFER_TOO_SMALL: // a name too long for a key
        return true;
    default:
        return false;
    }
}

struct Section {
    Kind kind = Kind::kNone;
    std::string name;
    ZUVLSZHASH *pairs = nullptr;
    ZUVLSZLIST *lines = nullptr;

    ~Section() { Clear(); }
    void Clear()
    {
        ZUVLCSzHashFree(pairs);
        pairs = nullptr;
        ZUVLCSzListFree(lines);
        lines = nullptr;
        kind = Kind::kNone;
        name.clear();
    }
};

// The account caches the share sections' lists are read against, opened once for the whole file: a
// section of its own would open them again for every share. So is what the sections are read against besides
// (the domain state of the lists, the model's features): smb.conf's [global] and the settings are not read
// again for every list.
struct Accounts {
    ZUVOGROUPDB *groups = nullptr;
    ZUVOUSERDB *users = nullptr;
    zuvo::shares::smbconf::SectionReadState state;

    ~Accounts()
    {
        ZUVOUserDBClose(users);
        ZUVOGroupDBClose(groups);
    }
    bool Open()
    {
        if (groups == nullptr) {
            groups = ZUVOGroupDBOpen();
        }
        if (groups != nullptr && users == nullptr) {
            users = ZUVOUserDBOpen();
        }
        if (users == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
            return false;
        }
        return true;
    }
};

// Stores the collected section. 0 stored (or nothing to store); 1 left out for its own content; -1 the
// build must fail.
int ShareDBSetOne(ZUVOSHAREDB *box, Section &s, Accounts &accounts)
{
    if (s.kind == Kind::kShare) {
        if (s.pairs == nullptr || s.pairs->nItems <= 0) {
            return 0;
        }
        ZUVOSHARE *share = accounts.Open() ? zuvo::shares::smbconf::AllocFromConf(s.name.c_str(), s.pairs,
                                                                                  accounts.groups, accounts.users,
                                                                                  accounts.state)
                                           : nullptr;
        if (share == nullptr) {
            zuvo::platform::Log(LOG_ERR, "%s:%d ShareAllocFromConf [%s] failed. zuvoerr=0x%04X", __FILE_NAME__,
                                __LINE__, s.name.c_str(), ZUVLCErrGet());
            return OwnContent(ZUVLCErrGet()) ? 1 : -1;
        }
        const int r = ZUVOShareDBSet(box, nullptr, share);
        ZUVOShareFree(share);
        if (r != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d ZUVOShareDBSet failed. zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                                ZUVLCErrGet());
            return OwnContent(ZUVLCErrGet()) ? 1 : -1;
        }
        return 0;
    }
    if (s.kind == Kind::kReserved) {
        if (ZUVLCListDBSet(box->pDb, s.name.c_str(), s.lines) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCListDBSet [%s] failed. zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                                s.name.c_str(), ZUVLCErrGet());
            return -1;
        }
        return 0;
    }
    return 0;
}

// Stores the collected section, logging a section that is not stored. 0; -1 the build must fail.
int StoreSection(ZUVOSHAREDB *box, Section &s, Accounts &accounts)
{
    const int r = ShareDBSetOne(box, s, accounts);
    if (r != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ShareDBSetOne() failed! zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
    }
    return r < 0 ? -1 : 0;
}

// Starts the section of a header line. 0; -1 the build must fail.
int Begin(const char *line, Section &s)
{
    char name[4096];
    if (ZUVOShareParseSectionName(line, name, sizeof name) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to parse section name[%s], zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                            line, ZUVLCErrGet());
        s.kind = Kind::kSkip;
        return 0;
    }
    s.name = name;
    const int type = ZUVOShareSectionTypeGet(name);
    if (type == ZUVO_SHARE_SECTION_SHARE) {
        s.kind = Kind::kShare;
        s.pairs = ZUVLCSzHashAlloc(1024);
        if (s.pairs == nullptr) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to set section data. section[%s], zuvoerr=0x%04X", __FILE_NAME__,
                                __LINE__, name, ZUVLCErrGet());
            return -1;
        }
        return 0;
    }
    if (type == ZUVO_SHARE_SECTION_RESERVED) {
        s.kind = Kind::kReserved;
        s.lines = ZUVLCSzListAlloc(1024);
        if (s.lines == nullptr || ZUVLCSzListPush(&s.lines, name) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCSzListPush [%s] failed!! zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                                name, ZUVLCErrGet());
            return -1;
        }
        return 0;
    }
    ZUVLC_ERR_SET(ZUVLC_ERR_SECTION_NOT_FOUND);
    zuvo::platform::Log(LOG_ERR, "%s:%d section type is unexpected! iSecType=%d", __FILE_NAME__, __LINE__, type);
    return -1;
}

// Adds one trimmed line to the section. A share's line is split at its first '=' into a key and a value,
// each trimmed of blanks and one pair of quotes, in place. 0; -1 the build must fail.
int Add(char *line, Section &s)
{
    if (s.kind == Kind::kReserved) {
        if (ZUVLCSzListPush(&s.lines, line) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCSzListPush [%s] failed!! zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                                s.name.c_str(), ZUVLCErrGet());
            return -1;
        }
        return 0;
    }
    if (s.kind != Kind::kShare || line[0] == '\0' || line[0] == '#' || line[0] == ';') {
        return 0;
    }
    using zuvo::core::str::TrimBlanksAndQuotes;
    char *equals = std::strchr(line, '=');
    const std::string_view key =
        equals != nullptr ? TrimBlanksAndQuotes(std::string_view(line, static_cast<size_t>(equals - line)))
                          : std::string_view();
    if (key.empty()) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Skip the line [%s] of section[%s], it is no key=value pair.", __FILE_NAME__,
                            __LINE__, line, s.name.c_str());
        return 0;
    }
    const std::string_view value = TrimBlanksAndQuotes(std::string_view(equals + 1));
    // Both end at or before the byte that follows them in the line: the '=' for the key, the line's NUL
    // (or a blank or quote) for the value.
    const_cast<char *>(key.data())[key.size()] = '\0';
    const_cast<char *>(value.data())[value.size()] = '\0';
    if (ZUVLCSzHashSetValue(&s.pairs, key.data(), value.data()) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to set section data. section[%s], zuvoerr=0x%04X", __FILE_NAME__,
                            __LINE__, s.name.c_str(), ZUVLCErrGet());
        return -1;
    }
    return 0;
}

} // namespace

int ZUVOShareDBBuild(FILE *fpSmbConf, ZUVOSHAREDB *pShareDb)
{
    if (fpSmbConf == nullptr || pShareDb == nullptr || pShareDb->pDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    Section section;
    Accounts accounts;
    struct LineBuf {
        char *p = nullptr;
        size_t cb = 0;
        ~LineBuf() { std::free(p); }
    } line;
    ssize_t n;
    int r = 0;
    while (r == 0 && (n = ::getline(&line.p, &line.cb, fpSmbConf)) >= 0) {
        if (ZUVLCFileIsSectionLine(line.p, static_cast<int>(n))) {
            if (StoreSection(pShareDb, section, accounts) != 0) {
                r = -1;
                break;
            }
            section.Clear();
            r = Begin(line.p, section);
            continue;
        }
        if (section.kind == Kind::kNone || section.kind == Kind::kSkip) {
            continue;
        }
        ZUVLCStrTrimSpace(line.p, nullptr);
        r = Add(line.p, section);
    }
    if (r != 0) {
        return -1;
    }
    if (StoreSection(pShareDb, section, accounts) != 0) {
        return -1;
    }
    if (std::ferror(fpSmbConf) || !std::feof(fpSmbConf)) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to read the end of the file. errno=%d/%m", __FILE_NAME__, __LINE__,
                            errno);
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    struct stat st;
    if (::fstat(fileno(fpSmbConf), &st) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d fstat() failed!! errno=%d/%m", __FILE_NAME__, __LINE__, errno);
        ZUVLC_ERR_SET(ZUVLC_ERR_STAT);
        return -1;
    }
    if (ZUVLCBdbConfSyncTimeSet(pShareDb->pDb, static_cast<int32_t>(st.st_mtime)) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCBdbConfSyncTimeSet() failed!! zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        return -1;
    }
    return 0;
}
