// Block devices as the storage code meets them: opening a disk, its size and its drive commands. A real
// block device goes to the kernel; a regular file standing for a disk (the sandbox appliance) answers its
// own size, and a disk that "/.standin/gone/<path>" marks as gone fails to open with ENXIO, as a disk whose
// device node outlived it does; one that "/.standin/nomedium/<path>" marks fails with ENOMEDIUM, as a
// card-reader slot without a card does.
#pragma once

#include <cstdint>

namespace zuvo::platform {

// open(2) of a disk device; -1 with errno set.
int OpenBlockDevice(const char *path, int flags);
// The size in bytes (BLKGETSIZE64, or the length of a regular file). 0 or -1 with errno set.
int BlockDeviceSize(int fd, uint64_t *pBytes);

// A drive-command request (HDIO_DRIVE_CMD, HDIO_GET_IDENTITY, SG_IO, SCSI_IOCTL_SEND_COMMAND) on an open disk:
// ioctl(2) on a device; on a regular file the stand-in answers SMART reads and enables from the pages in
// "/.standin/smart/<disk name>/" ("values", "thresholds": 512 bytes each; "fail": every command fails) and
// the identify commands and HDIO_GET_IDENTITY from "identify" there (512 bytes; bit 15 of its first word set
// makes the disk a packet device, which answers identify packet device instead of identify device).
// Returns what ioctl would.
int DriveCommand(int fd, unsigned long request, void *arg);

// True when path names a block device: a real one, or a regular file under "/dev/" standing for one (the
// sandbox appliance's devices, device-mapper targets among them).
bool IsBlockDevicePath(const char *path);

}  // namespace zuvo::platform
