/*
 * Builds external disks and internal volumes out of device files, tmpfs mounts and the tables that
 * describe them. The text of the disk tables gathers in one static Tables object, and each added
 * disk appends its lines and writes the full tables again. That object lives as long as the
 * process and is not reset here, so disks added earlier stay listed. The port maps are set on
 * first need, before any disk or array is made.
 */
#include "tests/support/extdisk_fixture.h"

#include <stdexcept>
#include <sys/mount.h>
#include <vector>

#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/usb_fixture.h"

namespace zuvo::test {

namespace {

// The text so far of each table file, kept here so that a new disk can be added without reading
// the files back.
struct Tables {
    std::string usbtab, devices, usbGuids, usbNumbers, satatab, sataGuids, sataNumbers, applying;
    int nextDev = 2;
    bool ports = false;
};

Tables &State()
{
    static Tables t;
    return t;
}

// Bit i of a map stands for the i-th disk letter: 0x3ff0000 has bits 16 to 25 set, sdq to sdz, and
// 0x30 has bits 4 and 5, sde and sdf. The flag keeps later calls from setting the maps again.
void Ports()
{
    if (!State().ports) {
        SetPortMaps(0x3ff0000, 0x30, 0xf);
        State().ports = true;
    }
}

// The disk's GUID in the GUID table, and its number in the number map (none for a negative number).
void Known(std::string &guids, std::string &numbers, const std::string &name, int number, const std::string &table,
           const std::string &map)
{
    guids += name + "=GUID-" + name + "\n";
    WriteFile(table, guids);
    if (number >= 0) {
        numbers += std::to_string(number) + "=GUID-" + name + "\n";
    }
    // Written even when no line was added, so that the map file exists for a disk without a
    // number.
    WriteFile(map, numbers);
}

} // namespace

void AddUsbDisk(const std::string &name, int number, uint64_t sizeBytes)
{
    Tables &t = State();
    Ports();
    AddDisk(name, sizeBytes);
    // Device numbers start at 2 and ports at 0: the first disk is 002 on port 0, the second 003 on
    // port 1. The same number goes into the usbtab path and the device list, which is how the two
    // entries can be matched.
    int dev = t.nextDev++;
    char line[64];
    std::snprintf(line, sizeof line, "%s = /proc/bus/usb/001/%03d\n", name.c_str(), dev);
    t.usbtab += line;
    SetUsbTab(t.usbtab);
    UsbDevice d;
    d.dev = dev;
    d.port = dev - 2;
    d.vendor = "0781";
    d.product = "5567";
    d.strings = {"Manufacturer=Maker", "Product=Stick", "SerialNumber=SN" + name};
    t.devices += UsbDeviceText(d) + "\n";
    SetUsbDeviceList(t.devices);
    Known(t.usbGuids, t.usbNumbers, name, number, "/tmp/usbguidtab", "/usr/zuvo/etc/usbno_guid.map");
}

void AddSataDisk(const std::string &name, int number, uint64_t sizeBytes)
{
    Tables &t = State();
    Ports();
    AddDisk(name, sizeBytes);
    t.satatab += name + " = /sys/devices/platform/sata/" + name + "\n";
    SetSataTab(t.satatab);
    Known(t.sataGuids, t.sataNumbers, name, number, "/tmp/esataguidtab", "/usr/zuvo/etc/esatano_guid.map");
}

void MountExtVolume(const std::string &device, const std::string &mountPoint, uint64_t sizeBytes, bool readOnly)
{
    MountTmpfs(mountPoint, sizeBytes, "/dev/" + device);
    // The tmpfs is first mounted writable and then remounted with the read-only flag; a failure
    // throws, so a test can't go on with a writable volume by mistake.
    if (readOnly && mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        throw std::runtime_error("remount read-only " + mountPoint);
    }
}

void AddMountLines(const std::string &lines)
{
    BindFile("/proc/mounts", ReadFile("/proc/mounts") + lines);
}

// Lines are only appended: a second status for the same disk leaves both lines in the file.
void SetDiskApplying(const std::string &name, const std::string &status)
{
    State().applying += name + "=" + status + "\n";
    WriteFile("/tmp/usbdiskapplying", State().applying);
}

// Sector 0 must get its partition table first, because the next write changes a field inside it.
// Offset 454 is the start sector in the first partition entry (446 + 8), stored little-endian:
// 16065 is 0x3EC1, so the bytes are C1 3E 00 00. The marker goes to sector 16064, the last one
// before the partition.
void MakeBackupDisk(const std::string &name)
{
    const uint32_t start = 16065;
    WriteMbr("/dev/" + name, {0x83, 0, 0, 0});
    WriteSector("/dev/" + name, 0, {uint8_t(start), uint8_t(start >> 8), uint8_t(start >> 16), uint8_t(start >> 24)},
                454);
    std::string marker = "U6S5B4B3K2P1M0G";
    WriteSector("/dev/" + name, 16064, std::vector<uint8_t>(marker.begin(), marker.end() + 1));
}

// Volume n uses array n + 1 and partition n + 2: for n = 1 that is /dev/md2 over sda3 and sdb3,
// shown as /volume1. An unmounted volume still gets its array and its entry in the space map. The
// map text starts anew on each call, so volumes that belong together must be passed together.
void AddInternalVolumes(const std::vector<InternalVolume> &volumes, uint64_t sizeBytes)
{
    Ports();
    SetRaidSupport(true);
    std::string map = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n";
    for (const InternalVolume &v : volumes) {
        std::string md = "/dev/md" + std::to_string(v.n + 1);
        std::string part = std::to_string(v.n + 2);
        AddRaid(
            MdArray(v.n + 1, "raid1", 2, {{"sda" + part, v.memberState0, "0"}, {"sdb" + part, v.memberState1, "1"}}));
        std::string volume = "/volume" + std::to_string(v.n);
        map += "<space path=\"" + md + "\" reference=\"" + volume + "\" ><device><raid path=\"" + md +
               "\" uuid=\"uuid-of-md" + std::to_string(v.n + 1) +
               "\" level=\"raid1\" version=\"1.2\"></raid>"
               "</device><reference><volume path=\"" +
               volume + "\" dev_path=\"" + md + "\"></volume></reference></space>\n";
        if (v.mounted) {
            MountTmpfs(volume, sizeBytes, md);
        }
    }
    WriteFile("/tmp/space/space_mapping.xml", map + "</spaces>\n");
}

} // namespace zuvo::test
