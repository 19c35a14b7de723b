// The journal's entries: their text, their files and the folder that holds them.
#include "shares/set/share_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "core/lock/run_dir.h"
#include "platform/platform.h"
#include "platform/sync.h"
#include "zuvocore/err.h"

namespace zuvo::shares::journal {

using zuvo::platform::Log;

namespace {

// First line of each entry, which Parse demands exactly before it looks at any field. Format
// writes it, then one "key=value" line per field. If the text's layout changes, entries already on
// disk are still read against this string.
constexpr char kHeader[] = "share-journal 1";

// Keeps a value on one line, because Parse cuts the text at each newline. The backslash is doubled
// so that the other two escapes stay unambiguous: a real newline becomes backslash and "n", while
// a backslash followed by "n" in the value becomes two backslashes and "n".
std::string Escaped(const std::string &value)
{
    std::string out;
    for (const char ch : value) {
        if (ch == '\\') {
            out += "\\\\";
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else {
            out += ch;
        }
    }
    return out;
}

// Inverse of Escaped, and strict: false for a raw carriage return or NUL, a lone backslash at the
// end, or an escape other than the three that Escaped writes. *pValue is set only on success. Two
// backslashes and "n" give one backslash and "n", since the index steps past both backslashes
// before it reads on.
bool Unescaped(const std::string &text, std::string *pValue)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\0') {
            return false;
        }
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) {
            return false;
        }
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return false;
        }
    }
    *pValue = out;
    return true;
}

