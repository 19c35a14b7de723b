// Rewrites smb.conf from the share cache: the reserved sections from their stored lines, then every share
// from its record, in the cache's key order; then stores smb.conf's new modification time as the cache's
// sync time and writes the cache's pages back to its file. The new file is written beside the old one, synced
// and renamed over it, so a failure before the rename leaves the old file byte for byte. A share section whose
// record is the same as at this process's last dump is copied from that dump's text. Returns 0; -1 (also when
// only the sync time could not be stored, or the cache not written back, after the replacement).
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>
#include <unordered_map>
#include <vector>

#include "core/bdb/bdb_internal.h"
#include "core/internal.h"
#include "shares/smbconf/smbconf_internal.h"
#include "zuvocore/szlist.h"
#include "zuvoshares/smbconf.h"

namespace {

constexpr char kSmbConf[] = "/usr/zuvo/etc/smb.conf";

// Appends the pieces to the text as they stand. The text of every section goes straight into the one of the
// whole file, which holds the old file's size from the start: a dump costs the bytes it writes.
template <typename... Pieces> void Put(std::string &out, const Pieces &...pieces)
{
    (out.append(pieces), ...);
}

// Appends a value as it goes into its key line: NULL as empty, and a line break as a blank, since a break
// inside a value (a comment, say) would start new keys or sections of the file service's configuration.
void PutText(std::string &out, const char *s)
{
    const size_t at = out.size();
    if (s != nullptr) {
        out.append(s);
    }
    std::replace_if(
        out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
}

std::string Text(const char *s)
{
    std::string v;
    PutText(v, s);
    return v;
}

// Whether a section being written logged a line: its text is then not kept for the next dump, which must log
// the line again.
thread_local bool gSectionLogged = false;

// The file service splits a list value at blanks as well as at commas: an item holding a blank or a tab
// ("CORP\john smith", "@CORP\domain admins") is quoted, so that it stays one name instead of granting or
// denying two others. Blanks and tabs around an item ("carol, eve") only separate it: they are dropped, since
// quoted they would become part of the name. An item holding '"' cannot be quoted; it is written as it stands
// and logged. A line break counts as the blank it is written as (see PutText). The items go straight into out;
// false when they come to nothing.
bool PutQuotedItems(std::string &out, std::string_view list)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    // Mostly the list holds no blank at all: then no item is trimmed or quoted, and it goes as it stands.
    if (std::none_of(list.begin(), list.end(), blank)) {
        out.append(list);
        return !list.empty();
    }
    const size_t at = out.size();
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        std::string_view item = list.substr(start, comma - start);
        while (!item.empty() && blank(item.front())) {
            item.remove_prefix(1);
        }
        while (!item.empty() && blank(item.back())) {
            item.remove_suffix(1);
        }
        if (start > 0) {
            out += ',';
        }
        const bool inner = std::any_of(item.begin(), item.end(), blank);
        const bool quoted = inner && item.find('"') == std::string_view::npos;
        if (quoted) {
            out += '"';
        }
        const size_t from = out.size();
        out.append(item);
        if (inner) {
            std::replace_if(
                out.begin() + static_cast<std::ptrdiff_t>(from), out.end(),
                [](char c) { return c == '\n' || c == '\r'; }, ' ');
        }
        if (quoted) {
            out += '"';
        } else if (inner) {
            zuvo::platform::Log(LOG_WARNING, "%s:%d user list item [%s] holds a blank and a quote", __FILE_NAME__,
                                __LINE__, out.c_str() + from);
            gSectionLogged = true;
        }
        start = comma + 1;
    }
    return out.size() > at;
}

void PutListLine(std::string &out, const char *key, const char *list)
{
    Put(out, "\t", key, "=nobody,");
    if (PutQuotedItems(out, list != nullptr ? list : "")) {
        out += ',';
    }
    out += "nobody\n";
}

const char *YesNo(bool b)
{
    return b ? "yes" : "no";
}

// The key lines of the flag bits, both ways, made once: "\t<key>=no\n" and "\t<key>=yes\n".
template <size_t kN> struct BitLines {
    std::string line[kN][2];
    template <typename Keys> explicit BitLines(const Keys &keys)
    {
        for (size_t i = 0; i < kN; ++i) {
            for (int on = 0; on < 2; ++on) {
                line[i][on] = std::string("\t") + keys[i].key + "=" + YesNo(on != 0) + "\n";
            }
        }
    }
};

