// The appliance's RAID tool "/sbin/mdadm" for the sandbox: it changes the sandbox's md arrays (md_tree.h) as
// the real tool changes the kernel's, so that what one call did shows in the next reading of the array.
//   -E DEV                             prints DEV's recorded superblock
//   -C MD -e META -amd [--assume-clean] -R -lLEVEL [-f] -nN [-pn2] [-xS] [-z KIB] [--data-offset=KIB]
//      DEV|missing...                  (without a data offset the tool's own rule picks one, md_tree.h)
//   MD -A [-f] [-u UUID] --run DEV...  assembles from the recorded superblocks: the members with the newest
//                                      event count that are not marked faulty
//   MD -a DEV, MD -f DEV, MD -r DEV    adds (into a free slot, else as a spare), fails, removes a member
//   --grow MD -a DEV                   adds a member to a linear array
//   --grow MD -n N [--backup-file=F]   takes spares into N active members
//   -S MD, --zero-superblock DEV
// Rebuilds finish at once. A creation records how the new array was synced in "/.sandbox/mdadm-resync/mdN":
// "assume-clean", or "from <member>" (the first listed device, which md copies to the others). It refuses a
// device that is a member of a running array, and "-S" refuses an array that is held open: mounted, or a PV
// of a VG with an active LV (its "/dev/mapper" node exists). "/.sandbox/mdadm/fail/<op>" (op: examine,
// create, assemble, add, grow, fail, remove, stop, zero) holding "exit N" or "signal N" makes that operation
// end so without changing anything.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/md_tree.h"

namespace {

using namespace zuvo::test::md;
using Args = std::vector<std::string>;

int Fail(const std::string &message, int status = 1)
{
    std::fprintf(stderr, "mdadm: %s\n", message.c_str());
    return status;
}

void Planned(const char *op)
{
    std::string plan = Line(std::string("/.sandbox/mdadm/fail/") + op);
    int n = 0;
    if (std::sscanf(plan.c_str(), "exit %d", &n) == 1) {
        std::exit(n);
    }
    if (std::sscanf(plan.c_str(), "signal %d", &n) == 1) {
        std::signal(n, SIG_DFL);
        raise(n);
        std::exit(128 + n);
    }
}

bool ArrayNum(const std::string &path, int &num)
{
    char tail = 0;
    return std::sscanf(path.c_str(), "/dev/md%d%c", &num, &tail) == 1;
}

std::string Name(const std::string &dev)
{
    return dev.substr(dev.rfind('/') + 1);
}

bool DeviceKiB(const std::string &dev, unsigned long long &kib)
{
    struct stat st;
    if (stat(dev.c_str(), &st) != 0) {
        return false;
    }
    kib = static_cast<unsigned long long>(st.st_size) / 1024;
    return true;
}

std::string NewUuid(int num)
{
    char buf[64];
    unsigned long long seed = static_cast<unsigned long long>(time(nullptr)) * 2654435761ULL ^
                              static_cast<unsigned long long>(getpid()) << 16 ^ static_cast<unsigned>(num);
    std::snprintf(buf, sizeof buf, "%08llx:%08llx:%08llx:%08x", seed & 0xFFFFFFFF, (seed >> 7) & 0xFFFFFFFF,
                  (seed * 31) & 0xFFFFFFFF, 0x5a000000u + num);
    return buf;
}

void Recompute(Array &a)
{
    a.sizeBytes = ArrayBytes(a.level, a.raidDisks, a.componentKiB);
}

void WriteSuperblocks(const Array &a)
{
    for (const Member &m : a.members) {
        int role = m.slot == "none" ? -1 : std::atoi(m.slot.c_str());
        Put(SuperblockFile(m.name), SuperblockText(a, m.name, role));
    }
}

Member *FindMember(Array &a, const std::string &name)
{
    for (Member &m : a.members) {
        if (m.name == name) {
            return &m;
        }
    }
    return nullptr;
}

// The array a running member belongs to, if any.
bool InRunningArray(const std::string &name)
{
    DIR *d = opendir("/sys/block");
    if (d == nullptr) {
        return false;
    }
    bool found = false;
    while (dirent *e = readdir(d)) {
        int num = 0;
        char tail = 0;
        Array a;
        if (std::sscanf(e->d_name, "md%d%c", &num, &tail) == 1 && Read(num, a) && FindMember(a, name) != nullptr) {
            found = true;
        }
    }
    closedir(d);
    return found;
}

// Whether the array is held open: mounted (a line of "/proc/mounts" names it), or a PV of the LVM stand-in's
// state ("pv <device> <vg> <size>") whose VG has an LV with a "/dev/mapper/<vg>-<lv>" node.
bool HeldOpen(const std::string &md)
{
    std::string text;
    if (Get("/proc/mounts", text) &&
        (text.rfind(md + " ", 0) == 0 || text.find("\n" + md + " ") != std::string::npos)) {
        return true;
    }
    if (!Get("/.standin/lvm/state", text)) {
        return false;
    }
    std::vector<std::string> vgs;
    std::vector<std::pair<std::string, std::string>> lvs;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        char kind[8] = "", a[256] = "", b[256] = "";
        if (std::sscanf(line.c_str(), "%7s %255s %255s", kind, a, b) != 3) {
            continue;
        }
        if (std::strcmp(kind, "pv") == 0 && a == md && std::strcmp(b, "-") != 0) {
            vgs.push_back(b);
        } else if (std::strcmp(kind, "lv") == 0) {
            lvs.emplace_back(a, b);
        }
    }
    struct stat st;
    for (const auto &[vg, lv] : lvs) {
        for (const std::string &held : vgs) {
            if (vg == held && stat(("/dev/mapper/" + vg + "-" + lv).c_str(), &st) == 0) {
                return true;
            }
        }
    }
    return false;
}

