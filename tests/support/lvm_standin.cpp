// The appliance's LVM tools and dmsetup for the sandbox: one program that acts as pvcreate, pvremove, pvs,
// vgcreate, vgextend, vgremove, vgchange, vgs, lvcreate, lvextend, lvremove, lvs, "lvm pvscan" and
// "dmsetup remove" (the first argument names the tool). Pools live in "/.standin/lvm/state", so a change shows
// in the next listing, and active LVs have their nodes "/dev/mapper/<vg>-<lv>" and "/dev/<vg>/<lv>" (a link).
//
// State, one object a line:
//   pv <device> <vg or -> <size in bytes>
//   vg <name> <uuid> <extent size in bytes>
//   lv <vg> <name> <uuid> <size in bytes>
// "/.standin/lvm/fail" lists tools (one a line) that fail every call with status 5; "/.standin/lvm/fail-after"
// lists tools that make their change and then fail with status 5, as a tool does that committed the metadata
// and failed in a step after it. A PV of a VG whose label is wiped by force stays in the VG as a missing one,
// listed as "[unknown]".
// Listings print what the tools print: two blanks of indentation, the fields joined by --separator (a blank
// without one), sizes as bytes with a "B" unless --nosuffix. Unknown objects exit 5 with a message.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char kState[] = "/.standin/lvm/state";
// 4 MiB, given to each VG that vgcreate makes. LV sizes are rounded up to whole extents and the
// usable part of a PV is rounded down to them.
constexpr unsigned long long kExtent = 4194304;

struct Pv {
    std::string dev;
    std::string vg; // empty: outside any VG
    unsigned long long size = 0;
};
struct Vg {
    std::string name;
    std::string uuid;
    unsigned long long extent = kExtent;
};
struct Lv {
    std::string vg;
    std::string name;
    std::string uuid;
    unsigned long long size = 0;
};

// "/dev/vg1/lv1" becomes "vg1/lv1" and "/dev/vg1" becomes "vg1"; a name without the prefix stays
// as it is.
std::string WithoutDev(std::string name)
{
    return name.rfind("/dev/", 0) == 0 ? name.substr(5) : name;
}

// The result points into the vector, so it holds only until an element is added or erased; nullptr
// when nothing matches. Callers that change the vector look the item up again or copy what they
// need first.
template <typename T, typename Pred> T *FindIf(std::vector<T> &items, Pred pred)
{
    auto it = std::find_if(items.begin(), items.end(), pred);
    return it == items.end() ? nullptr : &*it;
}

// All pools as read from the state file. The objects refer to each other by VG name alone: a PV or
// LV belongs to the VG whose name it carries, so whatever removes a VG must also clear that name
// from its PVs and drop its LVs.
struct State {
    std::vector<Pv> pvs;
    std::vector<Vg> vgs;
    std::vector<Lv> lvs;

    Pv *FindPv(const std::string &dev)
    {
        return FindIf(pvs, [&](const Pv &p) { return p.dev == dev; });
    }
    Vg *FindVg(const std::string &arg)
    {
        std::string name = WithoutDev(arg);
        return FindIf(vgs, [&](const Vg &v) { return v.name == name; });
    }
    // "vg/lv" or "/dev/vg/lv".
    Lv *FindLv(const std::string &arg)
    {
        std::string path = WithoutDev(arg);
        size_t slash = path.find('/');
        if (slash == std::string::npos) {
            return nullptr;
        }
        return FindIf(lvs,
                      [&](const Lv &l) { return l.vg == path.substr(0, slash) && l.name == path.substr(slash + 1); });
    }
    // Each PV counts with its whole extents only, rounded down one by one. Two PVs of 10 MiB give
    // 2 extents each, so 16 MiB, not the 20 MiB their sizes add up to.
    unsigned long long VgSize(const Vg &v) const
    {
        unsigned long long size = 0;
        for (const Pv &p : pvs) {
            if (p.vg == v.name) {
                size += p.size / v.extent * v.extent;
            }
        }
        return size;
    }
    unsigned long long VgFree(const Vg &v) const
    {
        unsigned long long used = 0;
        for (const Lv &l : lvs) {
            if (l.vg == v.name) {
                used += l.size;
            }
        }
        unsigned long long size = VgSize(v);
        // The sizes are unsigned, so LVs that add up to more than the VG must give 0 here instead
        // of wrapping to a huge number.
        return used < size ? size - used : 0;
    }
    int PvCount(const std::string &vg) const
    {
        return static_cast<int>(std::count_if(pvs.begin(), pvs.end(), [&](const Pv &p) { return p.vg == vg; }));
    }
};

