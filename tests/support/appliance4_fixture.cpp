/*
 * Builds a make-believe storage appliance inside the sandbox: disks with partitions, md arrays, an
 * LVM pool, a space mapping and super blocks. Each partition is a one-line text file that the
 * shell script installed at /sbin/sfdisk and SfdiskPartitionGet both read, so the tool and the C++
 * side agree on the table. BuildAppliance4 goes from tools to disks, partitions, arrays and pool,
 * then writes the records that quote the pool's uuid. CountChanges comes last and patches the tool
 * scripts; after that, FailNthChange and FailChangesFrom steer failures through small files the
 * scripts read at each call.
 */
#include "tests/support/appliance4_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <sys/mount.h>

#include "tests/support/lvm_fixture.h"
#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "zuvostorage/space_block.h"

namespace zuvo::test {

namespace {

// One file per partition, named disk.number, such as sda.5. The sfdisk script spells this path out
// itself, so the two must change together.
constexpr const char kTable[] = "/.sandbox/sfdisk";
constexpr const char kNth[] = "/.sandbox/nth";
// What the sandbox's /proc/partitions shows once an appliance is built (its own names the host's disks): the
// stand-in disks and their partitions, as the partitions tool leaves them.
constexpr const char kProcPartitions[] = "/.sandbox/proc_partitions";

// Lists the stand-in disks and partitions at kProcPartitions, seen at /proc/partitions from the first call on.
void ProcPartitionsFollow()
{
    // One bind mount is enough: the script rewrites the listing with a plain redirection, which
    // keeps the same inode, so later content shows through the existing mount.
    static bool bound = false;
    if (std::system("/sbin/sfdisk --proc-partitions") != 0) {
        throw std::runtime_error("the partitions tool cannot list the disks");
    }
    if (!bound && mount(kProcPartitions, "/proc/partitions", nullptr, MS_BIND, nullptr) != 0) {
        throw std::runtime_error("bind over /proc/partitions");
    }
    bound = true;
}

// The size of a layer over u free sectors, written from the layer rule: whole cylinders of 16065 sectors,
// then 32-sector alignment, less the 16096-sector table reserve.
uint64_t Layer(uint64_t u)
{
    // For u = 100000: 3610 sectors over six cylinders are dropped, leaving 96390; alignment gives
    // 96384 and the reserve 80288. Below two cylinders (32130) the unsigned subtraction would
    // wrap, so u must be at least that.
    return (u - u % 16065) / 32 * 32 - 16096;
}

// start and size are in sectors; only the AddPartition call takes bytes.
void Partition(const std::string &disk, int num, uint64_t start, uint64_t size, unsigned type)
{
    AddPartition(disk, num, size * kSector);
    SetSfdiskPartition(disk, num, start, size, type);
}

// Partitions 1 and 2, the system area before the data partitions.
void SystemPartitions(const std::string &disk)
{
    // 256 + 4980480 = 4980736, so partition 2 starts exactly where partition 1 ends. Change one
    // and the other must follow.
    Partition(disk, 1, 256, 4980480, 0xfd);
    Partition(disk, 2, 4980736, 4194304, 0xfd);
}

// The values go into the attributes unescaped, so they must hold no quotes or other XML special
// characters.
std::string RaidXml(const std::string &path, const std::string &level, const std::string &uuid)
{
    return "<raid path=\"" + path + "\" uuid=\"" + uuid + "\" level=\"" + level + "\" version=\"1.2\"></raid>";
}

// Reads the uuid back from the LVM tools, so the pool must exist first. A line "vg1|abc" yields
// "abc": the text after the bar up to the next blank or line end.
std::string VgUuid()
{
    std::string out = LvmListing({"vgs", "--noheading", "-o", "vg_name,vg_uuid", "--separator", "|"});
    size_t a = out.find("vg1|");
    if (a == std::string::npos) {
        throw std::runtime_error("no vg1 in the LVM listing");
    }
    a += 4;
    return out.substr(a, out.find_first_of(" \n", a) - a);
}

// Writes one super block for each of the two spaces onto that space's own disks. It must agree
// with the space mapping, which carries the same uuid, paths and PV count.
void Blocks(const std::string &vgUuid)
{
    struct Free {
        void operator()(ZUVO_BLOCK *p) const { ZUVOSpaceBlockFree(p); }
    };
    auto write = [](SPACE_BLOCK_INIT_REQ &req, const std::vector<std::string> &raids,
                    const std::vector<std::string> &disks) {
        std::unique_ptr<ZUVO_BLOCK, Free> block(ZUVOSpaceBlockAlloc());
        // The push calls take the address of the list pointer and may change it, so r and d go
        // into the request only after both are filled.
        ZUVLSZLIST *r = ZUVLCSzListAlloc(128);
        ZUVLSZLIST *d = ZUVLCSzListAlloc(128);
        for (const std::string &s : raids) {
            ZUVLCSzListPush(&r, s.c_str());
        }
        for (const std::string &s : disks) {
            ZUVLCSzListPush(&d, s.c_str());
        }
        req.type = ZUVO_SPACE_BLOCK_INIT_FROM_VALUES;
        req.pRAIDPaths = r;
        req.pDisks = d;
        int rc = ZUVOSpaceBlockInit(&req, block.get());
        // The disks are written only if the block was built; otherwise the first error code is
        // kept.
        rc = rc == 0 ? ZUVOSpaceDiskBlockSet(d, block.get()) : rc;
        // The lists have no owner object, so they are freed before the throw. The request still
        // holds their old addresses afterwards and must not be read through them.
        ZUVLCSzListFree(r);
        ZUVLCSzListFree(d);
        if (rc != 0) {
            throw std::runtime_error("super blocks of the fixture");
        }
    };
    SPACE_BLOCK_INIT_REQ pool{};
    pool.spaceType = 4;
    std::snprintf(pool.szReference, sizeof pool.szReference, "@storage_pool");
    pool.cacheMode = ZUVO_SPACE_BLOCK_NO_CACHE;
    pool.hasLVM = 1;
    std::snprintf(pool.szVGPath, sizeof pool.szVGPath, "/dev/vg1");
    std::snprintf(pool.szVGUUID, sizeof pool.szVGUUID, "%s", vgUuid.c_str());
    pool.designedPVCount = 2;
    write(pool, {"/dev/md2", "/dev/md3"}, {"/dev/sda", "/dev/sdb", "/dev/sdc"});
    SPACE_BLOCK_INIT_REQ volume{};
    // hasLVM and the VG fields stay zero from the initialiser, since this space sits directly on
    // md4.
    volume.spaceType = 1;
    std::snprintf(volume.szReference, sizeof volume.szReference, "/volume2");
    volume.cacheMode = ZUVO_SPACE_BLOCK_NO_CACHE;
    write(volume, {"/dev/md4"}, {"/dev/sdd", "/dev/sdea"});
}

}  // namespace

// Installs the script that plays sfdisk. The device is its last argument. Creating partition N
// starts it at -o if given, at the gap for N = 1, and otherwise at the previous partition's start
// + size + gap: after 256 + 4980480 with no gap, partition 2 starts at 4980736. Size -1 takes the
// rest of the disk, a missing or zero size does nothing, and running past the disk's end exits 1.
// --fast-delete takes a range lo:hi, one number, or -1 for 1 to 128. Create and delete refresh the
// partition listing.
void InstallSfdiskTable()
{
    MakeDirs(kTable);
    // Not recorded: the space tasks list partitions dozens of times, and a recorded call costs a program start.
    WriteFile(
        "/sbin/sfdisk",
        "#!/bin/sh\n"
        "# partition tables under /.sandbox/sfdisk; /proc/partitions follows the stand-in disks\n"
        "t=/.sandbox/sfdisk\n"
        "parts() { { printf 'major minor  #blocks  name\\n\\n'; for d in /sys/block/sd*; do [ -d \"$d\" ] || continue\n"
        "  printf '   8        0 %10s %s\\n' $(( $(cat \"$d/size\") / 2 )) \"${d##*/}\"\n"
        "  for p in \"$d/${d##*/}\"*; do [ -f \"$p/size\" ] || continue\n"
        "    printf '   8        1 %10s %s\\n' $(( $(cat \"$p/size\") / 2 )) \"${p##*/}\"; done; done; } > " +
            std::string(kProcPartitions) + "; }\n"
        "[ \"$1\" = --proc-partitions ] && { parts; exit 0; }\n"
        "for a; do dev=\"$a\"; done\n"
        "name=$(basename \"$dev\")\n"
        "case \"$1\" in\n"
        "-l) f=\"$t/$(basename \"$4\").${3#-N}\"; [ -f \"$f\" ] && cat \"$f\"; exit 0;;\n"
        "-M1) printf '\\125\\252' | dd of=\"$dev\" bs=1 seek=510 conv=notrunc 2>/dev/null; exit 0;;\n"
        "--fast-delete)\n"
        "  if [ \"$2\" = -1 ]; then lo=1; hi=128; else lo=${2%%:*}; hi=${2##*:}; fi\n"
        "  for f in \"$t/$name\".*; do [ -f \"$f\" ] || continue; n=${f##*.}\n"
        "    [ \"$n\" -ge \"$lo\" ] && [ \"$n\" -le \"$hi\" ] || continue\n"
        "    rm -f \"$f\" \"/dev/$name$n\"; rm -rf \"/sys/block/$name/$name$n\"; done\n"
        "  parts; exit 0;;\n"
        "esac\n"
        "num=; gap=0; off=; size=; type=83\n"
        "for a; do case \"$a\" in -N*) num=${a#-N};; -j*) gap=${a#-j};; -o*) off=${a#-o};; -z*) size=${a#-z};;"
        " -t*) type=${a#-t};; esac; done\n"
        "[ -n \"$num\" ] && [ -n \"$size\" ] && [ \"$size\" != 0 ] || exit 0\n"
        "total=$(( $(stat -c %s \"$dev\") / 512 ))\n"
        "if [ -n \"$off\" ]; then start=$off\n"
        "elif [ \"$num\" -eq 1 ]; then start=$gap\n"
        "else p=\"$t/$name.$((num-1))\"; [ -f \"$p\" ] || exit 1\n"
        "  set -- $(cat \"$p\"); start=$(( $2 + $4 + gap )); fi\n"
        "[ \"$size\" = -1 ] && size=$(( total - start ))\n"
        "[ $(( start + size )) -le $total ] || exit 1\n"
        "printf '%s   %s  %s  %s  %s  Linux\\n' \"/dev/$name$num\" $start $((start+size-1)) $size $type"
        " > \"$t/$name.$num\"\n"
        "truncate -s $((size*512)) \"/dev/$name$num\"\n"
        "mkdir -p \"/sys/block/$name/$name$num\" && echo $size > \"/sys/block/$name/$name$num/size\"\n"
        "parts; exit 0\n",
        0755);
}

// Returns false and leaves span untouched when the partition has no file. From "/dev/sda2 4980736
// 9175039 4194304 ..." it takes 4980736 as start and 4194304 as size.
bool SfdiskPartitionGet(const std::string &disk, int num, PartitionSpan &span)
{
    std::string f = std::string(kTable) + "/" + disk + "." + std::to_string(num);
    if (!Exists(f)) {
        return false;
    }
    std::istringstream in(ReadFile(f));
    std::string dev;
    // Read just to step over the last-sector column between start and size.
    uint64_t end = 0;
    in >> dev >> span.start >> end >> span.size;
    return true;
}

// Inserts a counting check into each installed tool script. Call it once per installation: a
// second pass would insert the check again and count each change twice.
void CountChanges(const std::vector<std::string> &toolPaths)
{
    MakeDirs(kNth);
    WriteFile(std::string(kNth) + "/count", "0\n");
    // The count is raised before it is compared, so it is at least 1 and a target of 0 never
    // matches.
    WriteFile(std::string(kNth) + "/at", "0\n");
    WriteFile(std::string(kNth) + "/status", "1\n");
    // Calls whose first argument is a listing or examining option pass uncounted. A chosen failure
    // exits here, before the tool's own code, so the failed call changes nothing but is still
    // counted. from_tool is tested first, so the file "from" need not exist until a tool is named.
    const std::string check =
        "case \"$1\" in -l|-E|--examine|-D|--detail) ;; *)\n"
        "  c=$(( $(cat /.sandbox/nth/count) + 1 )); echo $c > /.sandbox/nth/count\n"
        "  [ \"$c\" = \"$(cat /.sandbox/nth/at)\" ] && exit \"$(cat /.sandbox/nth/status)\"\n"
        "  [ -s /.sandbox/nth/from_tool ] && [ \"${0##*/}\" = \"$(cat /.sandbox/nth/from_tool)\" ] &&\n"
        "    [ \"$c\" -ge \"$(cat /.sandbox/nth/from)\" ] && exit \"$(cat /.sandbox/nth/status)\";;\n"
        "esac\n";
    for (const std::string &path : toolPaths) {
        std::string script = ReadFile(path);
        // The check goes after the second line, so the interpreter line stays first. With no
        // newline at all, npos + 1 wraps to 0 and the second search fails too, which leads to the
        // throw.
        size_t second = script.find('\n', script.find('\n') + 1);
        if (second == std::string::npos) {
            throw std::runtime_error("not a stand-in script: " + path);
        }
        WriteFile(path, script.substr(0, second + 1) + check + script.substr(second + 1), 0755);
    }
}

// Restarts the count and makes just the n-th change from here exit with status: for n = 3, changes
// 1 and 2 run, 3 fails, 4 runs again. n = 0 switches failures off. A status of 0 makes the tool
// skip its work yet report success.
void FailNthChange(int n, int status)
{
    WriteFile(std::string(kNth) + "/from_tool", "");
    WriteFile(std::string(kNth) + "/count", "0\n");
    WriteFile(std::string(kNth) + "/at", std::to_string(n) + "\n");
    WriteFile(std::string(kNth) + "/status", std::to_string(status) + "\n");
}

// n counts the changes of all patched tools, but only the named one fails, given by base name such
// as "mdadm". With n = 2, a pvcreate as change 2 runs, while an mdadm as change 3 and later ones
// fail.
void FailChangesFrom(int n, const std::string &tool, int status)
{
    // Must come first, because it clears from_tool; it also resets the count and disarms the
    // single failure.
    FailNthChange(0, status);
    WriteFile(std::string(kNth) + "/from", std::to_string(n) + "\n");
    WriteFile(std::string(kNth) + "/from_tool", tool);
}

// Counts since the last reset, including calls that were made to fail. Needs CountChanges to have
// run.
int ChangesCounted()
{
    return std::stoi(ReadFile(std::string(kNth) + "/count"));
}

std::vector<std::string> SpaceTools()
{
    return {"/sbin/sfdisk", "/sbin/mdadm", "/sbin/pvcreate", "/sbin/vgextend", "/sbin/vgchange", "/sbin/lvextend"};
}

// For tests that rely on the partition being there: a missing one throws instead of returning an
// empty span.
PartitionSpan Appliance4Partition(const std::string &disk, int num)
{
    PartitionSpan span;
    if (!SfdiskPartitionGet(disk, num, span)) {
        throw std::runtime_error("no partition " + disk + std::to_string(num));
    }
    return span;
}

void BuildAppliance4()
{
    SetPortMaps(0x30000, 0x30, 0xf);
    AddScsiHost(3, {{"zuvo_device_list", "/dev/sdea,/dev/sdeb"}});
    AddScsiHost(4, {{"zuvo_device_list", "/dev/sdfa,/dev/sdfb,/dev/sdfc"}});
    SetRaidSupport(true);
    SetDefaultsKey("maxdisks", "4");
    // The scripts must be in place before the steps below that run them and before CountChanges
    // edits them.
    InstallSfdiskTable();
    InstallMdadm();
    InstallLvmTools();
    const std::vector<std::pair<std::string, uint64_t>> disks = {
        {"sda", kDisk16G}, {"sdb", kDisk24G}, {"sdc", kDisk24G},  {"sdd", kDisk16G}, {"sdea", kDisk16G},
        {"sdeb", kDisk16G}, {"sdfa", kDisk32G}, {"sdfb", kDisk32G}, {"sdfc", kDisk4G}};
    // Sizes are listed in sectors and handed over in bytes. sdeb, sdfa, sdfb and sdfc get no
    // partitions below and stay blank.
    for (const auto &[name, sectors] : disks) {
        AddDisk(name, sectors * kSector);
    }
    std::vector<md::Member> root, swap;
    for (std::string d : {"sda", "sdb", "sdc", "sdd"}) {
        SystemPartitions(d);
        // The slot number is the vector's size before the push, so sda gets 0 and sdd gets 3.
        root.push_back({d + "1", "in_sync", std::to_string(root.size())});
        swap.push_back({d + "2", "in_sync", std::to_string(swap.size())});
    }
    // sdea has the system partitions but is not a member of md0 or md1.
    SystemPartitions("sdea");
    // Halving 512-byte sectors gives KiB: 4980480 becomes 2490240.
    AddRaid(MdArray(0, "raid1", 4, root, 4980480 / 2));
    AddRaid(MdArray(1, "raid1", 4, swap, 4194304 / 2));
    // The pool's two layers: partition 5 over the free space of the smallest disk, partition 6 over what the
    // two larger ones have left.
    uint64_t free16 = kDisk16G - kSystemArea;
    uint64_t l5 = Layer(free16), l6 = Layer(kDisk24G - kSystemArea - free16);
    // Each layer starts after the 16096 sectors that Layer took off its size. Partition 5
    // therefore ends at kSystemArea plus the rounded free space, which cannot pass the end of the
    // smallest disk.
    uint64_t s5 = kSystemArea + 16096, s6 = s5 + l5 + 16096;
    for (std::string d : {"sda", "sdb", "sdc"}) {
        // Partition 3 spans the whole area after the system partitions, and 5 and 6 lie inside it,
        // so the overlap is intended.
        Partition(d, 3, kSystemArea, (d == "sda" ? kDisk16G : kDisk24G) - kSystemArea, 0xf);
        Partition(d, 5, s5, l5, 0xfd);
    }
    for (std::string d : {"sdb", "sdc"}) {
        Partition(d, 6, s6, l6, 0xfd);
    }
    for (std::string d : {"sdd", "sdea"}) {
        Partition(d, 3, kSystemArea, kDisk16G - kSystemArea, 0xfd);
    }
    // The size passed is one member's, not the array's; the pool and the mapping take the total
    // from sizeBytes.
    md::Array md2 = MdArray(2, "raid5", 3, {{"sda5", "in_sync", "0"}, {"sdb5", "in_sync", "1"}, {"sdc5", "in_sync", "2"}},
                            l5 / 2);
    md::Array md3 = MdArray(3, "raid1", 2, {{"sdb6", "in_sync", "0"}, {"sdc6", "in_sync", "1"}}, l6 / 2);
    md::Array md4 =
        MdArray(4, "raid1", 2, {{"sdd3", "in_sync", "0"}, {"sdea3", "in_sync", "1"}}, (kDisk16G - kSystemArea) / 2);
    for (const md::Array &a : {md2, md3, md4}) {
        AddRaid(a);
        WriteFile(md::Dir(a.num) + "/auto_remap", "0\n");
    }
    AddPool("vg1", {{"/dev/md2", md2.sizeBytes}, {"/dev/md3", md3.sizeBytes}},
            {{"volume_1", 1ULL << 30}, {"iscsi_0", 1ULL << 29}, {"zuvo_vg_reserved_area", 12ULL << 20}});
    // Available only once AddPool has run; the mapping and the super blocks must both carry this
    // value.
    std::string uuid = VgUuid();
    WriteFile("/tmp/space/space_mapping.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n"
              "<space path=\"/dev/vg1\" reference=\"@storage_pool\" ><device><lvm path=\"/dev/vg1\" uuid=\"" +
                  uuid +
                  "\" designed_pv_counts=\"2\" status=\"normal\" total_size=\"" +
                  std::to_string(md2.sizeBytes + md3.sizeBytes) +
                  "\" free_size=\"0\" pe_size=\"4194304\"><raids>" + RaidXml("/dev/md2", "raid5", md2.uuid) +
                  RaidXml("/dev/md3", "raid1", md3.uuid) +
                  "</raids></lvm></device><reference><volumes><volume path=\"/volume1\" "
                  "dev_path=\"/dev/vg1/volume_1\"></volume></volumes><iscsitrgs><iscsitrg "
                  "path=\"iqn.2026-01.com.zuvo:t0\" dev_path=\"/dev/vg1/iscsi_0\"></iscsitrg></iscsitrgs>"
                  "</reference></space>\n"
                  "<space path=\"/dev/md4\" reference=\"/volume2\" ><device>" +
                  RaidXml("/dev/md4", "raid1", md4.uuid) +
                  "</device><reference><volume path=\"/volume2\" dev_path=\"/dev/md4\"></volume></reference>"
                  "</space>\n</spaces>\n");
    Blocks(uuid);
    // Runs before CountChanges, so this sfdisk call is not counted and tests start from zero.
    ProcPartitionsFollow();
    CountChanges(SpaceTools());
}

}  // namespace zuvo::test
