// The appliance's MTD flash as far as this host lacks it: the standard requests come from the system's
// headers, the appliance kernel's own requests are defined here and nowhere else. On a character device every
// call goes to the kernel; on a regular file standing for a flash partition ("/dev/mtd0" .. "/dev/mtd7" in the
// sandbox appliance) the stand-in answers, with its geometry from the stand-in "/proc/mtd" and its state and
// fault plan under "/.standin/mtd/".
#pragma once

#include <cstddef>
#include <cstdint>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

// Argument of the request that moves and resizes the partition of the opened device.
typedef struct {
    uint32_t offset; // flash address of the partition
    uint32_t size;   // bytes
} ZUVO_MTD_PART_SIZE;

// Argument of the request that rewrites the FIS directory entry of that name on the opened device.
typedef struct {
    char name[16]; // at most 15 characters and a NUL
    uint32_t flash_base;
    uint32_t size;
    uint32_t data_length;
} ZUVO_MTD_FIS_INFO;

#ifdef __cplusplus
}
#endif

static_assert(sizeof(ZUVO_MTD_PART_SIZE) == 8, "kernel ABI");
static_assert(sizeof(ZUVO_MTD_FIS_INFO) == 28, "kernel ABI");
static_assert(sizeof(struct mtd_info_user) == 32, "kernel ABI");
static_assert(sizeof(struct erase_info_user) == 8, "kernel ABI");

// Requests of the appliance kernel. The fixed-block requests are declared by that kernel with a 32-bit
// argument; their tables are passed by address all the same.
#define ZUVO_MTD_SET_PARTITION _IOW('M', 0x16, ZUVO_MTD_PART_SIZE)
#define ZUVO_MTD_SET_FIS_ENTRY _IOW('M', 0x17, ZUVO_MTD_FIS_INFO)
#define ZUVO_MTD_FIXED_FORMAT _IOW('M', 0x18, uint32_t)     // the number of units as the value
#define ZUVO_MTD_FIXED_PARTITION _IOW('M', 0x19, uint32_t)  // eight 32-bit block counts
#define ZUVO_MTD_FIXED_READ_TABLE _IOR('M', 0x1A, uint32_t) // eight {size, data length} pairs

// The appliance kernel's system call that reserves (1) or releases (0) the MTD driver's buffer.
#define ZUVO_SYS_MTD_DRIVER_BUFFER 405

namespace zuvo::platform {

// Geometry of the fixed-block flash: units of 16 KiB, eight partitions.
inline constexpr uint32_t kFixedUnitSize = 0x4000;
inline constexpr int kFixedPartitions = 8;

// Issues an MTD request on fd: the kernel's for a character device, the stand-in's for a regular file,
// ENOTTY for anything else. Returns 0, or -1 with errno set.
int MtdIoctl(int fd, unsigned long request, void *arg);
// The same for a request that takes its argument as a value (the fixed-block format request).
int MtdIoctlValue(int fd, unsigned long request, unsigned long value);

// Writes flash content at the current offset. The stand-in behaves like NOR flash: a write can only clear
// bits, so data written over a block that was not erased reads back wrong; it writes nothing beyond the
// partition's end (a short write) and nothing into a locked partition (EROFS).
ssize_t MtdWrite(int fd, const void *buf, size_t count);
// Reads flash content back for comparison (the stand-in can be told to fail the N-th such read).
ssize_t MtdRead(int fd, void *buf, size_t count);

// Reserves (1) or releases (0) the MTD driver's buffer. Returns 0, or -1 with errno set (ENOSYS from a
// kernel without the call).
int MtdDriverBuffer(int reserve);

// Big-endian 32-bit fields of flash structures (the FIS directory).
inline uint32_t LoadBe32(const unsigned char *p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
inline void StoreBe32(unsigned char *p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

} // namespace zuvo::platform
