// md requests: the kernel's on a device node; answers made from sysfs where the kernel lacks the appliance's
// requests and on a regular file standing for an array.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/raid/md_u.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/md.h"
#include "platform/mtd_internal.h"
#include "platform/platform.h"

namespace zuvo::platform {

namespace {

int Fail(int err)
{
    errno = err;
    return -1;
}

// The first line of a file without its line end; false when it cannot be read.
bool FirstLine(const std::string &path, std::string &line)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buf[256];
    ssize_t n;
    do {
        n = ::read(fd, buf, sizeof buf - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    // An empty file counts as unreadable, so callers see the same false as for a missing one. Only
    // the first 255 bytes are looked at, the last place in buf being kept for the terminator.
    if (n <= 0) {
        return false;
    }
    buf[n] = '\0';
    line.assign(buf, std::strcspn(buf, "\n"));
    return true;
}


// Whether a comma-separated state text holds word.
bool HasWord(const std::string &state, const char *word)
{
    // Whole words are compared, so "in_sync,write_mostly" holds "in_sync" but not "sync". The loop
    // ends after the last word, which has no comma behind it.
    size_t start = 0;
    while (start <= state.size()) {
        size_t comma = state.find(',', start);
        size_t end = comma == std::string::npos ? state.size() : comma;
        if (state.compare(start, end - start, word) == 0) {
            return true;
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return false;
}

// One array as its sysfs folder describes it.
// One request reads each file once, as the kernel answers a request from one state of the array.
struct Tree {
    std::string name;  // md2, md_d0
    std::string dir;   // /sys/block/md2/md
    int minor = 0;
    // Keyed by whole path; an empty optional records a file that could not be read, so it is not
    // tried again. A Tree must serve one request, or it would answer with old values.
    mutable std::map<std::string, std::optional<std::string>> lines;
    mutable std::optional<std::string> status;  // the stand-in's status file, once read
};

// The first line of the array's file (name below its folder, or a whole path).
bool Line(const Tree &t, const std::string &name, std::string &line)
{
    const std::string path = name[0] == '/' ? name : t.dir + "/" + name;
    auto it = t.lines.find(path);
    if (it == t.lines.end()) {
        std::string first;
        bool ok = FirstLine(path, first);
        it = t.lines.emplace(path, ok ? std::optional<std::string>(first) : std::nullopt).first;
    }
    if (!it->second) {
        return false;
    }
    line = *it->second;
    return true;
}

// Takes the leading decimal number and ignores what follows it, so "4 (3)" gives 4. The fallback
// is returned when the file is missing, empty or does not start with a number.
long long Number(const Tree &t, const std::string &name, long long fallback = 0)
{
    std::string line;
    if (!Line(t, name, line) || line.empty()) {
        return fallback;
    }
    char *end = nullptr;
    long long v = std::strtoll(line.c_str(), &end, 10);
    return end == line.c_str() ? fallback : v;
}

// "key" of the array's status file, or an empty text.
std::string StatusKey(const Tree &t, const std::string &key)
{
    if (!t.status) {
        std::string text;
        int fd = ::open((std::string(kStandinRoot) + "/md/" + t.name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            char buf[4096];
            ssize_t n;
            while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
                if (n > 0) {
                    text.append(buf, static_cast<size_t>(n));
                }
            }
            ::close(fd);
        }
        t.status = text;
    }
    for (size_t at = 0; at < t.status->size();) {
        size_t end = t.status->find('\n', at);
        std::string_view line(t.status->data() + at, (end == std::string::npos ? t.status->size() : end) - at);
        at = end == std::string::npos ? t.status->size() : end + 1;
        // The size test comes first because it makes line[key.size()] a valid index. The '=' must
        // follow at once, so a longer key that starts with this one does not match.
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == '=') {
            return std::string(line.substr(key.size() + 1));
        }
    }
    return {};
}

// Member counts of one array. working takes in each member that is not faulty, spares too;
// inSyncSlots is a set, so two members naming the same slot count once.
struct Members {
    int nr = 0, working = 0, failed = 0;
    std::set<long> inSyncSlots;
};

Members ReadMembers(const Tree &t)
{
    Members m;
    DIR *d = opendir(t.dir.c_str());
    if (d == nullptr) {
        return m;
    }
    while (dirent *e = readdir(d)) {
        if (std::strncmp(e->d_name, "dev-", 4) != 0) {
            continue;
        }
        std::string base = t.dir + "/" + e->d_name;
        std::string state, slot;
        Line(t, base + "/state", state);
        Line(t, base + "/slot", slot);
        ++m.nr;
        if (HasWord(state, "faulty")) {
            ++m.failed;
            continue;
        }
        ++m.working;
        char *end = nullptr;
        long s = std::strtol(slot.c_str(), &end, 10);
        // A slot that does not start with a number leaves end at the start of the text, and the
        // member then counts as working but not as in sync.
        if (HasWord(state, "in_sync") && end != slot.c_str()) {
            m.inSyncSlots.insert(s);
        }
    }
    closedir(d);
    return m;
}

// Turns the sysfs level name into the number GET_ARRAY_INFO uses: "raid10" gives 10, "linear"
// gives -1. Other texts, an empty one included, give -1000, which ArrayStatus sends to its default
// case.
int KernelLevel(const std::string &text)
{
    if (text == "linear") {
        return -1;
    }
    if (text.compare(0, 4, "raid") == 0) {
        return std::atoi(text.c_str() + 4);
    }
    return -1000;
}

// ArrayInfo, ArrayStatus and SyncStatus answer ENODEV when this is false: the state cannot be read
// or is "clear", or the array has no raid disks.
bool Running(const Tree &t)
{
    std::string state;
    return Line(t, "array_state", state) && state != "clear" && Number(t, "raid_disks") > 0;
}

// The value is a decimal errno: "fail_info=5" makes ArrayInfo fail with errno 5. Zero or a text
// without a number means no fault.
int FaultOf(const Tree &t, const char *request)
{
    std::string v = StatusKey(t, std::string("fail_") + request);
    return v.empty() ? 0 : std::atoi(v.c_str());
}

int ArrayInfo(const Tree &t, mdu_array_info_t *info)
{
    if (int err = FaultOf(t, "info")) {
        return Fail(err);
    }
    if (!Running(t)) {
        return Fail(ENODEV);
    }
    std::memset(info, 0, sizeof *info);
    std::string meta;
    if (Line(t, "metadata_version", meta)) {
        std::sscanf(meta.c_str(), "%d.%d", &info->major_version, &info->minor_version);
    }
    std::string level;
    Line(t, "level", level);
    info->level = KernelLevel(level);
    long long kib = Number(t, "component_size");
    // The kernel's field is 32 bits and says -1 when the size does not fit.
    info->size = kib > 0x7FFFFFFF ? -1 : static_cast<int>(kib);
    info->raid_disks = static_cast<int>(Number(t, "raid_disks"));
    info->md_minor = t.minor;
    info->layout = static_cast<int>(Number(t, "layout"));
    info->chunk_size = static_cast<int>(Number(t, "chunk_size"));
    info->ctime = std::atoi(StatusKey(t, "ctime").c_str());
    info->utime = std::atoi(StatusKey(t, "utime").c_str());
    std::string state;
    Line(t, "array_state", state);
    info->state = state.compare(0, 5, "clean") == 0 ? 1 : 0;
    Members m = ReadMembers(t);
    info->nr_disks = m.nr;
    info->active_disks = static_cast<int>(m.inSyncSlots.size());
    info->working_disks = m.working;
    info->failed_disks = m.failed;
    // With four members, one faulty and two in sync in different slots, nr is 4, failed 1, working
    // 3 and active 2, which leaves 3 - 2 = 1 spare.
    info->spare_disks = m.working - info->active_disks;
    return 0;
}

// The appliance kernel's judgement of an array: 0 normal, 1 degraded, 2 crashed.
int ArrayStatus(const Tree &t, int *pStatus)
{
    if (int err = FaultOf(t, "status")) {
        return Fail(err);
    }
    if (!Running(t)) {
        return Fail(ENODEV);
    }
    std::string given = StatusKey(t, "array_status");
    if (!given.empty()) {
        *pStatus = std::atoi(given.c_str());
        return 0;
    }
    std::string level;
    Line(t, "level", level);
    int kernelLevel = KernelLevel(level);
    long r = static_cast<long>(Number(t, "raid_disks"));
    Members m = ReadMembers(t);
    long present = 0;
    for (long s : m.inSyncSlots) {
        // Slots outside 0 to r - 1 do not count, so missing stays between 0 and r.
        present += s >= 0 && s < r;
    }
    long missing = r - present;
    bool crashed = false;
    // Each case says how many lost members a level survives. A raid5 of 4 disks with 3 in sync has
    // missing 1 and ends as 1, degraded; with 2 in sync it ends as 2, crashed.
    switch (kernelLevel) {
    case -1:
    case 0:
        crashed = missing > 0;
        break;
    case 1:
        crashed = present == 0;
        break;
    case 4:
    case 5:
        crashed = missing > 1;
        break;
    case 6:
        crashed = missing > 2;
        break;
    case 10: {
        // Near copies: each run of that many slots holds one piece of data.
        long copies = Number(t, "layout", 0x102) & 0xFF;
        copies = copies < 1 ? 2 : copies;
        // The count of missing disks is not enough here. With r 4 and copies 2, slots 0 and 2 in
        // sync leave one copy in each run, so the array is degraded; slots 0 and 1 leave the run
        // 2-3 empty, so it is crashed.
        for (long first = 0; first < r && !crashed; first += copies) {
            bool any = false;
            for (long s = first; s < first + copies && s < r; ++s) {
                any = any || m.inSyncSlots.count(s) != 0;
            }
            crashed = !any;
        }
        break;
    }
    default:
        crashed = missing > 0;
    }
    *pStatus = crashed ? 2 : (missing > 0 ? 1 : 0);
    return 0;
}

int SyncStatus(const Tree &t, MdSyncStatus *pSync)
{
    if (int err = FaultOf(t, "sync")) {
        return Fail(err);
    }
    if (!Running(t)) {
        return Fail(ENODEV);
    }
    *pSync = MdSyncStatus{};
    std::string action;
    if (!Line(t, "sync_action", action) || action == "idle" || action == "frozen") {
        return 0;
    }
    pSync->running = 1;
    std::string completed;
    unsigned long long done = 0, total = 0;
    // The text has the form "done / total", in sectors. When it does not parse, component_size,
    // which is in KiB, is doubled to sectors: 1000 becomes 2000.
    if (Line(t, "sync_completed", completed) &&
        std::sscanf(completed.c_str(), "%llu / %llu", &done, &total) == 2) {
        pSync->done = done;
        pSync->total = total;
    } else {
        // Waiting to start ("delayed", "none"): the whole component is still ahead.
        pSync->total = static_cast<uint64_t>(Number(t, "component_size")) * 2;
    }
    return 0;
}

// The trailing %c finds extra characters: "md2p1" fills both fields, so sscanf returns 2 and the
// name is refused. An mdp array owns 64 minors, hence "md_d2" gets minor 128.
bool TreeOfName(const std::string &name, Tree &t)
{
    int n = 0;
    char tail = 0;
    if (std::sscanf(name.c_str(), "md_d%d%c", &n, &tail) == 1) {
        t.minor = n << 6;
    } else if (std::sscanf(name.c_str(), "md%d%c", &n, &tail) == 1) {
        t.minor = n;
    } else {
        return false;
    }
    t.name = name;
    t.dir = "/sys/block/" + name + "/md";
    return true;
}

// A regular file is known by its path, a device node by its number. For the mdp driver, minor 130
// belongs to array 2, because 130 >> 6 is 2.
bool TreeOfFd(int fd, const struct stat &st, Tree &t)
{
    if (S_ISREG(st.st_mode)) {
        return TreeOfName(detail::DeviceName(detail::FdPath(fd)), t);
    }
    char name[32];
    if (major(st.st_rdev) == MD_MAJOR) {
        std::snprintf(name, sizeof name, "md%u", minor(st.st_rdev));
    } else {
        std::snprintf(name, sizeof name, "md_d%u", minor(st.st_rdev) >> 6);
    }
    return TreeOfName(name, t);
}

// st: the status of the open device, as fstat gave it just before.
int FromSysfs(int fd, const struct stat &st, unsigned long request, void *arg)
{
    Tree t;
    if (!TreeOfFd(fd, st, t)) {
        return Fail(ENOTTY);
    }
    if (request == GET_ARRAY_INFO) {
        return ArrayInfo(t, static_cast<mdu_array_info_t *>(arg));
    }
    if (request == kMdArrayStatus) {
        return ArrayStatus(t, static_cast<int *>(arg));
    }
    if (request == kMdSyncStatus) {
        return SyncStatus(t, static_cast<MdSyncStatus *>(arg));
    }
    // Reached only for a regular file, since MdRequest sends no size request of a real device
    // here; the file's length stands for the array's size.
    if (request == BLKGETSIZE64) {
        if (int err = FaultOf(t, "size")) {
            return Fail(err);
        }
        *static_cast<uint64_t *>(arg) = static_cast<uint64_t>(st.st_size);
        return 0;
    }
    return Fail(ENOTTY);
}

} // namespace

int MdRequest(int fd, unsigned long request, void *arg)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return -1;
    }
    if (S_ISREG(st.st_mode)) {
        return FromSysfs(fd, st, request, arg);
    }
    int rc = ioctl(fd, request, arg);
    // A stock kernel does not know the appliance's two requests; sysfs holds the same facts.
    if (rc != 0 && (errno == ENOTTY || errno == EINVAL) && (request == kMdArrayStatus || request == kMdSyncStatus)) {
        return FromSysfs(fd, st, request, arg);
    }
    return rc;
}

int DeviceNumber(int fd, dev_t *pDev)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *pDev = st.st_rdev;
        return 0;
    }
    Tree t;
    if (!TreeOfName(detail::DeviceName(detail::FdPath(fd)), t)) {
        return Fail(ENOTBLK);
    }
    // Only mdp needs the lookup below, as its major is assigned at run time, whereas md has the
    // fixed MD_MAJOR.
    if (t.name.compare(0, 4, "md_d") != 0) {
        *pDev = makedev(MD_MAJOR, t.minor);
        return 0;
    }
    FILE *fp = std::fopen("/proc/devices", "re");
    if (fp == nullptr) {
        return -1;
    }
    bool block = false;
    int mdp = -1;
    char line[256];
    while (std::fgets(line, sizeof line, fp) != nullptr) {
        // The character devices are listed first in /proc/devices, and their majors are a separate
        // number space, so lines count only after the block heading.
        block = block || std::strncmp(line, "Block devices:", 14) == 0;
        int num = 0;
        char drv[64];
        if (block && std::sscanf(line, "%d %63s", &num, drv) == 2 && std::strcmp(drv, "mdp") == 0) {
            mdp = num;
        }
    }
    std::fclose(fp);
    if (mdp < 0) {
        return Fail(ENODEV);
    }
    *pDev = makedev(static_cast<unsigned>(mdp), t.minor);
    return 0;
}

} // namespace zuvo::platform