// Takes plain decimal digits that fit 32 bits, signed or unsigned as bSigned says; a plus sign, a
// space or an empty text is refused, and *pValue is then left alone.
bool Number(const std::string &text, bool bSigned, long long *pValue)
{
    // Eleven characters hold the longest valid value, "-2147483648". The limit also keeps strtoll
    // from overflowing: "99999999999" still fits a long long and is refused by the range test
    // below.
    if (text.empty() || text.size() > 11 || (!bSigned && text[0] == '-')) {
        return false;
    }
    for (size_t i = text[0] == '-' ? 1 : 0; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    // A lone minus passes the digit loop, which starts after the sign, and strtoll would turn it
    // into 0.
    if (text == "-") {
        return false;
    }
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (bSigned ? (v < INT32_MIN || v > INT32_MAX) : v > UINT32_MAX) {
        return false;
    }
    *pValue = v;
    return true;
}

// Appends the lines of one record, with prefix "old." or "new." setting the two apart in the same
// entry. Empty texts are written as well. Each key must be known to TextField, IntField or the
// flags case of Parse, or the entry will not read back.
void RecordLines(std::string &out, const char *prefix, const Record &r)
{
    const struct {
        const char *key;
        const std::string &value;
    } fields[] = {{"name", r.name},         {"comment", r.comment},     {"path", r.path},
                  {"invalid", r.invalidUsers}, {"write", r.writeList}, {"read", r.readList}};
    for (const auto &f : fields) {
        out += std::string(prefix) + f.key + "=" + Escaped(f.value) + "\n";
    }
    out += std::string(prefix) + "flags=" + std::to_string(r.flags) + "\n";
    out += std::string(prefix) + "lenEncKey=" + std::to_string(r.lenEncKey) + "\n";
    out += std::string(prefix) + "fType=" + std::to_string(r.fType) + "\n";
    out += std::string(prefix) + "fBrowseable=" + std::to_string(r.fBrowseable) + "\n";
    out += std::string(prefix) + "ftpFlags=" + std::to_string(r.ftpFlags) + "\n";
}

// The field of key in the entry; NULL for a key the entry does not have.
std::string *TextField(Entry &e, const std::string &key)
{
    // These keys must match those that Format and RecordLines write. A key written there but
    // absent here makes Parse fail, and Refused then stops every Write. The pointer returned
    // reaches into e and lives no longer than it.
    const struct {
        const char *key;
        std::string *field;
    } fields[] = {{"road", &e.road},
                  {"staged", &e.staged},
                  {"backup", &e.backup},
                  {"lower.old", &e.lowerOld},
                  {"lower.new", &e.lowerNew},
                  {"aside", &e.aside},
                  {"old.name", &e.oldRec.name},
                  {"old.comment", &e.oldRec.comment},
                  {"old.path", &e.oldRec.path},
                  {"old.invalid", &e.oldRec.invalidUsers},
                  {"old.write", &e.oldRec.writeList},
                  {"old.read", &e.oldRec.readList},
                  {"new.name", &e.newRec.name},
                  {"new.comment", &e.newRec.comment},
                  {"new.path", &e.newRec.path},
                  {"new.invalid", &e.newRec.invalidUsers},
                  {"new.write", &e.newRec.writeList},
                  {"new.read", &e.newRec.readList}};
    for (const auto &f : fields) {
        if (key == f.key) {
            return f.field;
        }
    }
    return nullptr;
}

// The signed number field of key ("old.fType") in rec; NULL for another key.
int32_t *IntField(Record &rec, const std::string &key)
{
    // Only the part before the dot is checked here; the caller has to pass the record that fits
    // it. "old.flags" gives NULL, because flags are unsigned and Parse handles them before it asks
    // here.
    const size_t dot = key.find('.');
    if (dot == std::string::npos || (key.compare(0, dot, "old") != 0 && key.compare(0, dot, "new") != 0)) {
        return nullptr;
    }
    const std::string field = key.substr(dot + 1);
    return field == "lenEncKey"     ? &rec.lenEncKey
           : field == "fType"       ? &rec.fType
           : field == "fBrowseable" ? &rec.fBrowseable
           : field == "ftpFlags"    ? &rec.ftpFlags
                                    : nullptr;
}

// Parse refuses an entry whose road is not in this list, so a new road has to be added here before
// Write will take an entry for it.
bool KnownRoad(const std::string &road)
{
    for (const char *known : {kRoadMove, kRoadMoveAcross, kRoadEncrypt, kRoadDecrypt, kRoadDelete}) {
        if (road == known) {
            return true;
        }
    }
    return false;
}

bool AbsoluteOrEmpty(const std::string &path)
{
    return path.empty() || (path[0] == '/' && path.find('\n') == std::string::npos);
}

// Makes the journal folder, root's own of mode 0700, and its name durable in its parent: an entry written into
// a folder whose name a power cut takes is lost with it. 0 (made, or there already); -1 with errno, nothing made.
int DirMake()
{
    if (::mkdir(kJournalDir, 0700) != 0) {
        return errno == EEXIST ? 0 : -1;
    }
    // The path up to the last slash: the new folder's name is stored in its parent, so it is the
    // parent that has to be synced.
    const std::string parent = std::string(kJournalDir).substr(0, std::string(kJournalDir).rfind('/'));
    zuvo::core::UniqueFd pfd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (pfd.get() < 0 || zuvo::platform::Fsync(pfd.get(), parent.c_str()) != 0) {
        // Made again by the next write, which syncs its parent then.
        const int err = errno;
        ::rmdir(kJournalDir);
        // The rmdir may have changed errno; the caller reports why the open or the sync failed.
        errno = err;
        return -1;
    }
    return 0;
}

// The journal folder, opened: made when it is missing (bMake), and used only when it is a folder of root's that
// no one else may write. -1 with errno (ENOENT: none, and none made).
int DirOpen(bool bMake)
{
    if (bMake && DirMake() != 0) {
        return -1;
    }
    // O_NOFOLLOW refuses a symbolic link standing at the folder's name. The checks below use the
    // opened descriptor, so they concern the very folder that the callers then work in.
    const int fd = ::open(kJournalDir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st;
    int err = 0;
    if (::fstat(fd, &st) != 0) {
        err = errno;
    } else if (!S_ISDIR(st.st_mode) || st.st_uid != 0) {
        // A folder of another owner is refused, whereas one of root's with loose permissions is
        // tightened: 0755 & 077 leaves 055, so the mode is set to 0700.
        err = EPERM;
    } else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        err = errno;
    }
    if (err != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

}

// Sixteen hex digits from eight random bytes, used to name an entry's file. Nothing checks here
// that the name is free.
std::string UniqueId()
{
    unsigned char bytes[8] = {};
    // When the random source gives fewer than eight bytes, process id and time stand in; such an
    // id is far easier to repeat.
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        const long t = static_cast<long>(::getpid()) ^ static_cast<long>(std::time(nullptr));
        std::memcpy(bytes, &t, sizeof t < sizeof bytes ? sizeof t : sizeof bytes);
    }
    // Each snprintf writes two digits and a NUL, and the next one overwrites that NUL. The last
    // NUL lands at index 16, the final byte of the 17.
    char hex[sizeof bytes * 2 + 1];
    for (size_t i = 0; i < sizeof bytes; ++i) {
        std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
    }
    return hex;
}

namespace {

// write may take only part of the text, so the loop goes on from what was taken. A result of 0
// counts as failure, or the loop could spin forever.
bool WriteAll(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The text of the entry file name in the folder dfd, read through a descriptor that is root's own regular file
// of one name. false (errno) when it is refused or cannot be read.
bool ReadEntryFile(int dfd, const char *name, std::string *pText)
{
    // O_NONBLOCK keeps the open from hanging if the name turns out to be a FIFO; the descriptor's
    // own stat is checked before anything is read.
    zuvo::core::UniqueFd fd(::openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || zuvo::core::RunFileCheckStat(st) != 1) {
        return false;
    }
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        text.append(buf, static_cast<size_t>(n));
        // The size is tested after each block, so an oversized file costs at most one extra buffer
        // of memory before it is refused.
        if (text.size() > kEntryMax) {
            errno = EFBIG;
            return false;
        }
    }
    *pText = text;
    return true;
}

} // namespace

bool Entry::Passed(const std::string &step) const
{
    return std::find(passed.begin(), passed.end(), step) != passed.end();
}

// The paths that the entry names, without the empty ones. Parse checks through it that each is
// absolute, so a new path field belongs in this list too.
std::vector<std::string> Entry::Paths() const
{
    std::vector<std::string> paths;
    for (const std::string *p : {&oldRec.path, &newRec.path, &staged, &backup, &lowerOld, &lowerNew, &aside}) {
        if (!p->empty()) {
            paths.push_back(*p);
        }
    }
    return paths;
}

// Copies the share into strings that the entry owns. A NULL text becomes an empty one, so the
// difference between the two is lost when ShareOf turns the record back into a share.
Record RecordOf(const ZUVOSHARE *pShare)
{
    const auto s = [](const char *sz) { return std::string(sz != nullptr ? sz : ""); };
    Record r;
    r.name = s(pShare->szName);
    r.comment = s(pShare->szComment);
    r.path = s(pShare->szPath);
    r.invalidUsers = s(pShare->szInvalidUsers);
    r.writeList = s(pShare->szWriteList);
    r.readList = s(pShare->szReadList);
    r.fType = pShare->fType;
    r.fBrowseable = pShare->fBrowseable;
    r.ftpFlags = pShare->ftpFlags;
    r.flags = pShare->flags;
    r.lenEncKey = pShare->lenEncKey;
    return r;
}

ZUVOSHARE *ShareOf(const Record &rec)
{
    // The template needs writable char pointers, which the const record cannot give. They point
    // into this copy and are valid only until the function returns.
    Record copy = rec;
    ZUVOSHARE tmpl{};
    tmpl.szName = copy.name.data();
    tmpl.szComment = copy.comment.data();
    tmpl.szPath = copy.path.data();
    tmpl.szInvalidUsers = copy.invalidUsers.data();
    tmpl.szWriteList = copy.writeList.data();
    tmpl.szReadList = copy.readList.data();
    tmpl.fType = copy.fType;
    tmpl.fBrowseable = copy.fBrowseable;
    tmpl.ftpFlags = copy.ftpFlags;
    tmpl.flags = copy.flags;
    tmpl.lenEncKey = copy.lenEncKey;
    return ZUVOShareAlloc(&tmpl);
}

// Writes the whole entry each time, empty fields included; the steps passed come last, one line
// each, in the order they were marked.
std::string Format(const Entry &e)
{
    std::string out = std::string(kHeader) + "\n";
    out += "road=" + Escaped(e.road) + "\n";
    RecordLines(out, "old.", e.oldRec);
    RecordLines(out, "new.", e.newRec);
    const struct {
        const char *key;
        const std::string &value;
    } paths[] = {{"staged", e.staged},
                 {"backup", e.backup},
                 {"lower.old", e.lowerOld},
                 {"lower.new", e.lowerNew},
                 {"aside", e.aside}};
    for (const auto &p : paths) {
        out += std::string(p.key) + "=" + Escaped(p.value) + "\n";
    }
    for (const std::string &step : e.passed) {
        out += "passed=" + Escaped(step) + "\n";
    }
    return out;
}

// Reads back what Format wrote. The fields may come in any order, and one that is missing keeps
// its default, but an unknown or repeated key refuses the whole entry. *pEntry is set only on
// success, and its file name is left for ReadAll to fill in.
bool Parse(const std::string &text, Entry *pEntry)
{
    if (text.size() > kEntryMax || text.rfind(std::string(kHeader) + "\n", 0) != 0) {
        return false;
    }
    Entry e;
    std::vector<std::string> seen;
    size_t at = std::strlen(kHeader) + 1;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            return false; // a line cut short: the entry was not written whole
        }
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // The first "=" splits the line, so a value may hold further ones: "old.comment=a=b" gives
        // the value "a=b".
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            return false;
        }
        const std::string key = line.substr(0, eq);
        std::string value;
        if (!Unescaped(line.substr(eq + 1), &value)) {
            return false;
        }
        // The one key that may repeat, up to 32 lines, so it is handled before the check for
        // duplicates.
        if (key == "passed") {
            if (value.empty() || value.find('\n') != std::string::npos || e.passed.size() >= 32) {
                return false;
            }
            e.passed.push_back(value);
            continue;
        }
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            return false;
        }
        seen.push_back(key);
        long long number = 0;
        if (key == "old.flags" || key == "new.flags") {
            if (!Number(value, false, &number)) {
                return false;
            }
            (key[0] == 'o' ? e.oldRec : e.newRec).flags = static_cast<uint32_t>(number);
        } else if (int32_t *pInt = IntField(key[0] == 'o' ? e.oldRec : e.newRec, key)) {
            if (!Number(value, true, &number)) {
                return false;
            }
            *pInt = static_cast<int32_t>(number);
        } else if (std::string *field = TextField(e, key)) {
            *field = value;
        } else {
            return false;
        }
    }
    // A deletion has no new share, so only the old record must have a name and a path; the other
    // roads need both records.
    if (!KnownRoad(e.road) || e.oldRec.name.empty() || e.oldRec.path.empty() ||
        (e.road != kRoadDelete && (e.newRec.name.empty() || e.newRec.path.empty()))) {
        return false;
    }
    for (const std::string &path : e.Paths()) {
        if (!AbsoluteOrEmpty(path)) {
            return false;
        }
    }
    *pEntry = e;
    return true;
}

