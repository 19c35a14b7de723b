// The appliance's flash-cache library for the sandbox, placed at "/lib/libzuvoflashcache.so" and loaded by
// the real dlopen. The system loads it with RTLD_NODELETE, so it stays mapped: everything it knows lives in
// files under "/.standin/flashcache/", never in its own memory.
//
//   config               the configuration, one entry a line, tab-separated: SSD UUID, cache device, RAID
//                        UUID, cached device, reference path, mode, words 6 to 8, name, disks, health (an
//                        empty text field is a NULL pointer)
//   stats                caches found by a kind-6 selector, one a line: key (a cache device or the cached
//                        space's path), SSD-cache space path, cache device, mode; an unload moves the lines
//                        of its device to "stats.unloaded", a load of that device moves them back, and a
//                        create that makes a device with no line adds one
//   result.<symbol>      the result of a function; a negative one fails the call before it does anything
//   allowed              what ZUVOFlashCacheCountByMemSize answers (default: a quarter of the memory given)
//   in_use               what ZUVOFlashCacheCacheSizeGet answers (default 0)
//   create_dev           the device ZUVOFlashCacheCreate makes (default "/dev/mapper/fcache-" and the
//                        under device's last name)
//   calls                one line per call: symbol, then its arguments, tab-separated (backslash, tab and
//                        newline escaped); a NULL text is "(null)"
//
// Records follow zuvostorage/flashcache.h; every text of a configuration is malloc'd and freed by
// ZUVOFlashCacheConfigFree.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

#include "zuvostorage/flashcache.h"

// A build with ZUVOFLASHCACHE_STANDIN_EXPORTS 0 exports nothing: a library whose symbols are all missing.
#ifndef ZUVOFLASHCACHE_STANDIN_EXPORTS
#define ZUVOFLASHCACHE_STANDIN_EXPORTS 1
#endif
#if ZUVOFLASHCACHE_STANDIN_EXPORTS
// C linkage keeps each name unmangled, so that dlsym finds it as written; the attribute exports it
// even when the build hides symbols by default.
#define EXPORT extern "C" __attribute__((visibility("default")))
#else
// Leaves visibility to the compile options: the symbols are missing from the library only when
// those hide them by default.
#define EXPORT extern "C"
#endif

namespace {

// Names are appended directly, so the final slash is needed.
constexpr const char kDir[] = "/.standin/flashcache/";

std::string Num(long long n)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%lld", n);
    return buf;
}

// Keeps a NULL apart from an empty text in the call record; Field, used for the configuration,
// makes both empty.
std::string Text(const char *sz)
{
    return sz != nullptr ? sz : "(null)";
}

// False means that the file could not be opened, and value is then untouched, which StatsMove and
// StatsAdd rely on when they append to a missing file. An empty file is true with an empty value.
bool ReadSetting(const std::string &name, std::string &value)
{
    FILE *f = std::fopen((kDir + name).c_str(), "r");
    if (f == nullptr) {
        return false;
    }
    value.clear();
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        value.append(buf, n);
    }
    std::fclose(f);
    return true;
}

// Removes line ends at the end only, so that a setting may be written with a final newline; spaces
// stay.
std::string Trimmed(std::string v)
{
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) {
        v.pop_back();
    }
    return v;
}

// Keeps a call on one line with tabs only between arguments. The backslash is escaped too, so a
// real tab and a typed backslash with t stay distinct.
std::string Escaped(const std::string &s)
{
    std::string out;
    for (char c : s) {
        out += c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : std::string(1, c);
    }
    return out;
}

// Each call appends its whole line with one write, so records of several processes follow one
// another instead of overwriting. A record that cannot be written is dropped without changing the
// call's result.
void Record(const char *symbol, std::initializer_list<std::string> args)
{
    std::string line = symbol;
    for (const std::string &a : args) {
        line += "\t";
        line += Escaped(a);
    }
    line += "\n";
    int fd = open((std::string(kDir) + "calls").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ssize_t ignored = write(fd, line.data(), line.size());
        (void)ignored;
        close(fd);
    }
}

// The planned result of symbol, or 0.
int Planned(const char *symbol)
{
    std::string value;
    // A file without a number counts as 0. Most callers act only on a negative result and ignore a
    // positive one; ZUVOFlashCacheDoSysctls and ZUVOFlashCacheDestroy return the value as it is.
    return ReadSetting(std::string("result.") + symbol, value) ? std::atoi(value.c_str()) : 0;
}