// Reads one object a line in whatever order they come. A missing file gives an empty state, and a
// line of another kind is skipped and so is gone after the next Save.
State Load()
{
    State s;
    std::ifstream in(kState);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string kind;
        f >> kind;
        if (kind == "pv") {
            Pv p;
            f >> p.dev >> p.vg >> p.size;
            // An orphan PV is written with "-", because an empty field would vanish between the
            // blanks and the size would be read as the VG.
            if (p.vg == "-") {
                p.vg.clear();
            }
            s.pvs.push_back(p);
        } else if (kind == "vg") {
            Vg v;
            f >> v.name >> v.uuid >> v.extent;
            s.vgs.push_back(v);
        } else if (kind == "lv") {
            Lv l;
            f >> l.vg >> l.name >> l.uuid >> l.size;
            s.lvs.push_back(l);
        }
    }
    return s;
}

void Save(const State &s)
{
    mkdir("/.standin/lvm", 0755);
    // The new state is written beside the old one and renamed over it, so a listing that runs
    // meanwhile reads either the old state or the new one, not half a file.
    std::ofstream out(std::string(kState) + ".new");
    for (const Vg &v : s.vgs) {
        out << "vg " << v.name << ' ' << v.uuid << ' ' << v.extent << '\n';
    }
    for (const Pv &p : s.pvs) {
        out << "pv " << p.dev << ' ' << (p.vg.empty() ? "-" : p.vg) << ' ' << p.size << '\n';
    }
    for (const Lv &l : s.lvs) {
        out << "lv " << l.vg << ' ' << l.name << ' ' << l.uuid << ' ' << l.size << '\n';
    }
    out.close();
    std::rename((std::string(kState) + ".new").c_str(), kState);
}

// Prints with the two blanks of indentation the tools use and hands the status back, so that a
// caller can return the result as its own exit status.
int Fail(const std::string &message, int status = 5)
{
    std::fprintf(stderr, "  %s\n", message.c_str());
    return status;
}

std::string MapperName(const Lv &l)
{
    return l.vg + "-" + l.name;
}

// Can be repeated for an LV that is active already: opening for append creates the node but keeps
// what it holds, and symlink leaves an existing link alone. The link is relative:
// "../mapper/vg1-lv1" seen from "/dev/vg1" leads to "/dev/mapper/vg1-lv1".
void Activate(const Lv &l)
{
    mkdir("/dev/mapper", 0755);
    std::string mapper = "/dev/mapper/" + MapperName(l);
    if (FILE *f = std::fopen(mapper.c_str(), "a")) {
        std::fclose(f);
    }
    mkdir(("/dev/" + l.vg).c_str(), 0755);
    symlink(("../mapper/" + MapperName(l)).c_str(), ("/dev/" + l.vg + "/" + l.name).c_str());
}

void Deactivate(const Lv &l)
{
    unlink(("/dev/mapper/" + MapperName(l)).c_str());
    unlink(("/dev/" + l.vg + "/" + l.name).c_str());
    // Succeeds only on an empty folder, so "/dev/<vg>" stays as long as another LV of the VG has
    // its link in it.
    rmdir(("/dev/" + l.vg).c_str());
}

// The nodes go first, since their names come from the entries that are erased afterwards.
void RemoveLvs(State &s, const std::string &vg)
{
    for (const Lv &l : s.lvs) {
        if (l.vg == vg) {
            Deactivate(l);
        }
    }
    s.lvs.erase(std::remove_if(s.lvs.begin(), s.lvs.end(), [&](const Lv &l) { return l.vg == vg; }), s.lvs.end());
}

