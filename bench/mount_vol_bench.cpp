// The listing of every mounted volume (ZUVOMountVolAllEnum with all four kinds) on a full appliance: eight
// internal volumes on arrays of their own, four USB disks of three partitions each and two eSATA disks, all
// real tmpfs mounts, and the same at ten times the size (argument 10: 200 volumes). Beside its fair floor,
// the least work for the same answers: the space map parsed once and every attribute of the arrays read
// once (the spaces the internal volumes stand on), the mount table read once and one statfs of each volume
// it lists, the first sector and the size of every external disk read once and every table the per-disk
// records come from read once. The old floor (the mount table and the statfs alone) is printed beside it as
// "mounts_floor". It needs the sandbox appliance's mounts and fixed paths, so tools/bench.sh starts it there
// in a sandbox of its own; elsewhere it is skipped.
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

#include "bench/floor_ratio.h"
#include "tests/support/extdisk_fixture.h"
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

int Floor()
{
    xmlDoc *doc = xmlReadFile("/tmp/space/space_mapping.xml", nullptr, 0);
    benchmark::DoNotOptimize(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
    std::vector<char> buf(4096);
    for (int n = 1; n <= gSize.internal; ++n) {
        zuvo::bench::ReadEveryFile("/sys/block/md" + std::to_string(n + 1) + "/md", buf);
    }
    for (const char *table : kTables) {
        zuvo::bench::ReadEveryFile(table, buf);
    }
    std::vector<std::string> disks;
    for (int d = 0; d < gSize.usbDisks; ++d) {
        disks.push_back("/dev/" + UsbDisk(d));
    }
    for (int d = 0; d < gSize.sataDisks; ++d) {
        disks.push_back("/dev/" + SataDisk(d));
    }
    for (const std::string &disk : disks) {
        int fd = open(disk.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            benchmark::DoNotOptimize(pread(fd, buf.data(), 512, 0));
            benchmark::DoNotOptimize(lseek(fd, 0, SEEK_END));
            close(fd);
        }
    }
    return MountsFloor();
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
    zuvo::bench::RunBesideFloor(state, Ours, Floor, "mounts_floor", MountsFloor);
    state.counters["volumes"] = size.volumes();
}

} // namespace

BENCHMARK(BM_MountVolAllEnum)->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMicrosecond);