// Keeps empty fields, since they stand for NULL: two tabs in a row give an empty field between
// them, and n tabs give n + 1 fields. Nothing is unescaped, so a field cannot hold a tab.
std::vector<std::string> Split(const std::string &line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

// Skips empty lines and accepts a last line without a newline. A missing file gives no lines, just
// like an empty one.
std::vector<std::vector<std::string>> Lines(const char *name)
{
    std::vector<std::vector<std::string>> lines;
    std::string all;
    if (!ReadSetting(name, all)) {
        return lines;
    }
    size_t start = 0;
    while (start < all.size()) {
        size_t nl = all.find('\n', start);
        if (nl == std::string::npos) {
            nl = all.size();
        }
        if (nl > start) {
            lines.push_back(Split(all.substr(start, nl - start)));
        }
        start = nl + 1;
    }
    return lines;
}

// The reverse of Field: an empty field becomes NULL, so an entry read by EntryOf and written by
// LineOf keeps its NULL texts.
char *Dup(const std::string &s)
{
    return s.empty() ? nullptr : strdup(s.c_str());
}

// The columns that EntryOf reads as f[0] to f[11] and LineOf writes in the same order; the three
// must change together.
constexpr size_t kEntryFields = 12;

// f must have kEntryFields fields, which ConfigLines ensures. The zeroed record leaves pNext NULL,
// so a lone entry is already a complete list.
FLASHCACHE_ENTRY *EntryOf(const std::vector<std::string> &f)
{
    auto *e = static_cast<FLASHCACHE_ENTRY *>(std::calloc(1, sizeof(FLASHCACHE_ENTRY)));
    e->szSSDUUID = Dup(f[0]);
    e->szCacheDev = Dup(f[1]);
    e->szRAIDUUID = Dup(f[2]);
    e->szCachedDev = Dup(f[3]);
    e->szRefPath = Dup(f[4]);
    e->mode = std::atoi(f[5].c_str());
    for (int i = 0; i < 3; ++i) {
        // Base 0 also takes hexadecimal, so 0x10 is 16 and 010 is octal 8. LineOf writes decimal,
        // so a rewritten configuration shows 16.
        e->aCreate[i] = static_cast<uint32_t>(std::strtoul(f[6 + i].c_str(), nullptr, 0));
    }
    e->szName = Dup(f[9]);
    e->szDisks = Dup(f[10]);
    e->health = std::atoi(f[11].c_str());
    return e;
}

std::string Field(const char *sz)
{
    return sz != nullptr ? sz : "";
}

std::string LineOf(const FLASHCACHE_ENTRY *e)
{
    std::string line = Field(e->szSSDUUID) + "\t" + Field(e->szCacheDev) + "\t" + Field(e->szRAIDUUID) + "\t" +
                       Field(e->szCachedDev) + "\t" + Field(e->szRefPath) + "\t" + Num(e->mode);
    for (uint32_t w : e->aCreate) {
        line += "\t";
        line += Num(w);
    }
    return line + "\t" + Field(e->szName) + "\t" + Field(e->szDisks) + "\t" + Num(e->health) + "\n";
}

std::vector<std::vector<std::string>> ConfigLines()
{
    std::vector<std::vector<std::string>> lines;
    for (auto &f : Lines("config")) {
        // A short line is filled up with empty fields, which become NULL or 0, and a longer one is
        // cut, so EntryOf can index without checks.
        f.resize(kEntryFields);
        lines.push_back(f);
    }
    return lines;
}

void WriteFile(const char *name, const std::string &text);

void WriteConfig(const std::string &text)
{
    WriteFile("config", text);
}

// A reference is compared with szKey2, the other two kinds with szKey1. NULL equals nothing, not
// even NULL, so an entry without a path is not found by a selector without a key. An unknown kind
// matches no entry, so a delete with it removes nothing.
bool Matches(const FLASHCACHE_SELECTOR *pSel, const FLASHCACHE_ENTRY *e)
{
    auto same = [](const char *a, const char *b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; };
    switch (pSel->kind) {
    case ZUVO_FLASHCACHE_SEL_SPACE_UUID:
        return same(e->szRAIDUUID, pSel->szKey1);
    case ZUVO_FLASHCACHE_SEL_REFERENCE:
        return same(e->szRefPath, pSel->szKey2);
    case ZUVO_FLASHCACHE_SEL_DEVICE:
        return same(e->szCacheDev, pSel->szKey1) || same(e->szCachedDev, pSel->szKey1);
    default:
        return false;
    }
}

// Gives kind, first key and second key with colons between, such as "6:/dev/md2:(null)".
std::string SelectorText(const FLASHCACHE_SELECTOR *p)
{
    return p == nullptr ? "(null)" : Num(p->kind) + ":" + Text(p->szKey1) + ":" + Text(p->szKey2);
}

void FreeEntry(FLASHCACHE_ENTRY *e)
{
    // Must name each text that EntryOf duplicates, or that text leaks; free accepts the NULL ones.
    for (char *sz : {e->szSSDUUID, e->szCacheDev, e->szRAIDUUID, e->szCachedDev, e->szRefPath, e->szName, e->szDisks}) {
        std::free(sz);
    }
    std::free(e);
}

// absent applies only when the file is missing; a file without a number gives 0.
uint64_t U64Setting(const char *name, uint64_t absent)
{
    std::string v;
    return ReadSetting(name, v) ? std::strtoull(v.c_str(), nullptr, 0) : absent;
}

void WriteFile(const char *name, const std::string &text)
{
    std::string path = std::string(kDir) + name;
    // Written beside the target and renamed over it, so a reader sees the old or the new text but
    // not a half-written one. If the new file cannot be opened, the old one stays.
    FILE *f = std::fopen((path + ".new").c_str(), "w");
    if (f == nullptr) {
        return;
    }
    std::fputs(text.c_str(), f);
    std::fclose(f);
    std::rename((path + ".new").c_str(), path.c_str());
}

std::string StatsLine(const std::vector<std::string> &f)
{
    return f[0] + "\t" + f[1] + "\t" + f[2] + "\t" + f[3] + "\n";
}

// Moves the lines of dev from one statistics file to the other: a cache that stands answers for its
// statistics, one unloaded has none to give until it is loaded again.
void StatsMove(const std::string &dev, const char *from, const char *to)
{
    std::string kept, moved;
    for (auto &f : Lines(from)) {
        // StatsLine reads four fields, so a short line is padded first.
        f.resize(4);
        (f[0] == dev || f[2] == dev ? moved : kept) += StatsLine(f);
    }
    // Without a line of dev both files stay as they are, so loading an unknown device creates no
    // "stats".
    if (moved.empty()) {
        return;
    }
    std::string there;
    ReadSetting(to, there);
    // The lines reach the target before they leave the source: a stop between the two writes
    // leaves them in both files rather than in neither.
    WriteFile(to, there + moved);
    WriteFile(from, kept);
}

void StatsAdd(const std::string &dev, const std::string &ssdSpacePath, int mode)
{
    for (auto &f : Lines("stats")) {
        f.resize(4);
        // A line that the test wrote for this device, as key or as cache device, stays as it is
        // instead of getting a second one beside it.
        if (f[0] == dev || f[2] == dev) {
            return;
        }
    }
    std::string text;
    ReadSetting("stats", text);
    // The new line carries dev twice, as the key that ZUVOFlashCacheStatGet looks up and as the
    // cache device it reports.
    WriteFile("stats", text + StatsLine({dev, ssdSpacePath, dev, Num(mode)}));
}

} // namespace