int ReservedSectionDump(const void *data, size_t cb, std::string &out)
{
    if (data == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVLSZLIST *list = ZUVLCListDBUnpack(data, static_cast<int>(cb));
    if (list == nullptr || list->nItem < 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d errno=%d ZUVLCListDBUnpack() failed!!", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        ZUVLCSzListFree(list);
        return -1;
    }
    Put(out, "[", ZUVLCSzListGet(list, 0), "]\n");
    for (int i = 1; i < list->nItem; ++i) {
        Put(out, "\t", ZUVLCSzListGet(list, i), "\n");
    }
    ZUVLCSzListFree(list);
    return 0;
}

int GeneralSectionDump(const void *data, size_t cb, ZUVOSHARE **ppShare, std::string &out)
{
    if (ZUVOShareDBUnPackEx(data, cb, ppShare) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVOShareDBUnPack() failed!! zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        return -1;
    }
    const ZUVOSHARE &s = **ppShare;
    std::string valid;
    PutText(valid, s.szReadList);
    if (!valid.empty() && s.szWriteList != nullptr && s.szWriteList[0] != '\0') {
        valid += ',';
    }
    PutText(valid, s.szWriteList);
    if (RemoveSameUsers(valid.data()) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d RemoveSameUsers() failed! zuvoerr=0x%04X, szUserList=[%s]", __FILE_NAME__,
                            __LINE__, ZUVLCErrGet(), valid.c_str());
        return -1;
    }
    valid.resize(std::strlen(valid.c_str()));
    char guest[8];
    char writeable[8];
    if (ShareFTypeSetToConf(s.fType, guest, writeable, sizeof guest, sizeof writeable) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ShareFTypeSetToConf() failed! zuvoerror=0x%04X, session[%s], fType=%d",
                            __FILE_NAME__, __LINE__, ZUVLCErrGet(), Text(s.szName).c_str(), s.fType);
        return -1;
    }
    out += '[';
    PutText(out, s.szName);
    out += "]\n";
    if (s.flags & ZUVO_SHARE_BLOCKED) {
        PutListLine(out, "forbidden", s.szInvalidUsers);
        out += "\tinvalid users=nobody,@users,nobody\n";
    } else {
        PutListLine(out, "invalid users", s.szInvalidUsers);
    }
    PutListLine(out, "valid users", valid.c_str());
    out += "\tcomment=\"";
    PutText(out, s.szComment);
    out += "\"\n\tpath=";
    PutText(out, s.szPath);
    Put(out, "\n\tguest ok=", guest, "\n");
    if (s.flags & ZUVO_SHARE_ENC_MOUNTED) {
        if ((s.flags & ZUVO_SHARE_ENC_MASK) == ZUVO_SHARE_ENC_LOCKED) {
            Put(out, "\tbrowseable=no\n\tencryption=", s.fBrowseable ? "show" : "no", "\n");
        } else {
            Put(out, "\tbrowseable=", YesNo(s.fBrowseable), "\n\tencryption=", s.fBrowseable ? "yes" : "hide", "\n");
        }
        if (s.flags & ZUVO_SHARE_AUTODECRYPT) {
            out += "\tautodecrypt=yes\n";
        }
        out += s.lenEncKey == 16 ? "\tlenEncKey=16\n" : "\tlenEncKey=32\n";
    } else {
        Put(out, "\tbrowseable=", YesNo(s.fBrowseable), "\n");
    }
    using zuvo::shares::smbconf::kFlagKeys;
    using zuvo::shares::smbconf::kFtpKeys;
    static const BitLines<std::size(kFlagKeys)> flagLines(kFlagKeys);
    static const BitLines<std::size(kFtpKeys)> ftpLines(kFtpKeys);
    for (size_t i = 0; i < std::size(kFlagKeys); ++i) {
        out += flagLines.line[i][(s.flags & kFlagKeys[i].bit) != 0];
    }
    for (size_t i = 0; i < std::size(kFtpKeys); ++i) {
        out += ftpLines.line[i][(s.ftpFlags & static_cast<int>(kFtpKeys[i].bit)) != 0];
    }
    PutListLine(out, "read list", s.szReadList);
    PutListLine(out, "write list", s.szWriteList);
    Put(out, "\twriteable=", writeable, "\n");
    return 0;
}

