// The snapshot and the answers of an open listing scope (see the header).
#include "storage/fs/fs_enum_scope.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mntent.h>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "core/internal.h"
#include "core/lock/run_dir.h"
#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvostorage/disk.h"

namespace zuvo::storage::detail {

namespace {

constexpr char kMountTable[] = "/proc/mounts";

// One answer: the result, the bytes written to the caller's buffer, and the error record when the call
// changed it.
struct Answer {
    int rc = 0;
    std::string out;
    bool errSet = false;
    int errCode = 0;
    const char *errFile = nullptr;
    int errLine = 0;
};

struct Snapshot {
    bool mountsRead = false;
    bool mountsOk = false;
    std::string mounts;
    std::map<std::string, Answer, std::less<>> answers;
    std::set<std::string, std::less<>> facts;
    std::map<std::string, std::string, std::less<>> texts;
    std::map<std::string, struct statfs, std::less<>> statfses;
    bool entriesSplit = false;
    std::vector<FsMountEntry> entries;
};

thread_local Snapshot *tCurrent = nullptr;

// The table reader the core's line readers get while a scope is open.
FILE *LineReaderTableOpen(const char *szPath);

bool ReadWholeFd(int fd, std::string &text)
{
    char buf[8192];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            text.append(buf, static_cast<size_t>(n));
        }
    }
    return n == 0;
}

bool ReadWhole(const char *path, std::string &text)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool whole = ReadWholeFd(fd, text);
    int err = errno;
    ::close(fd);
    errno = err;
    return whole;
}

// Answers the call once per key while a scope is open; call() runs it and returns its result and how many
// bytes of out it wrote. Out of memory, the call is simply made.
template <typename Call> int Remembered(const std::string &key, char *out, Call &&call)
{
    if (tCurrent == nullptr) {
        return call().first;
    }
    if (auto it = tCurrent->answers.find(key); it != tCurrent->answers.end()) {
        const Answer &a = it->second;
        if (!a.out.empty()) {
            std::memcpy(out, a.out.data(), a.out.size());
        }
        if (a.errSet) {
            ZUVLCErrSetEx(a.errCode, a.errFile, a.errLine);
        }
        return a.rc;
    }
    const int codeBefore = ZUVLCErrGet();
    const char *fileBefore = ZUVLCErrGetFile();
    const int lineBefore = ZUVLCErrGetLine();
    auto [rc, cbOut] = call();
    try {
        Answer a;
        a.rc = rc;
        if (cbOut > 0) {
            a.out.assign(out, cbOut);
        }
        a.errCode = ZUVLCErrGet();
        a.errFile = ZUVLCErrGetFile();
        a.errLine = ZUVLCErrGetLine();
        a.errSet = a.errCode != codeBefore || a.errFile != fileBefore || a.errLine != lineBefore;
        tCurrent->answers.emplace(key, std::move(a));
    } catch (...) {
        // Not remembered: asked again next time.
    }
    return rc;
}

} // namespace

FsEnumScope::FsEnumScope() : owner_(tCurrent == nullptr)
{
    if (owner_) {
        tCurrent = new (std::nothrow) Snapshot;
        owner_ = tCurrent != nullptr;
    }
    if (owner_) {
        tableReaderBefore_ = zuvo::core::SetTableReader(LineReaderTableOpen);
    }
}

FsEnumScope::~FsEnumScope()
{
    if (owner_) {
        zuvo::core::SetTableReader(tableReaderBefore_);
        delete tCurrent;
        tCurrent = nullptr;
    }
}

