// md arrays as far as the appliance kernel goes beyond this host's: the requests on an array device
// (GET_ARRAY_INFO, BLKGETSIZE64 and the appliance's own array-status and sync-status requests) and the
// device number of an array. A real block device goes to the kernel. Where the kernel lacks the appliance's
// requests, and on a regular file standing for "/dev/mdN" in the sandbox appliance, the answers are made
// from the array's md attributes in "/sys/block/mdN/md/" and, for what sysfs does not hold, the array's
// status file "/.standin/md/mdN" (key=value lines):
//   ctime=N, utime=N     the creation and update times GET_ARRAY_INFO reports
//   array_status=N       what the array-status request answers (0, 1, 2); without it the answer is judged
//                        from the members in sysfs
//   fail_<request>=ERRNO the request ("info", "size", "status", "sync") fails with that errno
#pragma once

#include <cstdint>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/types.h>

namespace zuvo::platform {

// The sync-status answer: running is 0 when no resynchronisation runs or waits; done and total in sectors.
struct MdSyncStatus {
    uint64_t running;
    uint64_t done;
    uint64_t total;
};

// The appliance kernel's requests. Array status: 0 normal, 1 degraded, 2 crashed.
inline constexpr unsigned long kMdArrayStatus = _IOR(MD_MAJOR, 0x61, int);
inline constexpr unsigned long kMdSyncStatus = _IOR(MD_MAJOR, 0x60, MdSyncStatus);

// One md request on an open array device (GET_ARRAY_INFO with an mdu_array_info_t, BLKGETSIZE64 with a
// uint64_t, kMdArrayStatus with an int, kMdSyncStatus with an MdSyncStatus). Returns what ioctl(2) would:
// 0, or -1 with errno (ENODEV when the device runs no array).
int MdRequest(int fd, unsigned long request, void *arg);

// The device number of an open device: st_rdev of a device node; for a stand-in file "/dev/mdN" md's
// (9, N), for "/dev/md_dN" the mdp driver's (major from "/proc/devices", N << 6). 0, or -1 with errno.
int DeviceNumber(int fd, dev_t *pDev);

} // namespace zuvo::platform