int Examine(const Args &args)
{
    Planned("examine");
    std::string text;
    if (args.size() < 2 || !Get(SuperblockFile(Name(args[1])), text)) {
        return Fail("No md superblock detected on " + (args.size() < 2 ? std::string() : args[1]) + ".");
    }
    std::fputs(text.c_str(), stdout);
    return 0;
}

int Create(const Args &args)
{
    Planned("create");
    Array a;
    if (args.size() < 2 || !ArrayNum(args[1], a.num)) {
        return Fail("bad array name");
    }
    Array old;
    if (Read(a.num, old)) {
        return Fail("cannot open " + args[1] + ": Device or resource busy");
    }
    bool assumeClean = false;
    int devices = 0, spares = 0;
    unsigned long long sizeKiB = 0;
    std::vector<std::string> listed;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string &s = args[i];
        if (s == "-e" && i + 1 < args.size()) {
            a.metadata = args[++i];
        } else if (s == "--assume-clean") {
            assumeClean = true;
        } else if (s == "-amd" || s == "-R" || s == "-f") {
        } else if (s.compare(0, 2, "-l") == 0) {
            std::string l = s.substr(2);
            a.level = l == "linear" ? "linear" : "raid" + l;
        } else if (s.compare(0, 2, "-n") == 0) {
            devices = std::atoi(s.c_str() + 2);
        } else if (s.compare(0, 2, "-x") == 0) {
            spares = std::atoi(s.c_str() + 2);
        } else if (s == "-pn2") {
            a.layout = 0x102;
        } else if (s == "-z" && i + 1 < args.size()) {
            sizeKiB = std::strtoull(args[++i].c_str(), nullptr, 10);
        } else if (s.compare(0, 14, "--data-offset=") == 0) {
            char *end = nullptr;
            long long kib = std::strtoll(s.c_str() + 14, &end, 10);
            if (end == s.c_str() + 14 || kib < 0 || (*end != '\0' && std::strcmp(end, "K") != 0)) {
                return Fail("invalid data-offset: " + s.substr(14), 2);
            }
            a.dataOffset = kib * 2;
        } else if (s[0] == '-') {
            return Fail("invalid option " + s, 2);
        } else {
            listed.push_back(s);
        }
    }
    if (devices < 1 || static_cast<int>(listed.size()) != devices + spares) {
        return Fail("You have listed " + std::to_string(listed.size()) + " devices for an array of " +
                    std::to_string(devices) + " and " + std::to_string(spares) + " spares");
    }
    unsigned long long smallest = ~0ULL;
    for (size_t i = 0; i < listed.size(); ++i) {
        if (listed[i] == "missing") {
            continue;
        }
        unsigned long long kib = 0;
        if (!DeviceKiB(listed[i], kib)) {
            return Fail("cannot open " + listed[i] + ": No such file or directory");
        }
        if (InRunningArray(Name(listed[i]))) {
            return Fail("cannot open " + listed[i] + ": Device or resource busy");
        }
        smallest = kib < smallest ? kib : smallest;
        int slot = static_cast<int>(i);
        bool spare = slot >= devices;
        a.members.push_back(Member{Name(listed[i]), spare ? "spare" : "in_sync", spare ? "none" : std::to_string(slot)});
    }
    if (a.members.empty()) {
        return Fail("no devices to create the array from");
    }
    if (sizeKiB > smallest) {
        return Fail("devices are smaller than the size asked for");
    }
    a.componentKiB = sizeKiB != 0 ? sizeKiB : smallest;
    a.raidDisks = devices;
    a.uuid = NewUuid(a.num);
    // The resynchronisation finishes at once here; what it copied from is kept for the tests.
    Put("/.sandbox/mdadm-resync/md" + std::to_string(a.num),
        assumeClean ? std::string("assume-clean\n") : "from " + a.members.front().name + "\n");
    Recompute(a);
    Write(a);
    WriteSuperblocks(a);
    std::fprintf(stderr, "mdadm: array %s started.\n", args[1].c_str());
    return 0;
}