// The text of each share section of the last dump in this process, by its record as the cache holds it: the
// key and the scrambled value, which decide the whole text. A process that stores many shares dumps after each
// store, and every record but the changed one would be unscrambled, unpacked and formatted again. Only what the
// last dump wrote is kept, and nothing when that is more than kMemoBytes.
class SectionMemo {
public:
    // The memo of the last dump, taken over by the dump that begins (another one meanwhile starts empty).
    static SectionMemo Take()
    {
        std::lock_guard<std::mutex> hold(mutex_);
        return std::move(last_);
    }
    // Keeps this memo, whose sections lie in text, the whole text of its dump, for the next dump.
    void Keep(std::string &&text)
    {
        text_ = std::move(text);
        std::lock_guard<std::mutex> hold(mutex_);
        last_ = text_.size() + records_.size() <= kMemoBytes ? std::move(*this) : SectionMemo();
    }
    static void Forget()
    {
        std::lock_guard<std::mutex> hold(mutex_);
        last_ = SectionMemo();
    }

    // The text kept for the record, appended to out; false when there is none. The cursor mostly meets the
    // records in the order of the last dump, with the changed one out of it: the next two entries are looked
    // at first, the others by key.
    bool AppendKnown(const DBT &key, const DBT &raw, std::string &out)
    {
        for (size_t i = next_; i < entries_.size() && i <= next_ + 1; ++i) {
            if (Holds(entries_[i], key, raw)) {
                return Use(i, out);
            }
        }
        if (byKey_.empty()) {
            byKey_.reserve(entries_.size());
            for (size_t i = 0; i < entries_.size(); ++i) {
                byKey_.emplace(std::string_view(records_.data() + entries_[i].record, entries_[i].cbKey), i);
            }
        }
        auto found = byKey_.find(std::string_view(static_cast<const char *>(key.data), key.size));
        return found != byKey_.end() && Holds(entries_[found->second], key, raw) && Use(found->second, out);
    }

    // Keeps the record's text, the cb bytes at at in the text of this dump.
    void Add(const DBT &key, const DBT &raw, size_t at, size_t cb)
    {
        entries_.push_back({records_.size(), key.size, raw.size, at, cb});
        records_.append(static_cast<const char *>(key.data), key.size);
        records_.append(static_cast<const char *>(raw.data), raw.size);
    }

private:
    struct Entry {
        size_t record; // its key, then its value, in records_
        size_t cbKey;
        size_t cbValue;
        size_t at; // its text in text_
        size_t cb;
    };
    static constexpr size_t kMemoBytes = 8u << 20;

    bool Holds(const Entry &e, const DBT &key, const DBT &raw) const
    {
        const char *record = records_.data() + e.record;
        return e.cbKey == key.size && e.cbValue == raw.size && std::memcmp(record, key.data, key.size) == 0 &&
               std::memcmp(record + key.size, raw.data, raw.size) == 0;
    }
    bool Use(size_t i, std::string &out)
    {
        next_ = i + 1;
        out.append(text_, entries_[i].at, entries_[i].cb);
        return true;
    }

    std::string text_;
    std::string records_;
    std::vector<Entry> entries_; // in the order the cursor met them
    size_t next_ = 0;
    std::unordered_map<std::string_view, size_t> byKey_; // made at the first record met out of that order

    static std::mutex mutex_;
    static SectionMemo last_;
};
std::mutex SectionMemo::mutex_;
SectionMemo SectionMemo::last_;