// Options of a call: flags, options with a value, and the other arguments in order.
struct Args {
    std::set<std::string> flags;
    // Keyed by the option as it was typed, so "-L" and "--size" are separate entries and a tool
    // that takes both must look for both. A repeated option keeps its last value.
    std::map<std::string, std::string> values;
    std::vector<std::string> names;
};

// Sorts the arguments without knowing the tool. "-o vg_name" takes the next argument as its value,
// "-l100%VG" carries its value in itself, and anything else that starts with a dash is a flag,
// kept whole: "-ay" is one flag, and "-ff" is not "-f". An option that lacks its value at the end
// of the line becomes a flag too.
Args Parse(int argc, char **argv)
{
    static const std::set<std::string> withValue{
        "-o", "--separator", "--unit", "--units", "--metadatasize", "--alloc", "--size", "-L", "-l", "-n", "-s"};
    Args a;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (withValue.count(arg) != 0 && i + 1 < argc) {
            a.values[arg] = argv[++i];
        } else if (arg.rfind("-l", 0) == 0 && arg.size() > 2) {
            a.values["-l"] = arg.substr(2);
        } else if (arg.size() > 1 && arg[0] == '-') {
            a.flags.insert(arg);
        } else {
            a.names.push_back(arg);
        }
    }
    return a;
}

// Takes the length of the file that stands for the device. *exists tells a missing device from an
// empty one, as both give 0.
unsigned long long DeviceSize(const std::string &dev, bool *exists)
{
    struct stat st;
    *exists = stat(dev.c_str(), &st) == 0;
    return *exists ? static_cast<unsigned long long>(st.st_size) : 0;
}

// A size option: "<n>B" bytes, "<n>M" or "<n>" MiB.
unsigned long long SizeValue(const std::string &v)
{
    // "4194304B" stays 4194304, while "512M" and "512" both become 512 * 1048576 = 536870912. Text
    // that does not start with a number gives 0.
    unsigned long long n = std::strtoull(v.c_str(), nullptr, 10);
    return !v.empty() && (v.back() == 'B' || v.back() == 'b') ? n : n * 1048576;
}

// One listing row: field name to value.
using Row = std::map<std::string, std::string>;

