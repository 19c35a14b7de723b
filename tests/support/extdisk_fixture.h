// Fixture helpers for external disks as the hot-plug handling leaves them: a USB or eSATA disk known by its
// tables (device list, GUID table, number map), its file systems mounted as tmpfs of chosen sizes at their
// volume paths with the disk's partition as the source, and mount-table lines the kernel cannot make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zuvo::test {

inline constexpr uint64_t kExtMiB = 1048576;

// A USB disk "/dev/<name>" of sizeBytes, listed in "/tmp/usbtab" and the kernel's USB device list, with GUID
// "GUID-<name>" in "/tmp/usbguidtab" shown as number (a negative number: not in the number map). The USB
// port bitmap covers sdq..sdz.
void AddUsbDisk(const std::string &name, int number, uint64_t sizeBytes = 64 * kExtMiB);
// An eSATA disk "/dev/<name>" on an eSATA port (sde, sdf), named in "/tmp/satatab", with GUID "GUID-<name>"
// in "/tmp/esataguidtab" shown as number.
void AddSataDisk(const std::string &name, int number, uint64_t sizeBytes = 64 * kExtMiB);
// Mounts a tmpfs of sizeBytes at mountPoint with source "/dev/<device>" (options "ro" when readOnly).
void MountExtVolume(const std::string &device, const std::string &mountPoint, uint64_t sizeBytes,
                    bool readOnly = false);
// Binds over "/proc/mounts" the kernel's table as it is now followed by lines; mounts made later do not show.
void AddMountLines(const std::string &lines);
// The key of the disk in "/tmp/usbdiskapplying" (written on first use, empty otherwise).
void SetDiskApplying(const std::string &name, const std::string &status);
// Makes the disk a backup disk: the backup tools' partition table and marker.
void MakeBackupDisk(const std::string &name);

// An internal volume "/volume<n>", a space on its own RAID 1 array "/dev/md<n+1>" over the partitions n+2 of
// sda and sdb (with the member states given), mounted as a tmpfs of sizeBytes with the array as its source.
struct InternalVolume {
    int n = 1;
    bool mounted = true;
    std::string memberState0 = "in_sync";
    std::string memberState1 = "in_sync";
};
// Lays the volumes out and lists them in the space map.
void AddInternalVolumes(const std::vector<InternalVolume> &volumes, uint64_t sizeBytes = 8 * kExtMiB);

} // namespace zuvo::test