namespace {

constexpr char kUsbDevices[] = "/proc/bus/usb/devices";
constexpr const char *kTables[] = {
    "/tmp/usbtab",
    "/tmp/satatab",
    "/tmp/usbguidtab",
    "/tmp/esataguidtab",
    "/usr/zuvo/etc/usbno_guid.map",
    "/usr/zuvo/etc/esatano_guid.map",
    "/tmp/cardreader",
    "/tmp/usbdiskapplying",
    kUsbDevices,
};

const char *TableOf(const char *szPath)
{
    for (const char *t : kTables) {
        if (szPath != nullptr && std::strcmp(t, szPath) == 0) {
            return t;
        }
    }
    return nullptr;
}

// The tables that the disk tools keep directly in "/tmp" tell root which disks to share and write: each is
// read only from a descriptor of root's own file of one name (core/lock/run_dir.h), checked on the descriptor,
// so that nothing put at the name between the look and the open is read, and a FIFO there never blocks.
bool IsTmpTable(const char *szPath)
{
    const char *table = TableOf(szPath);
    return table != nullptr && std::strncmp(table, "/tmp/", 5) == 0;
}

// -1 with errno ENOENT when there is no table; anything else refused or unopenable also sets 0x0900.
int TmpTableOpen(const char *szPath)
{
    int fd = zuvo::core::RunFileOpen(szPath, O_RDONLY, 0);
    if (fd < 0 && errno != ENOENT) {
        int saved = errno;
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        errno = saved;
    }
    return fd;
}

// The table's text, read once per scope; NULL when it is not one of the tables or could not be read whole.
const std::string *TableText(const char *szPath)
{
    const char *table = TableOf(szPath);
    if (table == nullptr) {
        return nullptr;
    }
    const std::string key = std::string("table\n") + table;
    if (const std::string *known = FsEnumTextKnown(key)) {
        return known;
    }
    // The kernel's device list comes from the stand-in where the kernel has none, as its reader opens it.
    zuvo::core::UniqueFd fd(table == kUsbDevices ? zuvo::platform::OpenKernelFile(table, O_RDONLY, 0)
                            : IsTmpTable(table)  ? TmpTableOpen(table)
                                                 : ::open(table, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return nullptr;
    }
    std::string text;
    if (!ReadWholeFd(fd.get(), text)) {
        return nullptr;
    }
    FsEnumTextSet(key, std::move(text));
    return FsEnumTextKnown(key);
}

}  // namespace

FILE *FsTableOpen(const char *szPath)
{
    if (tCurrent == nullptr || szPath == nullptr) {
        return nullptr;
    }
    const std::string *text = nullptr;
    try {
        text = TableText(szPath);
    } catch (...) {
        return nullptr;
    }
    if (text == nullptr) {
        return nullptr;
    }
    return fmemopen(const_cast<char *>(text->data()), text->size(), "r");
}

namespace {

// The core's readers open every file through this while a scope is open. The kernel's device list is taken
// from the stand-in only by its own reader; a "/tmp" table that gives no copy is not opened by name.
FILE *LineReaderTableOpen(const char *szPath)
{
    if (std::strcmp(szPath, kUsbDevices) != 0) {
        FILE *copy = FsTableOpen(szPath);
        if (copy != nullptr || IsTmpTable(szPath)) {
            return copy;
        }
    }
    return std::fopen(szPath, "re");
}

} // namespace

FILE *FsTableFopen(const char *szPath)
{
    if (FILE *copy = FsTableOpen(szPath)) {
        return copy;
    }
    if (!IsTmpTable(szPath)) {
        return std::fopen(szPath, "re");
    }
    zuvo::core::UniqueFd fd(TmpTableOpen(szPath));
    FILE *fp = fd ? fdopen(fd.get(), "r") : nullptr;
    if (fp != nullptr) {
        fd.release();
    }
    return fp;
}

FILE *FsMountTableOpen()
{
    if (tCurrent == nullptr) {
        return std::fopen(kMountTable, "re");
    }
    if (!tCurrent->mountsRead) {
        tCurrent->mountsRead = true;
        try {
            tCurrent->mountsOk = ReadWhole(kMountTable, tCurrent->mounts);
        } catch (...) {
            tCurrent->mountsOk = false;
        }
    }
    // A table that could not be read is asked again, so that the reader sees the failure itself.
    if (!tCurrent->mountsOk || tCurrent->mounts.empty()) {
        return std::fopen(kMountTable, "re");
    }
    return fmemopen(tCurrent->mounts.data(), tCurrent->mounts.size(), "r");
}

namespace {

bool SplitMountTable(std::vector<FsMountEntry> &out)
{
    FILE *table = FsMountTableOpen();
    if (table == nullptr) {
        return false;
    }
    bool ok = true;
    try {
        while (struct mntent *e = getmntent(table)) {
            out.push_back(FsMountEntry{e->mnt_fsname, e->mnt_dir, e->mnt_type, e->mnt_opts});
        }
    } catch (...) {
        errno = ENOMEM;
        ok = false;
    }
    int err = errno;
    endmntent(table);
    errno = err;
    return ok;
}

}  // namespace

const std::vector<FsMountEntry> *FsMountEntries(std::vector<FsMountEntry> &own)
{
    if (tCurrent != nullptr && tCurrent->entriesSplit) {
        return &tCurrent->entries;
    }
    own.clear();
    if (!SplitMountTable(own)) {
        return nullptr;
    }
    // Only the scope's copy of the table is kept: a table that could not be read is met again by the next
    // reader.
    if (tCurrent != nullptr && tCurrent->mountsOk && !tCurrent->mounts.empty()) {
        try {
            tCurrent->entries = own;
            tCurrent->entriesSplit = true;
        } catch (...) {
            tCurrent->entries.clear();
        }
    }
    return &own;
}

bool FsEnumScopeOpen()
{
    return tCurrent != nullptr;
}

bool FsEnumFactKnown(const std::string &name)
{
    return tCurrent != nullptr && tCurrent->facts.count(name) != 0;
}

void FsEnumFactSet(const std::string &name)
{
    if (tCurrent == nullptr) {
        return;
    }
    try {
        tCurrent->facts.insert(name);
    } catch (...) {
        // Not remembered: looked at again next time.
    }
}

const std::string *FsEnumTextKnown(const std::string &name)
{
    if (tCurrent == nullptr) {
        return nullptr;
    }
    auto it = tCurrent->texts.find(name);
    return it != tCurrent->texts.end() ? &it->second : nullptr;
}

void FsEnumTextSet(const std::string &name, std::string text)
{
    if (tCurrent == nullptr) {
        return;
    }
    try {
        tCurrent->texts.insert_or_assign(name, std::move(text));
    } catch (...) {
        // Not remembered: read again next time.
    }
}

namespace {

constexpr size_t kSector = 512;

// Runs fn with the key of the device's question; without a scope, a path or memory for the key, nothing is
// known and fn is not run.
template <typename Fn> bool WithDeviceKey(const char *what, const char *szPath, Fn &&fn)
{
    if (tCurrent == nullptr || szPath == nullptr) {
        return false;
    }
    std::string key;
    try {
        key = std::string(what) + '\n' + szPath;
    } catch (...) {
        return false;
    }
    return fn(key);
}

}  // namespace

bool FsDeviceOpensKnown(const char *szPath)
{
    return WithDeviceKey("opens", szPath, [](const std::string &key) { return FsEnumFactKnown(key); });
}

void FsDeviceOpensSet(const char *szPath)
{
    WithDeviceKey("opens", szPath, [](const std::string &key) {
        FsEnumFactSet(key);
        return true;
    });
}

bool FsDeviceSizeKnown(const char *szPath, uint64_t *pBytes)
{
    return WithDeviceKey("size", szPath, [&](const std::string &key) {
        const std::string *known = FsEnumTextKnown(key);
        if (known == nullptr || known->size() != sizeof *pBytes) {
            return false;
        }
        std::memcpy(pBytes, known->data(), sizeof *pBytes);
        return true;
    });
}

void FsDeviceSizeSet(const char *szPath, uint64_t bytes)
{
    FsDeviceOpensSet(szPath);
    WithDeviceKey("size", szPath, [&](const std::string &key) {
        try {
            FsEnumTextSet(key, std::string(reinterpret_cast<const char *>(&bytes), sizeof bytes));
        } catch (...) {
            // Not remembered: asked again next time.
        }
        return true;
    });
}

bool FsFirstSectorKnown(const char *szPath, void *pSector)
{
    return WithDeviceKey("sector0", szPath, [&](const std::string &key) {
        const std::string *known = FsEnumTextKnown(key);
        if (known == nullptr || known->size() != kSector) {
            return false;
        }
        std::memcpy(pSector, known->data(), kSector);
        return true;
    });
}

void FsFirstSectorSet(const char *szPath, const void *pSector)
{
    FsDeviceOpensSet(szPath);
    WithDeviceKey("sector0", szPath, [&](const std::string &key) {
        try {
            FsEnumTextSet(key, std::string(static_cast<const char *>(pSector), kSector));
        } catch (...) {
            // Not remembered: read again next time.
        }
        return true;
    });
}

int FsStatfs(const char *szPath, struct statfs *pSfs)
{
    if (tCurrent == nullptr || szPath == nullptr || pSfs == nullptr) {
        return statfs(szPath, pSfs);
    }
    if (auto it = tCurrent->statfses.find(std::string_view(szPath)); it != tCurrent->statfses.end()) {
        *pSfs = it->second;
        return 0;
    }
    if (statfs(szPath, pSfs) != 0) {
        return -1;
    }
    try {
        tCurrent->statfses.emplace(szPath, *pSfs);
    } catch (...) {
        // Not remembered: asked again next time.
    }
    return 0;
}

int FsKeyValueGet(const char *szFile, const char *szKey, char *szBuf, int cbBuf, int flags)
{
    // The core reads a "/tmp" table only through a scope's reader, which takes it from the descriptor.
    std::optional<FsEnumScope> own;
    if (tCurrent == nullptr && IsTmpTable(szFile)) {
        own.emplace();
        if (tCurrent == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            return -1;
        }
    }
    auto call = [&] {
        int rc = ZUVLCFileGetKeyValue(szFile, szKey, szBuf, cbBuf, flags);
        return std::pair<int, size_t>(rc, szBuf != nullptr && rc > 0 && rc <= cbBuf ? static_cast<size_t>(rc) : 0);
    };
    if (tCurrent == nullptr || szFile == nullptr || szKey == nullptr) {
        return call().first;
    }
    std::string key;
    try {
        key = std::string("kv\n") + szFile + '\n' + szKey + '\n' + std::to_string(cbBuf) + '\n' +
                          std::to_string(flags) + (szBuf != nullptr ? "\nb" : "\nn");
    } catch (...) {
        return call().first;
    }
    return Remembered(key, szBuf, call);
}

int FsDiskPostfixNumberGet(const char *szDisk, int *pNumber, int portType)
{
    auto call = [&] {
        int rc = ZUVODiskDevGetPostfixNumber(szDisk, pNumber, portType);
        return std::pair<int, size_t>(rc, sizeof *pNumber);
    };
    if (tCurrent == nullptr || szDisk == nullptr || pNumber == nullptr) {
        return call().first;
    }
    std::string key;
    try {
        key = std::string("number\n") + szDisk + '\n' + std::to_string(portType);
    } catch (...) {
        return call().first;
    }
    return Remembered(key, reinterpret_cast<char *>(pNumber), call);
}

} // namespace zuvo::storage::detail