// Prints the fields of -o in the order asked for. With "-o vg_name,vg_free --separator :" a row of
// vg1 with 4194304 bytes free reads "  vg1:4194304B". A field the row does not have prints as
// empty text, so the columns keep their places.
int Print(const Args &a, const std::vector<Row> &rows)
{
    std::string sep = a.values.count("--separator") ? a.values.at("--separator") : " ";
    std::vector<std::string> fields;
    std::stringstream list(a.values.count("-o") ? a.values.at("-o") : "");
    for (std::string f; std::getline(list, f, ',');) {
        fields.push_back(f);
    }
    static const std::set<std::string> sizes{"vg_size", "vg_free", "vg_extent_size", "lv_size", "pv_size"};
    for (const Row &r : rows) {
        std::string line = "  ";
        for (size_t i = 0; i < fields.size(); ++i) {
            std::string v = r.count(fields[i]) ? r.at(fields[i]) : "";
            // An empty size gets no suffix, so the lv_size of a VG without LVs prints as nothing
            // rather than as a lone "B".
            if (sizes.count(fields[i]) != 0 && !v.empty() && a.flags.count("--nosuffix") == 0) {
                v += "B";
            }
            line += (i > 0 ? sep : "") + v;
        }
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

// A listing that asks for a field of LVs gets a row for each LV instead of one for each VG or PV,
// so callers must expect repeated VG names.
bool WantsLvs(const Args &a)
{
    return a.values.count("-o") && a.values.at("-o").find("lv_") != std::string::npos;
}

Row VgRow(const State &s, const Vg &v)
{
    return {{"vg_name", v.name},
            {"vg_uuid", v.uuid},
            {"vg_size", std::to_string(s.VgSize(v))},
            {"vg_free", std::to_string(s.VgFree(v))},
            {"vg_extent_size", std::to_string(v.extent)},
            {"pv_count", std::to_string(s.PvCount(v.name))}};
}

void AddLv(Row &r, const Lv &l)
{
    r["lv_name"] = l.name;
    r["lv_uuid"] = l.uuid;
    r["lv_size"] = std::to_string(l.size);
}

int Vgs(State &s, const Args &a)
{
    std::vector<const Vg *> chosen;
    // Each name is looked up before any row is printed, so one unknown VG fails the call with
    // nothing on standard output.
    for (const std::string &n : a.names) {
        const Vg *v = s.FindVg(n);
        if (v == nullptr) {
            return Fail("Volume group \"" + n + "\" not found");
        }
        chosen.push_back(v);
    }
    if (a.names.empty()) {
        for (const Vg &v : s.vgs) {
            chosen.push_back(&v);
        }
    }
    std::vector<Row> rows;
    bool perPv = a.values.count("-o") && a.values.at("-o").find("pv_name") != std::string::npos;
    for (const Vg *v : chosen) {
        Row base = VgRow(s, *v);
        if (WantsLvs(a)) {
            bool any = false;
            for (const Lv &l : s.lvs) {
                if (l.vg == v->name) {
                    Row r = base;
                    AddLv(r, l);
                    rows.push_back(r);
                    any = true;
                }
            }
            // A VG without LVs still gets a row, with its LV fields empty.
            if (!any) {
                rows.push_back(base);
            }
        } else if (perPv) {
            for (const Pv &p : s.pvs) {
                if (p.vg == v->name) {
                    Row r = base;
                    r["pv_name"] = p.dev;
                    rows.push_back(r);
                }
            }
        } else {
            rows.push_back(base);
        }
    }
    return Print(a, rows);
}

int Pvs(State &s, const Args &a)
{
    std::vector<Row> rows;
    for (const Pv &p : s.pvs) {
        Row base{{"pv_name", p.dev}, {"pv_size", std::to_string(p.size)}, {"pv_count", "0"}};
        if (const Vg *v = p.vg.empty() ? nullptr : s.FindVg(p.vg)) {
            Row r = VgRow(s, *v);
            // insert leaves keys that are there already, so pv_count keeps the VG's number and the
            // "0" of the base row shows only for a PV outside any VG. What the insert adds is the
            // size of the PV.
            r.insert(base.begin(), base.end());
            r["pv_name"] = p.dev;
            base = r;
        }
        bool any = false;
        if (WantsLvs(a)) {
            for (const Lv &l : s.lvs) {
                if (l.vg == p.vg) {
                    Row r = base;
                    AddLv(r, l);
                    rows.push_back(r);
                    any = true;
                }
            }
        }
        if (!any) {
            rows.push_back(base);
        }
    }
    return Print(a, rows);
}

int Lvs(State &s, const Args &a)
{
    std::vector<Row> rows;
    for (const std::string &n : a.names) {
        const Lv *l = s.FindLv(n);
        if (l == nullptr) {
            return Fail("Failed to find logical volume \"" + n + "\"");
        }
        Row r;
        AddLv(r, *l);
        rows.push_back(r);
    }
    return Print(a, rows);
}

// Repeating pvcreate on a PV outside any VG succeeds and keeps the entry with the size recorded
// first. A PV that belongs to a VG is refused.
int PvCreate(State &s, const Args &a)
{
    if (a.names.empty()) {
        return Fail("Please enter a physical volume path", 3);
    }
    for (const std::string &dev : a.names) {
        bool exists = false;
        unsigned long long size = DeviceSize(dev, &exists);
        if (!exists) {
            return Fail("Device " + dev + " not found.");
        }
        Pv *p = s.FindPv(dev);
        if (p != nullptr && !p->vg.empty()) {
            return Fail("Can't initialize physical volume \"" + dev + "\" of volume group \"" + p->vg + "\"");
        }
        if (p == nullptr) {
            s.pvs.push_back({dev, "", size});
        }
    }
    return 0;
}

int PvRemove(State &s, const Args &a)
{
    for (const std::string &dev : a.names) {
        Pv *p = s.FindPv(dev);
        if (p == nullptr) {
            return Fail("No PV label found on " + dev + ".");
        }
        std::string vg = p->vg;
        // A PV in use goes only with "-ff"; a single "-f" is refused like no flag at all.
        if (!vg.empty() && a.flags.count("-ff") == 0) {
            return Fail("PV " + dev + " belongs to Volume Group " + vg + " so please use vgreduce first.");
        }
        if (!vg.empty()) {
            std::fprintf(stderr, "  WARNING: Wiping physical volume label from %s of volume group \"%s\".\n",
                         dev.c_str(), vg.c_str());
            // Only the device name is lost. The entry keeps its VG and its size, so the VG's
            // pv_count and vg_size stay the same, while the device itself is no longer found as a
            // PV and can be given to pvcreate anew.
            p->dev = "[unknown]";
            continue;
        }
        s.pvs.erase(std::remove_if(s.pvs.begin(), s.pvs.end(), [&](const Pv &x) { return x.dev == dev; }), s.pvs.end());
    }
    return 0;
}

// vgcreate and vgextend: the devices join the VG, as PVs made on the way when they are none yet.
int VgJoin(State &s, const std::string &vg, const std::vector<std::string> &devs)
{
    for (const std::string &dev : devs) {
        Pv *p = s.FindPv(dev);
        if (p == nullptr) {
            Args one;
            one.names = {dev};
            if (int rc = PvCreate(s, one); rc != 0) {
                return rc;
            }
            // PvCreate added to the vector, which may have moved its elements, so the PV must be
            // looked up again.
            p = s.FindPv(dev);
        }
        // This also catches a device named twice in one call: the first round has already put it
        // into the VG.
        if (!p->vg.empty()) {
            return Fail("Physical volume '" + dev + "' is already in volume group '" + p->vg + "'");
        }
        p->vg = vg;
    }
    return 0;
}

int VgCreate(State &s, const Args &a)
{
    if (a.names.size() < 2) {
        return Fail("Please enter a volume group name and physical volumes", 3);
    }
    std::string name = a.names[0];
    if (s.FindVg(name) != nullptr) {
        return Fail("A volume group called " + name + " already exists.");
    }
    // The VG is added before its devices are checked. When one of them is refused, the call fails
    // and main does not save, so the half-made VG is never written.
    s.vgs.push_back({name, "VGUUID-" + name, kExtent});
    return VgJoin(s, name, std::vector<std::string>(a.names.begin() + 1, a.names.end()));
}

int VgExtend(State &s, const Args &a)
{
    if (a.names.size() < 2) {
        return Fail("Please enter volume group name and physical volume(s)", 3);
    }
    const Vg *v = s.FindVg(a.names[0]);
    if (v == nullptr) {
        return Fail("Volume group \"" + a.names[0] + "\" not found");
    }
    return VgJoin(s, v->name, std::vector<std::string>(a.names.begin() + 1, a.names.end()));
}

int VgRemove(State &s, const Args &a)
{
    for (const std::string &n : a.names) {
        const Vg *v = s.FindVg(n);
        if (v == nullptr) {
            return Fail("Volume group \"" + n + "\" not found");
        }
        // Copied, because the entry v points to is erased below while the name is still being
        // compared.
        std::string name = v->name;
        bool hasLvs = std::any_of(s.lvs.begin(), s.lvs.end(), [&](const Lv &l) { return l.vg == name; });
        if (hasLvs && a.flags.count("-f") == 0) {
            return Fail("Volume group \"" + name + "\" still contains logical volumes");
        }
        RemoveLvs(s, name);
        // The PVs outlive their VG: they stay listed as orphans and can join another one.
        for (Pv &p : s.pvs) {
            if (p.vg == name) {
                p.vg.clear();
            }
        }
        s.vgs.erase(std::remove_if(s.vgs.begin(), s.vgs.end(), [&](const Vg &x) { return x.name == name; }),
                    s.vgs.end());
    }
    return 0;
}

int VgChange(State &s, const Args &a)
{
    bool on = a.flags.count("-ay") != 0;
    if (!on && a.flags.count("-an") == 0) {
        return Fail("One of -a, -c, -l, -p, -s, -x or -u required", 3);
    }
    // Unknown names are refused before the loop below touches a node, so a failing call leaves the
    // nodes as they were.
    for (const std::string &n : a.names) {
        if (s.FindVg(n) == nullptr) {
            return Fail("Volume group \"" + n + "\" not found");
        }
    }
    for (const Lv &l : s.lvs) {
        const Vg *v = s.FindVg(l.vg);
        // Without names every VG is meant. The comparison is by entry rather than by text, so
        // "vg1" and "/dev/vg1" choose the same VG.
        bool chosen = a.names.empty() || std::any_of(a.names.begin(), a.names.end(),
                                                     [&](const std::string &n) { return s.FindVg(n) == v; });
        if (chosen) {
            on ? Activate(l) : Deactivate(l);
        }
    }
    return 0;
}

int LvCreate(State &s, const Args &a)
{
    if (a.names.empty() || !a.values.count("-n") || !(a.values.count("-L") || a.values.count("--size"))) {
        return Fail("Please specify a volume group, a name and a size", 3);
    }
    const Vg *v = s.FindVg(a.names[0]);
    if (v == nullptr) {
        return Fail("Volume group \"" + a.names[0] + "\" not found");
    }
    unsigned long long size = SizeValue(a.values.count("-L") ? a.values.at("-L") : a.values.at("--size"));
    // Rounds up to whole extents: with extents of 4 MiB, 5 MiB (5242880) becomes 2 extents,
    // 8388608 bytes, and 8 MiB stays as it is. The check against the free space must use the
    // rounded size.
    size = (size + v->extent - 1) / v->extent * v->extent;
    if (size > s.VgFree(*v)) {
        return Fail("Volume group \"" + v->name + "\" has insufficient free space");
    }
    Lv l{v->name, a.values.at("-n"), "LVUUID-" + v->name + "-" + a.values.at("-n"), size};
    s.lvs.push_back(l);
    Activate(l);
    return 0;
}

int LvExtend(State &s, const Args &a)
{
    if (a.names.size() != 1) {
        return Fail("Please specify a logical volume path", 3);
    }
    Lv *l = s.FindLv(a.names[0]);
    if (l == nullptr) {
        return Fail("Logical volume " + a.names[0] + " not found in volume group");
    }
    // An LV always has its VG here, since lvcreate needs the VG and vgremove takes the LVs along.
    const Vg *v = s.FindVg(l->vg);
    unsigned long long free = s.VgFree(*v);
    unsigned long long size = l->size;
    if (a.values.count("-l") && a.values.at("-l") == "100%VG") {
        // The LV takes all that is free beside the other LVs. In a VG of 10 extents with this LV
        // at 4 and another at 2, 4 are free and the LV grows to 8. In a full VG the size does not
        // change, and the check below refuses the call.
        size += free;
    } else if (a.values.count("--size") || a.values.count("-L")) {
        size = SizeValue(a.values.count("--size") ? a.values.at("--size") : a.values.at("-L"));
        size = (size + v->extent - 1) / v->extent * v->extent;
    } else {
        return Fail("Please specify either size or extents", 3);
    }
    // Must come before the check of the free space: the subtraction there is unsigned and would
    // wrap for a smaller size.
    if (size <= l->size) {
        return Fail("New size given (" + std::to_string(size) + ") not larger than existing size");
    }
    if (size - l->size > free) {
        return Fail("Insufficient free space");
    }
    l->size = size;
    std::printf("  Logical volume %s successfully resized\n", l->name.c_str());
    return 0;
}

int LvRemove(State &s, const Args &a)
{
    for (const std::string &n : a.names) {
        Lv *l = s.FindLv(n);
        if (l == nullptr) {
            return Fail("One or more specified logical volume(s) not found.");
        }
        // A copy, as the erase below moves other LVs into the place l points to while the names
        // are still being compared.
        Lv gone = *l;
        Deactivate(gone);
        s.lvs.erase(std::remove_if(s.lvs.begin(), s.lvs.end(),
                                   [&](const Lv &x) { return x.vg == gone.vg && x.name == gone.name; }),
                    s.lvs.end());
    }
    return 0;
}

// Nothing has to be scanned, since each call reads the state file afresh.
int PvScan(State &, const Args &)
{
    return 0;
}

// Device-mapper targets made by "dmsetup create NAME" (the table on standard input) live as
// "/.standin/dm/NAME" (the live table) beside a node "/dev/mapper/NAME" as large as the table says; "reload"
// keeps a table in "NAME.inactive" that "resume" makes live. "/.standin/dm/fail" lists calls that fail with
// status 1, one a line: "create", "remove", ... for every call of that subcommand, or "create NAME".
constexpr const char kDmState[] = "/.standin/dm";

// Compares whole lines with the subcommand alone and with the subcommand and its first argument as
// typed, so a plan can fail a single device. Without a plan file nothing fails.
bool DmPlannedFailure(const Args &a)
{
    if (a.names.empty()) {
        return false;
    }
    std::ifstream in(std::string(kDmState) + "/fail");
    std::string line;
    while (std::getline(in, line)) {
        if (line == a.names[0] || (a.names.size() > 1 && line == a.names[0] + " " + a.names[1])) {
            return true;
        }
    }
    return false;
}

// The sectors of a "START LENGTH TARGET ..." table of one line; -1 when it is not one.
long long DmTableSectors(const std::string &table)
{
    std::istringstream in(table);
    long long start = -1;
    long long length = -1;
    std::string target;
    std::string rest;
    // "0 2048 linear /dev/md2 0" gives 2048. The start must be 0 and the length positive; the
    // target and its arguments are not checked further.
    if (!(in >> start >> length >> target) || start != 0 || length <= 0 || !std::getline(in, rest)) {
        return -1;
    }
    std::string more;
    if (std::getline(in, more) && !more.empty()) {
        return -1; // a second line
    }
    return length;
}

// Opening for append makes the node when it is missing and keeps its content. The length then
// follows the table: 2048 sectors of 512 bytes make a node of 1048576 bytes.
bool DmWriteNode(const std::string &name, long long sectors)
{
    std::string node = "/dev/mapper/" + name;
    std::ofstream(node, std::ios::app).close();
    return truncate(node.c_str(), static_cast<off_t>(sectors) * 512) == 0;
}

int DmSetupTable(const Args &a)
{
    const std::string &sub = a.names[0];
    const std::string &name = a.names[1];
    std::string live = std::string(kDmState) + "/" + name;
    std::string inactive = live + ".inactive";
    mkdir(kDmState, 0755);
    if (sub == "create" || sub == "reload") {
        std::string table((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        long long sectors = DmTableSectors(table);
        if (sectors < 0) {
            return Fail("Invalid format on line 1 of table on stdin", 1);
        }
        bool exists = access(live.c_str(), F_OK) == 0;
        if (sub == "create" && exists) {
            return Fail("device-mapper: create ioctl on " + name + " failed: Device or resource busy", 1);
        }
        if (sub == "reload" && !exists) {
            return Fail("device-mapper: reload ioctl on " + name + " failed: No such device or address", 1);
        }
        // A reload writes only the inactive table. The live table and the size of the node stay
        // the same until a resume.
        std::ofstream(sub == "create" ? live : inactive) << table;
        return sub == "create" && !DmWriteNode(name, sectors) ? Fail("mknod failed", 1) : 0;
    }
    // From here on it is suspend or resume, which both need a live table. A suspend does nothing
    // more, and a resume without an inactive table succeeds without a change.
    if (access(live.c_str(), F_OK) != 0) {
        return Fail("device-mapper: " + sub + " ioctl on " + name + " failed: No such device or address", 1);
    }
    if (sub == "resume" && access(inactive.c_str(), F_OK) == 0) {
        std::ifstream in(inactive);
        std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(live) << table;
        // Once the table is live the inactive one must go, or the next resume would apply it
        // again.
        unlink(inactive.c_str());
        DmWriteNode(name, DmTableSectors(table));
    }
    return 0;
}

// dmsetup takes a device by its name or by its path under "/dev/mapper".
std::string DmName(const std::string &arg)
{
    return arg.rfind("/dev/mapper/", 0) == 0 ? arg.substr(12) : arg;
}

int DmSetup(State &, const Args &a)
{
    if (DmPlannedFailure(a)) {
        return Fail("device-mapper: " + a.names[0] + " failed as planned", 1);
    }
    if (a.names.size() == 2 &&
        (a.names[0] == "create" || a.names[0] == "reload" || a.names[0] == "suspend" || a.names[0] == "resume")) {
        return DmSetupTable(a);
    }
    if (a.names.size() == 2 && a.names[0] == "remove") {
        // The nodes of active LVs have no table here, so the results of these two calls are
        // ignored; whether the node below could be removed decides the outcome.
        std::string live = std::string(kDmState) + "/" + DmName(a.names[1]);
        unlink(live.c_str());
        unlink((live + ".inactive").c_str());
    }
    if (a.names.size() != 2 || a.names[0] != "remove") {
        return Fail("Command not supported", 1);
    }
    if (unlink(("/dev/mapper/" + DmName(a.names[1])).c_str()) != 0) {
        return Fail("device-mapper: remove ioctl on " + a.names[1] + " failed: No such device or address", 1);
    }
    return 0;
}

// Only a line that equals the tool's name counts, and a missing plan file means no failure.
bool Failing(const std::string &tool, const char *szPlan = "/.standin/lvm/fail")
{
    std::ifstream in(szPlan);
    std::string line;
    while (std::getline(in, line)) {
        if (line == tool) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: lvm_standin TOOL [ARGS...]\n");
        return 2;
    }
    std::string tool = argv[1];
    Args a = Parse(argc - 2, argv + 2);
    // "lvm vgs vg1" becomes the tool vgs with the one name vg1. A bare "lvm" keeps its name and
    // ends as an unknown tool.
    if (tool == "lvm" && !a.names.empty()) {
        tool = a.names[0];
        a.names.erase(a.names.begin());
    }
    // Comes before the state is read, so a call that is planned to fail changes nothing.
    if (Failing(tool)) {
        return Fail(tool + ": failed as planned");
    }
    State s = Load();
    using Tool = int (*)(State &, const Args &);
    // Listings leave the state as it is; changes write it back when they succeed.
    static const std::map<std::string, std::pair<Tool, bool>> tools{
        {"vgs", {Vgs, false}},          {"pvs", {Pvs, false}},          {"lvs", {Lvs, false}},
        {"pvscan", {PvScan, false}},    {"dmsetup", {DmSetup, false}},  {"pvcreate", {PvCreate, true}},
        {"pvremove", {PvRemove, true}}, {"vgcreate", {VgCreate, true}}, {"vgextend", {VgExtend, true}},
        {"vgremove", {VgRemove, true}}, {"vgchange", {VgChange, true}}, {"lvcreate", {LvCreate, true}},
        {"lvextend", {LvExtend, true}}, {"lvremove", {LvRemove, true}},
    };
    auto it = tools.find(tool);
    if (it == tools.end()) {
        return Fail("unknown tool " + tool, 2);
    }
    int rc = it->second.first(s, a);
    // dmsetup is run as a listing too: it keeps its tables in files of its own and leaves the
    // state alone.
    if (!it->second.second) {
        return rc;
    }
    // A failed tool may have changed part of s already; leaving out the Save drops those changes.
    // For a planned failure after the change the order is the point: the state is written first,
    // so the caller sees status 5 although the next listing shows the change.
    if (rc == 0) {
        Save(s);
        if (Failing(tool, "/.standin/lvm/fail-after")) {
            return Fail(tool + ": failed after its change as planned");
        }
    }
    return rc;
}
