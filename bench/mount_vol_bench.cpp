// The listing of every mounted volume (ZUVOMountVolAllEnum with all four kinds) on a full appliance: eight
// internal volumes on arrays of their own, four USB disks of three partitions each and two eSATA disks, all
// real tmpfs mounts, and the same at ten times the size (argument 10: 200 volumes). Beside its fair floor,
// the least work for the same answers under the same interface: the space map parsed once; each array the
// internal volumes stand on asked once for its record (bench/md_floor.h); the mount table read once and one
// statfs of each volume it lists; every external disk opened once for its first sector and its size; every
// table the per-disk records come from read once; and the share cache looked at once under the smb lock,
// its records walked for the eSATA shares, as the whole-disk record of an eSATA disk names the share on it.
// Two other floors are printed beside it: "sysfs_floor", where the arrays' attribute files are read once in
// place of the requests (the kernel's answers as files), without the share cache; and "mounts_floor", the
// mount table and the statfs alone. It needs the sandbox appliance's mounts and fixed paths, so
// tools/bench.sh starts it there in a sandbox of its own; elsewhere it is skipped.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <libxml/parser.h>
#include <mntent.h>
#include <string>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

#include "bench/cache_floor.h"
#include "bench/floor_ratio.h"
#include "bench/md_floor.h"
#include "platform/blockdev.h"
#include "shares/share/share_internal.h"
#include "tests/support/extdisk_fixture.h"
#include "zuvoshares/sharedb.h"
#include "zuvostorage/mount_vol.h"