int Assemble(const Args &args)
{
    Planned("assemble");
    Array a;
    if (!ArrayNum(args[0], a.num)) {
        return Fail("bad array name");
    }
    Array old;
    if (Read(a.num, old)) {
        return Fail(args[0] + " is already in use.");
    }
    std::string uuid;
    std::vector<std::string> devs;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "-u" && i + 1 < args.size()) {
            uuid = args[++i];
        } else if (args[i] != "-f" && args[i] != "--run") {
            devs.push_back(args[i]);
        }
    }
    // As the real tool: the members of the array asked for (the UUID given, else the first one found), of
    // those the ones with the newest event count, none marked faulty.
    struct Found {
        std::string dev;
        Superblock sb;
        unsigned long long kib;
    };
    std::vector<Found> found;
    long long newest = -1;
    unsigned long long smallest = ~0ULL;
    for (const std::string &dev : devs) {
        Superblock sb;
        unsigned long long kib = 0;
        if (!ReadSuperblock(Name(dev), sb) || (!uuid.empty() && sb.uuid != uuid) || !DeviceKiB(dev, kib) ||
            (!found.empty() && sb.uuid != found.front().sb.uuid)) {
            continue;
        }
        found.push_back({dev, sb, kib});
        newest = sb.events > newest ? sb.events : newest;
    }
    for (const auto &[dev, sb, kib] : found) {
        if (sb.faulty || sb.events < newest) {
            std::fprintf(stderr, "mdadm: %s is %s, not added\n", dev.c_str(), sb.faulty ? "faulty" : "stale");
            continue;
        }
        if (a.uuid.empty()) {
            a.uuid = sb.uuid;
            a.level = sb.level;
            a.metadata = sb.metadata;
            a.raidDisks = sb.raidDevices;
            a.dataOffset = sb.dataOffset;
        }
        smallest = kib < smallest ? kib : smallest;
        bool spare = sb.role < 0;
        a.members.push_back(Member{Name(dev), spare ? "spare" : "in_sync", spare ? "none" : std::to_string(sb.role)});
    }
    if (a.members.empty()) {
        return Fail("no devices found for " + args[0]);
    }
    a.componentKiB = smallest;
    Recompute(a);
    Write(a);
    std::fprintf(stderr, "mdadm: %s has been started with %zu drives.\n", args[0].c_str(), a.members.size());
    return 0;
}

// The first designed slot no in-sync member holds, or -1.
int FreeSlot(const Array &a)
{
    for (int slot = 0; slot < a.raidDisks; ++slot) {
        bool held = false;
        for (const Member &m : a.members) {
            held = held || (m.slot == std::to_string(slot) && m.state.find("faulty") == std::string::npos);
        }
        if (!held) {
            return slot;
        }
    }
    return -1;
}