namespace {

// True (logged, recorded) for an entry that the reader would not take back: no change may begin on an entry that
// no later run could read, and every change stops while one stands. A new entry leaves room for the marks of
// its steps.
bool Refused(const Entry &e, const std::string &text)
{
    // An entry without a file name has not been written yet. Once it has one, the rewrites made by
    // Mark may use the room that was held back.
    const size_t most = e.file.empty() ? kEntryMax - kMarksRoom : kEntryMax;
    if (text.size() > most) {
        Log(LOG_ERR,
            "%s:%d The journal entry of share %s would take %zu bytes, more than %zu: the %s change is refused",
            __FILE_NAME__, __LINE__, e.oldRec.name.c_str(), text.size(), most, e.road.c_str());
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return true;
    }
    // A trial read of the text about to be written. It catches what Format lets through, such as a
    // relative path, a NUL in a comment, an empty share name or an unknown road.
    Entry back;
    if (!Parse(text, &back)) {
        Log(LOG_ERR, "%s:%d The journal entry of share %s would not read back: the %s change is refused", __FILE_NAME__,
            __LINE__, e.oldRec.name.c_str(), e.road.c_str());
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return true;
    }
    return false;
}

} // namespace

// Writes the text to a temporary file, syncs it, renames it to the entry's name and syncs the
// folder. A stop before the rename leaves any earlier entry whole and at most a "t" file, which
// ReadAll removes. On success e.file names the entry, so that the next Write replaces it.
int Write(Entry &e)
{
    const std::string text = Format(e);
    if (Refused(e, text)) {
        return -1;
    }
    zuvo::core::UniqueFd dfd(DirOpen(true));
    if (dfd.get() < 0) {
        Log(LOG_ERR, "%s:%d Failed to open %s, errno=%m", __FILE_NAME__, __LINE__, kJournalDir);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    // A rewrite keeps its id: "e" and the digits become "t" and the same digits, and the rename
    // then replaces the old text in one step.
    const std::string id = e.file.empty() ? UniqueId() : e.file.substr(1);
    const std::string temp = "t" + id;
    bool ok = false;
    {
        zuvo::core::UniqueFd fd(
            ::openat(dfd.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        ok = fd.get() >= 0 && WriteAll(fd.get(), text) && ::fsync(fd.get()) == 0;
    }
    const int err = errno;
    if (!ok || ::renameat(dfd.get(), temp.c_str(), dfd.get(), ("e" + id).c_str()) != 0 || ::fsync(dfd.get()) != 0) {
        errno = ok ? errno : err;
        Log(LOG_ERR, "%s:%d Failed to write the journal entry of share %s, errno=%m", __FILE_NAME__, __LINE__,
            e.oldRec.name.c_str());
        ::unlinkat(dfd.get(), temp.c_str(), 0);
        ZUVLC_ERR_SET(errno == ENOSPC ? ZUVLC_ERR_NO_SPACE : ZUVLC_ERR_WRITE);
        return -1;
    }
    e.file = "e" + id;
    return 0;
}

// Records that a step is done by rewriting the whole entry; a step already marked costs no write.
// The step is added first because Write formats the entry from memory, and taken off again on
// failure so that Passed does not report it.
int Mark(Entry &e, const char *step)
{
    if (e.Passed(step)) {
        return 0;
    }
    e.passed.emplace_back(step);
    if (Write(e) != 0) {
        e.passed.pop_back();
        return -1;
    }
    return 0;
}

// Ends an entry. An entry never written, or one whose file has gone already, is no failure, but a
// journal folder that cannot be opened is. The folder is synced even when the file was gone, so
// that a power cut does not bring the entry back.
int Remove(const Entry &e)
{
    if (e.file.empty()) {
        return 0;
    }
    zuvo::core::UniqueFd dfd(DirOpen(false));
    if (dfd.get() < 0 || (::unlinkat(dfd.get(), e.file.c_str(), 0) != 0 && errno != ENOENT) ||
        ::fsync(dfd.get()) != 0) {
        Log(LOG_ERR, "%s:%d Failed to remove the journal entry %s of share %s, errno=%m", __FILE_NAME__, __LINE__,
            e.file.c_str(), e.oldRec.name.c_str());
        return -1;
    }
    return 0;
}

// Gives the entries that stand, ordered by file name, which says nothing of their age. No journal
// folder means no entries and 0. One unreadable entry makes the result -1 but does not stop the
// loop, so *pEntries may be filled then too; callers must look at the result first.
int ReadAll(std::vector<Entry> *pEntries)
{
    pEntries->clear();
    zuvo::core::UniqueFd dfd(DirOpen(false));
    if (dfd.get() < 0) {
        if (errno == ENOENT) {
            return 0;
        }
        Log(LOG_ERR, "%s:%d Failed to open %s, errno=%m", __FILE_NAME__, __LINE__, kJournalDir);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    // closedir also closes the descriptor given to fdopendir. The duplicate keeps dfd open for the
    // reads and removals below.
    DIR *dir = ::fdopendir(::dup(dfd.get()));
    if (dir == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    int rc = 0;
    // The names are gathered before any is handled, because the loop below removes files from the
    // same folder.
    std::vector<std::string> names;
    while (const struct dirent *ent = ::readdir(dir)) {
        names.emplace_back(ent->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        if (name == "." || name == "..") {
            continue;
        }
        if (name[0] == 't') {
            // A write that did not end: the change it was for had not begun, since a change begins only
            // after its entry took its name.
            ::unlinkat(dfd.get(), name.c_str(), 0);
            continue;
        }
        Entry e;
        std::string text;
        // A file that starts with neither "t" nor "e" counts as unreadable as well, so a stray
        // file in this folder makes the result -1.
        if (name[0] != 'e' || !ReadEntryFile(dfd.get(), name.c_str(), &text) || !Parse(text, &e)) {
            Log(LOG_ERR, "%s:%d The journal entry %s/%s cannot be read: no share change goes on", __FILE_NAME__,
                __LINE__, kJournalDir, name.c_str());
            ZUVLC_ERR_SET(ZUVLC_ERR_READ);
            rc = -1;
            continue;
        }
        e.file = name;
        pEntries->push_back(e);
    }
    return rc;
}

} // namespace zuvo::shares::journal
