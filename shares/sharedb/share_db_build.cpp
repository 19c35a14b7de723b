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
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "core/str/str_internal.h"
#include "shares/share/share_internal.h"
#include "shares/sharedb/sharedb_internal.h"
#include "shares/smbconf/smbconf_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/str.h"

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

constexpr size_t kNoValue = static_cast<size_t>(-1);

struct Section {
    Kind kind = Kind::kNone;
    std::string name;
    // A share's pairs: how many there are, and the value of each key its record is read from, as the last
    // pair of the key gives it (the way a string hash of the pairs holds them), NUL-ended in text at the
    // offset of its slot.
    int nPairs = 0;
    std::string text;
    std::array<size_t, zuvo::shares::smbconf::kConfKeys> at;
    ZUVLSZLIST *lines = nullptr;

    Section() { at.fill(kNoValue); }
    ~Section() { Clear(); }
    void Clear()
    {
        nPairs = 0;
        text.clear();
        at.fill(kNoValue);
        ZUVLCSzListFree(lines);
        lines = nullptr;
        kind = Kind::kNone;
        name.clear();
    }
    void Values(zuvo::shares::smbconf::ConfValues &values) const
    {
        for (size_t i = 0; i < at.size(); ++i) {
            values[i] = at[i] == kNoValue ? nullptr : text.data() + at[i];
        }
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

// What the sections are stored through, kept for the whole file.
struct Room {
    zuvo::shares::smbconf::ConfRecord record;
    zuvo::shares::sharedb::SetNewRoom set;
};

// Stores the collected section. 0 stored (or nothing to store); 1 left out for its own content; -1 the
// build must fail.
int ShareDBSetOne(ZUVOSHAREDB *box, Section &s, Accounts &accounts, Room &room)
{
    if (s.kind == Kind::kShare) {
        if (s.nPairs <= 0) {
            return 0;
        }
        // The record is packed straight from the section's values, never made between: what
        // ShareAllocFromConf and ZUVOShareDBSet check of it is checked here, with their codes and log lines.
        bool made = accounts.Open();
        if (made) {
            zuvo::shares::smbconf::ConfValues values;
            s.Values(values);
            zuvo::shares::smbconf::ReadFromConf(s.name.c_str(), values, accounts.groups, accounts.users, accounts.state,
                                                room.record);
            made = zuvo::shares::share::TemplateIsValid(&room.record.tmpl);
        }
        if (!made) {
            zuvo::platform::Log(LOG_ERR, "%s:%d ShareAllocFromConf [%s] failed. zuvoerr=0x%04X", __FILE_NAME__,
                                __LINE__, s.name.c_str(), ZUVLCErrGet());
            return OwnContent(ZUVLCErrGet()) ? 1 : -1;
        }
        // The cache is new and written by this build alone, so the record is put as a new one.
        if (zuvo::shares::sharedb::SetNew(box, room.record.tmpl, room.set) != 0) {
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
int StoreSection(ZUVOSHAREDB *box, Section &s, Accounts &accounts, Room &room)
{
    const int r = ShareDBSetOne(box, s, accounts, room);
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
    const std::string_view key = equals != nullptr
                                     ? TrimBlanksAndQuotes(std::string_view(line, static_cast<size_t>(equals - line)))
                                     : std::string_view();
    if (key.empty()) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Skip the line [%s] of section[%s], it is no key=value pair.", __FILE_NAME__,
                            __LINE__, line, s.name.c_str());
        return 0;
    }
    const std::string_view value = TrimBlanksAndQuotes(std::string_view(equals + 1));
    ++s.nPairs;
    const int slot = zuvo::shares::smbconf::ConfSlot(key);
    if (slot < 0) {
        return 0;
    }
    try {
        s.at[static_cast<size_t>(slot)] = s.text.size();
        s.text.append(value).push_back('\0');
    } catch (const std::bad_alloc &) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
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
    Room room;
    struct LineBuf {
        char *p = nullptr;
        size_t cb = 0;
        ~LineBuf() { std::free(p); }
    } line;
    ssize_t n;
    int r = 0;
    while (r == 0 && (n = ::getline(&line.p, &line.cb, fpSmbConf)) >= 0) {
        if (ZUVLCFileIsSectionLine(line.p, static_cast<int>(n))) {
            if (StoreSection(pShareDb, section, accounts, room) != 0) {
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
    if (StoreSection(pShareDb, section, accounts, room) != 0) {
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