int MemberChange(const Args &args, bool grow)
{
    // MD -a|-f|-r DEV, or --grow MD -a DEV.
    size_t base = grow ? 1 : 0;
    if (args.size() < base + 3) {
        return Fail("missing device", 2);
    }
    const std::string &md = args[base], &op = args[base + 1], &dev = args[base + 2];
    const char *opName = op == "-a" ? (grow ? "grow" : "add") : op == "-f" ? "fail" : "remove";
    Planned(opName);
    Array a;
    int num = 0;
    if (!ArrayNum(md, num) || !Read(num, a)) {
        return Fail("error opening " + md + ": No such device");
    }
    std::string name = Name(dev);
    Member *m = FindMember(a, name);
    if (op == "-a") {
        unsigned long long kib = 0;
        if (!DeviceKiB(dev, kib)) {
            return Fail("cannot find " + dev + ": No such file or directory");
        }
        if (m != nullptr || InRunningArray(name)) {
            return Fail("Cannot open " + dev + ": Device or resource busy");
        }
        if (grow) {
            a.members.push_back(Member{name, "in_sync", std::to_string(a.raidDisks)});
            ++a.raidDisks;
        } else {
            int slot = FreeSlot(a);
            a.members.push_back(slot < 0 ? Member{name, "spare", "none"} : Member{name, "in_sync", std::to_string(slot)});
        }
        Recompute(a);
        Write(a);
        WriteSuperblocks(a);
        std::fprintf(stderr, "mdadm: added %s\n", dev.c_str());
        return 0;
    }
    if (m == nullptr) {
        return Fail(op == "-f" ? "set device faulty failed for " + dev + ":  No such device"
                               : "hot remove failed for " + dev + ": No such device or address");
    }
    if (op == "-f") {
        m->state = "faulty";
        Write(a);
        std::fprintf(stderr, "mdadm: set %s faulty in %s\n", dev.c_str(), md.c_str());
        return 0;
    }
    if (m->state.find("faulty") == std::string::npos && m->state != "spare") {
        return Fail("hot remove failed for " + dev + ": Device or resource busy");
    }
    a.members.erase(a.members.begin() + (m - a.members.data()));
    Write(a);
    std::fprintf(stderr, "mdadm: hot removed %s from %s\n", dev.c_str(), md.c_str());
    return 0;
}

int Grow(const Args &args)
{
    if (args.size() >= 3 && args[2] == "-a") {
        return MemberChange(args, true);
    }
    Planned("grow");
    Array a;
    int num = 0;
    if (args.size() < 4 || args[2] != "-n" || !ArrayNum(args[1], num) || !Read(num, a)) {
        return Fail("bad grow request", 2);
    }
    int wanted = std::atoi(args[3].c_str());
    std::vector<Member *> spares;
    for (Member &m : a.members) {
        if (m.state == "spare") {
            spares.push_back(&m);
        }
    }
    if (wanted < a.raidDisks || static_cast<int>(spares.size()) < wanted - a.raidDisks) {
        return Fail("Need " + std::to_string(wanted - a.raidDisks) + " spares to avoid degraded array");
    }
    for (int slot = a.raidDisks, i = 0; slot < wanted; ++slot, ++i) {
        spares[i]->state = "in_sync";
        spares[i]->slot = std::to_string(slot);
    }
    a.raidDisks = wanted;
    Recompute(a);
    Write(a);
    WriteSuperblocks(a);
    return 0;
}

int Stop(const Args &args)
{
    Planned("stop");
    int num = 0;
    struct stat st;
    if (args.size() < 2 || !ArrayNum(args[1], num) || stat(args[1].c_str(), &st) != 0) {
        return Fail("error opening " + (args.size() < 2 ? std::string() : args[1]) + ": No such file or directory");
    }
    if (HeldOpen(args[1])) {
        return Fail("Cannot get exclusive access to " + args[1] + ":Perhaps a running process, mounted filesystem "
                    "or active volume group?");
    }
    zuvo::test::md::Stop(num);
    std::fprintf(stderr, "mdadm: stopped %s\n", args[1].c_str());
    return 0;
}

int Zero(const Args &args)
{
    Planned("zero");
    if (args.size() < 2) {
        return Fail("no devices given", 2);
    }
    std::string name = Name(args[1]);
    if (InRunningArray(name)) {
        return Fail("Couldn't open " + args[1] + " for write - not zeroing");
    }
    unlink(SuperblockFile(name).c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    Args args(argv + 1, argv + argc);
    if (args.empty()) {
        return Fail("no command", 2);
    }
    if (args[0] == "-E") {
        return Examine(args);
    }
    if (args[0] == "-C") {
        return Create(args);
    }
    if (args[0] == "-S") {
        return Stop(args);
    }
    if (args[0] == "--zero-superblock") {
        return Zero(args);
    }
    if (args[0] == "--grow") {
        return Grow(args);
    }
    if (args.size() >= 2 && args[1] == "-A") {
        return Assemble(args);
    }
    if (args.size() >= 3 && (args[1] == "-a" || args[1] == "-f" || args[1] == "-r")) {
        return MemberChange(args, false);
    }
    return Fail("unknown request", 2);
}