// The caller owns the list and releases it with ZUVOFlashCacheConfigFree. An empty configuration
// is a success with a NULL list; a planned failure leaves *ppConfig untouched.
EXPORT int ZUVOFlashCacheConfigGet(int zero, FLASHCACHE_ENTRY **ppConfig)
{
    Record("ZUVOFlashCacheConfigGet", {Num(zero)});
    if (int rc = Planned("ZUVOFlashCacheConfigGet"); rc < 0) {
        return rc;
    }
    FLASHCACHE_ENTRY *head = nullptr;
    // tail is the address of the link to fill next, first head and then each entry's pNext, which
    // keeps the file's order without a special case for the first entry.
    FLASHCACHE_ENTRY **tail = &head;
    for (const auto &f : ConfigLines()) {
        *tail = EntryOf(f);
        tail = &(*tail)->pNext;
    }
    *ppConfig = head;
    return 0;
}

EXPORT void ZUVOFlashCacheConfigFree(FLASHCACHE_ENTRY *pConfig)
{
    Record("ZUVOFlashCacheConfigFree", {});
    while (pConfig != nullptr) {
        // Read before the entry that holds it is freed. A NULL list is recorded and nothing more.
        FLASHCACHE_ENTRY *next = pConfig->pNext;
        FreeEntry(pConfig);
        pConfig = next;
    }
}