namespace {

// An appliance of scale 1 (22 volumes) or 10 (200): internal volumes, USB disks of some partitions each
// (the USB ports take ten disks, sdq to sdz), eSATA disks (two ports) of some partitions each.
struct Size {
    int internal, usbDisks, usbParts, sataDisks, sataParts;
    int volumes() const { return internal + usbDisks * usbParts + sataDisks * sataParts; }
};
constexpr Size kSizes[] = {{8, 4, 3, 2, 1}, {80, 10, 11, 2, 5}};

Size gSize = kSizes[0];

std::string UsbDisk(int d)
{
    return std::string("sd") + static_cast<char>('q' + d);
}

std::string SataDisk(int d)
{
    return std::string("sd") + static_cast<char>('e' + d);
}

// Lays out what the size has beyond the appliance laid out before (the larger size holds the smaller).
void LayOut(const Size &size, const Size *before)
{
    using namespace zuvo::test;
    std::vector<InternalVolume> volumes;
    for (int n = 1; n <= size.internal; ++n) {
        volumes.push_back({n, before == nullptr || n > before->internal});
    }
    AddInternalVolumes(volumes, 16 * kExtMiB);
    std::string conf = "[global]\n\tsecurity=user\n\tworkgroup=WORKGROUP\n\n";
    auto lay = [&](const std::string &disk, int number, int parts, int partsBefore, const char *kind,
                   const char *share) {
        std::string n = std::to_string(number);
        for (int p = 1; p <= parts; ++p) {
            std::string name = share + n + "-" + std::to_string(p);
            std::string path = std::string("/volume") + kind + n + "/" + name;
            if (p > partsBefore) {
                MountExtVolume(disk + std::to_string(p), path, 8 * kExtMiB);
            }
            // The shares' configuration of an appliance: the share of every external volume.
            conf += "[" + name + "]\n\tpath=" + path + "\n";
        }
    };
    for (int d = 0; d < size.usbDisks; ++d) {
        bool had = before != nullptr && d < before->usbDisks;
        if (!had) {
            AddUsbDisk(UsbDisk(d), d + 1, 256 * kExtMiB);
        }
        lay(UsbDisk(d), d + 1, size.usbParts, had ? before->usbParts : 0, "USB", "usbshare");
    }
    for (int d = 0; d < size.sataDisks; ++d) {
        bool had = before != nullptr && d < before->sataDisks;
        if (!had) {
            AddSataDisk(SataDisk(d), d + 1, 256 * kExtMiB);
        }
        lay(SataDisk(d), d + 1, size.sataParts, had ? before->sataParts : 0, "SATA", "satashare");
    }
    SetDiskApplying("sdz", "init");
    FILE *fp = std::fopen("/usr/zuvo/etc/smb.conf", "w");
    if (fp == nullptr || std::fputs(conf.c_str(), fp) < 0 || std::fclose(fp) != 0) {
        std::abort();
    }
}

int Ours()
{
    ZUVOVOLINFOLIST *list = ZUVOMountVolAllEnum(0, 15);
    int n = 0;
    for (const ZUVOVOLINFOLIST *p = list; p != nullptr; p = p->pNext) {
        ++n;
    }
    ZUVOVolInfoListFree(list);
    return n;
}

// The mount table read once, and the size of every volume it lists.
int MountsFloor()
{
    FILE *fp = setmntent("/proc/mounts", "r");
    if (fp == nullptr) {
        return -1;
    }
    int n = 0;
    while (const struct mntent *m = getmntent(fp)) {
        if (std::string(m->mnt_dir).compare(0, 7, "/volume") != 0) {
            continue;
        }
        struct statfs st;
        if (statfs(m->mnt_dir, &st) == 0) {
            benchmark::DoNotOptimize(st.f_bavail);
            ++n;
        }
    }
    endmntent(fp);
    return n;
}

// The tables the per-disk records are made from: the disk lists, GUID tables, number maps, the kernel's USB
// device list, the card readers, the busy table and the share map's cache.
constexpr const char *kTables[] = {
    "/tmp/usbtab",          "/tmp/satatab",           "/tmp/usbguidtab",
    "/tmp/esataguidtab",    "/usr/zuvo/etc/usbno_guid.map", "/usr/zuvo/etc/esatano_guid.map",
    "/proc/bus/usb/devices", "/usr/zuvo/etc.defaults/usb.map", "/tmp/cardreader",
    "/tmp/usbdiskapplying", "/etc/zuvoinfo.conf",
};

std::vector<std::string> ExternalDisks()
{
    std::vector<std::string> disks;
    for (int d = 0; d < gSize.usbDisks; ++d) {
        disks.push_back("/dev/" + UsbDisk(d));
    }
    for (int d = 0; d < gSize.sataDisks; ++d) {
        disks.push_back("/dev/" + SataDisk(d));
    }
    return disks;
}

// The eSATA shares of the share cache, read under the smb lock from a cache found current; false when the
// lock or the cache could not be had.
bool SataSharesRead()
{
    using namespace zuvo::shares::share;
    zuvo::bench::SharedLockFile lock("/tmp/lock/lock_smb");
    if (!lock.held()) {
        return false;
    }
    DB *db = zuvo::bench::OpenCurrentCacheFile(ZUVO_SHAREDB_PATH, ZUVO_SMB_CONF_PATH);
    if (db == nullptr) {
        return false;
    }
    std::string value;
    DBT key{};
    DBT data{};
    for (int rc = db->seq(db, &key, &data, R_FIRST); rc == 0; rc = db->seq(db, &key, &data, R_NEXT)) {
        if (key.size == 0 || static_cast<const char *>(key.data)[0] == '#' || data.size < kPackedStrings + 1) {
            continue;
        }
        value.resize(data.size);
        size_t cb = data.size;
        if (ZUVLIBdbDbtEncode(&data, value.data(), &cb) == 0) {
            benchmark::DoNotOptimize(
                std::strncmp(value.data() + 4 + GetWord(value.data(), kOffPath), "/volumeSATA", 11));
        }
    }
    db->close(db);
    return true;
}

// The parts both fair floors share: the space map, the tables, the disks, the mount table and the statfs.
int CommonFloor(std::vector<char> &buf)
{
    xmlDoc *doc = xmlReadFile("/tmp/space/space_mapping.xml", nullptr, 0);
    benchmark::DoNotOptimize(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
    for (const char *table : kTables) {
        zuvo::bench::ReadEveryFile(table, buf);
    }
    for (const std::string &disk : ExternalDisks()) {
        int fd = zuvo::platform::OpenBlockDevice(disk.c_str(), O_RDONLY);
        if (fd >= 0) {
            uint64_t bytes = 0;
            benchmark::DoNotOptimize(pread(fd, buf.data(), 512, 0));
            benchmark::DoNotOptimize(zuvo::platform::BlockDeviceSize(fd, &bytes));
            close(fd);
        }
    }
    return MountsFloor();
}

int Floor()
{
    std::vector<char> buf(4096);
    for (int n = 1; n <= gSize.internal; ++n) {
        if (!zuvo::bench::AskArray(n + 1, buf)) {
            return -1;
        }
    }
    if (!SataSharesRead()) {
        return -1;
    }
    return CommonFloor(buf);
}

int SysfsFloor()
{
    std::vector<char> buf(4096);
    for (int n = 1; n <= gSize.internal; ++n) {
        zuvo::bench::ReadEveryFile("/sys/block/md" + std::to_string(n + 1) + "/md", buf);
    }
    return CommonFloor(buf);
}

void BM_MountVolAllEnum(benchmark::State &state)
{
    if (zuvo::bench::SkippedOutsideAppliance(state)) {
        return;
    }
    // Laid out once per size, the smaller first: the benchmark runs its arguments in order.
    static const Size *laidOut = nullptr;
    const Size &size = kSizes[state.range(0) == 10 ? 1 : 0];
    if (laidOut != &size) {
        if (laidOut != nullptr && laidOut->volumes() > size.volumes()) {
            state.SkipWithError("the smaller appliance runs first");
            return;
        }
        LayOut(size, laidOut);
        laidOut = &size;
        gSize = size;
    }
    if (Ours() != size.volumes()) {
        state.SkipWithError("the appliance does not list every volume");
        return;
    }
    zuvo::bench::RunBesideFloors(state, Ours, Floor, zuvo::bench::OtherFloor{"sysfs_floor", SysfsFloor},
                                 zuvo::bench::OtherFloor{"mounts_floor", MountsFloor});
    state.counters["volumes"] = size.volumes();
}

} // namespace

BENCHMARK(BM_MountVolAllEnum)->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMicrosecond);
