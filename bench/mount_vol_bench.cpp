// The listing of every mounted volume (ZUVOMountVolAllEnum with all four kinds) on a full appliance: eight
// internal volumes on arrays of their own, four USB disks of three partitions each and two eSATA disks, all
// real tmpfs mounts; beside its fair floor, the least work for the same answers: the space map parsed once
// and every attribute of the arrays read once (the spaces the internal volumes stand on), the mount table
// read once and one statfs of each volume it lists, the first sector and the size of every external disk
// read once and every table the per-disk records come from read once. The old floor (the mount table and
// the statfs alone) is printed beside it as "mounts_floor".
// It needs the sandbox appliance's mounts and fixed paths, so tools/bench.sh starts it there in a sandbox of
// its own; elsewhere it is skipped.
#include <benchmark/benchmark.h>
#include <cstdio>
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

constexpr int kInternal = 8;
constexpr int kUsbDisks = 4;
constexpr int kUsbParts = 3;
constexpr int kSataDisks = 2;

void LayOut()
{
    using namespace zuvo::test;
    std::vector<InternalVolume> volumes;
    for (int n = 1; n <= kInternal; ++n) {
        volumes.push_back({n});
    }
    AddInternalVolumes(volumes, 16 * kExtMiB);
    for (int d = 0; d < kUsbDisks; ++d) {
        std::string disk = std::string("sd") + static_cast<char>('q' + d);
        std::string n = std::to_string(d + 1);
        AddUsbDisk(disk, d + 1, 256 * kExtMiB);
        for (int p = 1; p <= kUsbParts; ++p) {
            MountExtVolume(disk + std::to_string(p), "/volumeUSB" + n + "/usbshare" + n + "-" + std::to_string(p),
                           8 * kExtMiB);
        }
    }
    for (int d = 0; d < kSataDisks; ++d) {
        std::string disk = std::string("sd") + static_cast<char>('e' + d);
        std::string n = std::to_string(d + 1);
        AddSataDisk(disk, d + 1, 256 * kExtMiB);
        MountExtVolume(disk + "1", "/volumeSATA" + n + "/satashare" + n + "-1", 8 * kExtMiB);
    }
    SetDiskApplying("sdz", "init");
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
    for (int n = 1; n <= kInternal; ++n) {
        zuvo::bench::ReadEveryFile("/sys/block/md" + std::to_string(n + 1) + "/md", buf);
    }
    for (const char *table : kTables) {
        zuvo::bench::ReadEveryFile(table, buf);
    }
    std::vector<std::string> disks;
    for (int d = 0; d < kUsbDisks; ++d) {
        disks.push_back(std::string("/dev/sd") + static_cast<char>('q' + d));
    }
    for (int d = 0; d < kSataDisks; ++d) {
        disks.push_back(std::string("/dev/sd") + static_cast<char>('e' + d));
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
    static bool laidOut = false;
    if (!laidOut) {
        LayOut();
        laidOut = true;
    }
    if (Ours() != kInternal + kUsbDisks * kUsbParts + kSataDisks) {
        state.SkipWithError("the appliance does not list every volume");
        return;
    }
    zuvo::bench::RunBesideFloor(state, Ours, Floor, "mounts_floor", MountsFloor);
}

} // namespace

BENCHMARK(BM_MountVolAllEnum)->UseManualTime()->Unit(benchmark::kMicrosecond);