// Returns 1 with the first match, which is no copy but an entry inside pConfig: it must not be
// freed on its own and ends with the list. Without a match it returns 0 and leaves *ppEntry alone.
EXPORT int ZUVOFlashCacheConfSearch(const FLASHCACHE_SELECTOR *pSel, FLASHCACHE_ENTRY *pConfig,
                                    FLASHCACHE_ENTRY **ppEntry)
{
    Record("ZUVOFlashCacheConfSearch", {SelectorText(pSel)});
    if (int rc = Planned("ZUVOFlashCacheConfSearch"); rc < 0) {
        return rc;
    }
    for (FLASHCACHE_ENTRY *e = pConfig; e != nullptr; e = e->pNext) {
        if (Matches(pSel, e)) {
            *ppEntry = e;
            return 1;
        }
    }
    return 0;
}

EXPORT int ZUVOFlashCacheConfigSet(const FLASHCACHE_ENTRY *pEntry)
{
    // The line's final newline is cut off, and Record escapes the tabs between the fields, so the
    // whole entry counts as one argument.
    Record("ZUVOFlashCacheConfigSet", {LineOf(pEntry).substr(0, LineOf(pEntry).size() - 1)});
    if (int rc = Planned("ZUVOFlashCacheConfigSet"); rc < 0) {
        return rc;
    }
    std::string text;
    bool replaced = false;
    for (const auto &f : ConfigLines()) {
        FLASHCACHE_ENTRY *e = EntryOf(f);
        // Entries are identified by RAID UUID alone. One without a UUID equals no other, so
        // setting it appends a line each time.
        bool same = e->szRAIDUUID != nullptr && pEntry->szRAIDUUID != nullptr &&
                    std::strcmp(e->szRAIDUUID, pEntry->szRAIDUUID) == 0;
        // The new entry takes the place of the first match, so the order stays; further lines with
        // the same UUID are kept unchanged.
        text += same && !replaced ? LineOf(pEntry) : LineOf(e);
        replaced = replaced || same;
        FreeEntry(e);
    }
    if (!replaced) {
        text += LineOf(pEntry);
    }
    WriteConfig(text);
    return 0;
}

EXPORT int ZUVOFlashCacheConfigDelete(const FLASHCACHE_SELECTOR *pSel)
{
    Record("ZUVOFlashCacheConfigDelete", {SelectorText(pSel)});
    if (int rc = Planned("ZUVOFlashCacheConfigDelete"); rc < 0) {
        return rc;
    }
    std::string text;
    for (const auto &f : ConfigLines()) {
        FLASHCACHE_ENTRY *e = EntryOf(f);
        // Leaves out each matching entry, not just the first, and the call returns 0 even when
        // none matched.
        if (!Matches(pSel, e)) {
            text += LineOf(e);
        }
        FreeEntry(e);
    }
    WriteConfig(text);
    return 0;
}

EXPORT int ZUVOFlashCacheStatGet(const FLASHCACHE_SELECTOR *pSel, FLASHCACHE_STAT **ppStat)
{
    Record("ZUVOFlashCacheStatGet", {SelectorText(pSel)});
    if (int rc = Planned("ZUVOFlashCacheStatGet"); rc < 0) {
        return rc;
    }
    *ppStat = nullptr;
    // *ppStat is already cleared here, so each return of 0 leaves it NULL; a planned failure
    // returns before that and leaves it as it was.
    if (pSel == nullptr || pSel->kind != ZUVO_FLASHCACHE_SEL_DEVICE || pSel->szKey1 == nullptr) {
        return 0;
    }
    for (auto &f : Lines("stats")) {
        f.resize(4);
        // Only the key column is compared here, while StatsMove also goes by the cache device: a
        // line keyed by a space's path is found by that path, yet moves with its device.
        if (f[0] == pSel->szKey1) {
            auto *s = static_cast<FLASHCACHE_STAT *>(std::calloc(1, sizeof(FLASHCACHE_STAT)));
            s->szSSDSpacePath = Dup(f[1]);
            s->szCacheDev = Dup(f[2]);
            s->mode = std::atoi(f[3].c_str());
            *ppStat = s;
            return 1;
        }
    }
    return 0;
}

// Clears the caller's pointer after freeing, so a second call finds nothing and records "none"
// instead of freeing twice.
EXPORT void ZUVOFlashCacheStatFree(FLASHCACHE_STAT **ppStat)
{
    Record("ZUVOFlashCacheStatFree", {ppStat != nullptr && *ppStat != nullptr ? "stat" : "none"});
    if (ppStat != nullptr && *ppStat != nullptr) {
        std::free((*ppStat)->szSSDSpacePath);
        std::free((*ppStat)->szCacheDev);
        std::free(*ppStat);
        *ppStat = nullptr;
    }
}