// Writes every section of the cache, in key order, into out, each share section from last when it holds its
// record; next gets the text of every share section written. 0; -1.
int DumpSections(ZUVLBDB *db, SectionMemo &last, std::string &out, SectionMemo &next)
{
    // The cursor is stepped here itself, past the checks of the cache's own readers.
    if (db->db == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (ZUVLCBdbCursorSetType(db, ZUVLC_BDB_CURSOR_FIRST) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCBdbCursorSetType() failed, zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        return -1;
    }
    void *data = nullptr;
    size_t cbData = 0;
    ZUVOSHARE *share = nullptr;
    int r = 0;
    for (bool first = true;; first = false) {
        if (!first && ZUVLCBdbCursorSetType(db, ZUVLC_BDB_CURSOR_NEXT) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCBdbCursorSetType() failed, zuvoerr=0x%04X", __FILE_NAME__,
                                __LINE__, ZUVLCErrGet());
            r = -1;
            break;
        }
        DBT key{};
        DBT raw{};
        if (zuvo::core::bdb::CursorSeq(db, &key, &raw) != 0) {
            r = ZUVLCErrGet() == ZUVLC_ERR_DB_NO_MORE ? 0 : -1;
            break;
        }
        if (key.data == nullptr || key.size == 0) {
            zuvo::platform::Log(LOG_WARNING, "%s:%d ZUVLCBdbCursorGet() get a NULL key!", __FILE_NAME__, __LINE__);
            continue;
        }
        const char *keyText = static_cast<const char *>(key.data);
        const bool general = keyText[0] != '#';
        const size_t at = out.size();
        if (general && last.AppendKnown(key, raw, out)) {
            next.Add(key, raw, at, out.size() - at);
            continue;
        }
        const std::string name(keyText, strnlen(keyText, key.size));
        if (zuvo::core::bdb::DecodeInto(raw, &data, &cbData) != 0) {
            r = -1;
            break;
        }
        if (!general) {
            if (ZUVOShareSectionTypeGet(name.c_str() + 1) != ZUVO_SHARE_SECTION_RESERVED) {
                continue;
            }
            if (ReservedSectionDump(data, cbData, out) != 0) {
                zuvo::platform::Log(LOG_ERR, "%s:%d ReservedSectionDump() failed! key=%s, zuvoerr=0x%04X",
                                    __FILE_NAME__, __LINE__, name.c_str(), ZUVLCErrGet());
                r = -1;
                break;
            }
            continue;
        }
        gSectionLogged = false;
        if (GeneralSectionDump(data, cbData, &share, out) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d GeneralSectionDump() failed!! key=%s, zuvoerr=0x%04X", __FILE_NAME__,
                                __LINE__, name.c_str(), ZUVLCErrGet());
            r = -1;
            break;
        }
        if (!gSectionLogged) {
            next.Add(key, raw, at, out.size() - at);
        }
    }
    ZUVLCBdbFree(data);
    ZUVOShareFree(share);
    return r;
}

} // namespace

void zuvo::shares::smbconf::DumpMemoForget()
{
    SectionMemo::Forget();
}

int ZUVOShareDBDump(ZUVOSHAREDB *pShareDb)
{
    if (pShareDb == nullptr || pShareDb->pDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // The new file takes the old one's owner and mode, is synced before it replaces it, and is made beside it
    // under a name of its own: a fixed temporary name would let two writers mix their files. Its text is made
    // first, in room for the old file's bytes, which a dump changes by a section at most.
    struct stat old;
    const bool hasOld = ::stat(kSmbConf, &old) == 0;
    std::string text;
    if (hasOld && old.st_size > 0) {
        text.reserve(static_cast<size_t>(old.st_size) + 4096);
    }
    SectionMemo last = SectionMemo::Take();
    SectionMemo next;
    if (DumpSections(pShareDb->pDb, last, text, next) != 0) {
        return -1;
    }
    zuvo::core::SafeRewrite rewrite;
    if (rewrite.Begin(kSmbConf, hasOld ? &old : nullptr) != 0) {
        return -1;
    }
    const bool written = rewrite.Write(text) == 0 && std::fflush(rewrite.Stream()) == 0;
    const int writeErr = errno;
    next.Keep(std::move(text));
    if (!written) {
        errno = writeErr;
        zuvo::platform::Log(LOG_ERR, "%s:%d fflush failed!! errno=%d/%m", __FILE_NAME__, __LINE__, writeErr);
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    // Everything is written: the time now is the one the file keeps after the rename.
    struct stat st;
    const bool timed = ::fstat(fileno(rewrite.Stream()), &st) == 0;
    const int statErr = errno;
    if (rewrite.Commit() != 0) {
        return -1;
    }
    if (!timed) {
        errno = statErr;
        zuvo::platform::Log(LOG_ERR, "%s:%d stat() [%s] failed, errno=%d/%m", __FILE_NAME__, __LINE__, kSmbConf,
                            statErr);
        ZUVLC_ERR_SET(ZUVLC_ERR_STAT);
    } else if (ZUVLCBdbConfSyncTimeSet(pShareDb->pDb, static_cast<int32_t>(st.st_mtime)) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCBdbConfSyncTimeSet() failed!! zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
    } else if (ZUVLCBdbSync(pShareDb->pDb) == 0) {
        // The cache's file holds what smb.conf now says, with its time: a process killed from here on leaves
        // the two agreeing, also where nothing else (a journal entry) would tell a later run what changed.
        return 0;
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d ShareDbConfSyncTimeSet() failed! zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                        ZUVLCErrGet());
    return -1;
}