EXPORT int ZUVOFlashCacheLoad(const char *szCacheDev, const char *szUnderDev, char *szBuf, int cbBuf)
{
    Record("ZUVOFlashCacheLoad", {Text(szCacheDev), Text(szUnderDev), Num(cbBuf)});
    if (int rc = Planned("ZUVOFlashCacheLoad"); rc < 0) {
        return rc;
    }
    // The device's own name comes back as the result, cut to cbBuf - 1 characters when longer;
    // cbBuf must be the true size of szBuf.
    std::snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", Text(szCacheDev).c_str());
    // Comes after the planned result, so a load that fails leaves the statistics unloaded.
    StatsMove(Text(szCacheDev), "stats.unloaded", "stats");
    return 0;
}

EXPORT int ZUVOFlashCacheCreate(const FLASHCACHE_CREATE_REQ *pReq, char *szBuf, int cbBuf)
{
    Record("ZUVOFlashCacheCreate", {Text(pReq->szCacheDev), Text(pReq->szUnderDev), Num((long long)pReq->zero),
                                    Num((long long)pReq->ullSizeKiB), Num(pReq->mode), Num(pReq->aCreate[0]),
                                    Num(pReq->aCreate[1]), Num(pReq->aCreate[2]), Num(cbBuf)});
    if (int rc = Planned("ZUVOFlashCacheCreate"); rc < 0) {
        return rc;
    }
    std::string dev;
    if (!ReadSetting("create_dev", dev)) {
        std::string under = Text(pReq->szUnderDev);
        // "/dev/md2" gives "/dev/mapper/fcache-md2". For a name without a slash rfind returns
        // npos, and npos + 1 wraps to 0, so the whole name is used.
        dev = "/dev/mapper/fcache-" + under.substr(under.rfind('/') + 1);
    }
    std::snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", Trimmed(dev).c_str());
    // Uses the same trimmed name that the caller gets in szBuf, so asking for the statistics of
    // the returned device finds this line.
    StatsAdd(Trimmed(dev), Text(pReq->szCacheDev), pReq->mode);
    return 0;
}

EXPORT int ZUVOFlashCacheUnload(const char *szCacheDev)
{
    Record("ZUVOFlashCacheUnload", {Text(szCacheDev)});
    if (int rc = Planned("ZUVOFlashCacheUnload"); rc < 0) {
        return rc;
    }
    // Sets the lines aside rather than deleting them, so ZUVOFlashCacheStatGet finds nothing for
    // the device until ZUVOFlashCacheLoad brings them back. The configuration is not touched.
    StatsMove(Text(szCacheDev), "stats", "stats.unloaded");
    return 0;
}

// Has no effect beyond its record; a positive planned result is returned too.
EXPORT int ZUVOFlashCacheDoSysctls(int op, int value, const char *szSSDSpacePath, const char *szUnderDev)
{
    Record("ZUVOFlashCacheDoSysctls", {Num(op), Num(value), Text(szSSDSpacePath), Text(szUnderDev)});
    return Planned("ZUVOFlashCacheDoSysctls");
}

// Leaves "config" and "stats" as they are: an entry goes only through ZUVOFlashCacheConfigDelete.
EXPORT int ZUVOFlashCacheDestroy(const char *szSSDSpacePath)
{
    Record("ZUVOFlashCacheDestroy", {Text(szSSDSpacePath)});
    return Planned("ZUVOFlashCacheDestroy");
}

// Without "allowed", 4 GiB of memory gives 1 GiB. ullUnit is recorded but does not round or change
// the answer.
EXPORT int ZUVOFlashCacheCountByMemSize(uint64_t ullMemBytes, uint64_t ullUnit, uint64_t *pullSize)
{
    Record("ZUVOFlashCacheCountByMemSize", {Num((long long)ullMemBytes), Num((long long)ullUnit)});
    if (int rc = Planned("ZUVOFlashCacheCountByMemSize"); rc < 0) {
        return rc;
    }
    *pullSize = U64Setting("allowed", ullMemBytes / 4);
    return 0;
}

// The answer comes from "in_use" alone; caches created or configured here do not add to it.
EXPORT int ZUVOFlashCacheCacheSizeGet(int zero, uint64_t *pullSize)
{
    Record("ZUVOFlashCacheCacheSizeGet", {Num(zero)});
    if (int rc = Planned("ZUVOFlashCacheCacheSizeGet"); rc < 0) {
        return rc;
    }
    *pullSize = U64Setting("in_use", 0);
    return 0;
}
