// MTD requests: the kernel's on a character device, the stand-in's on a regular file.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/mtd.h"
#include "platform/mtd_internal.h"

namespace zuvo::platform {

namespace {

using namespace detail;

int Fail(int err)
{
    errno = err;
    return -1;
}

// The whole-device requests take erase blocks only, as the flash chip does.
bool InBlocks(const erase_info_user &area, uint32_t size, uint32_t eraseSize)
{
    // The zero test guards the divisions. The sum is taken in 64 bits: 0xFFFF0000 + 0x20000 would
    // wrap to 0x10000 in 32 bits and pass as inside the partition.
    return eraseSize != 0 && area.start % eraseSize == 0 && area.length % eraseSize == 0 &&
           uint64_t{area.start} + area.length <= size;
}

int GetInfo(const std::string &device, mtd_info_user *info)
{
    uint32_t size = 0, eraseSize = 0;
    if (FaultHits(device, "info")) {
        return Fail(EIO);
    }
    if (!ReadGeometry(DeviceName(device), size, eraseSize)) {
        return Fail(ENODEV);
    }
    // Clearing the whole structure makes the fields not set below read as zero.
    std::memset(info, 0, sizeof *info);
    info->type = MTD_NORFLASH;
    info->flags = MTD_CAP_NORFLASH;
    info->size = size;
    info->erasesize = eraseSize;
    info->writesize = 1;
    return 0;
}

int Erase(int fd, const std::string &device, const erase_info_user *area)
{
    uint32_t size = 0, eraseSize = 0;
    if (!ReadGeometry(DeviceName(device), size, eraseSize)) {
        return Fail(ENODEV);
    }
    if (!InBlocks(*area, size, eraseSize)) {
        return Fail(EINVAL);
    }
    if (IsLocked(DeviceName(device))) {
        return Fail(EROFS);
    }
    // The fault plan is asked last because asking counts the operation: an erase refused for its
    // range or for a lock does not use up a number of the plan.
    if (FaultHits(device, "erase")) {
        return Fail(EIO);
    }
    return FillErased(fd, area->start, area->length) ? 0 : -1;
}

// The area is only checked, not remembered. The mark covers the partition as a whole, so locking
// one block makes writes and erases fail everywhere in it.
int Lock(const std::string &device, const erase_info_user *area, bool lock)
{
    uint32_t size = 0, eraseSize = 0;
    if (!ReadGeometry(DeviceName(device), size, eraseSize)) {
        return Fail(ENODEV);
    }
    if (!InBlocks(*area, size, eraseSize)) {
        return Fail(EINVAL);
    }
    if (FaultHits(device, lock ? "lock" : "unlock")) {
        return Fail(EIO);
    }
    return SetLocked(DeviceName(device), lock) ? 0 : -1;
}

// Moving a partition changes what the kernel reports for it; the stand-in keeps the partition's bytes where
// they stay inside it and adds erased blocks where it grows.
int SetPartition(int fd, const std::string &device, const ZUVO_MTD_PART_SIZE *part)
{
    uint32_t size = 0, eraseSize = 0;
    std::string name = DeviceName(device);
    if (!ReadGeometry(name, size, eraseSize)) {
        return Fail(ENODEV);
    }
    if (part->size == 0 || eraseSize == 0 || part->size % eraseSize != 0 || part->offset % eraseSize != 0) {
        return Fail(EINVAL);
    }
    if (FaultHits(device, "resize")) {
        return Fail(EIO);
    }
    // The file is resized before its geometry line, and the move is recorded last, so the
    // ".partition" file is written only after both have succeeded.
    if (!ResizeErased(fd, part->size) || !WriteGeometrySize(name, part->size)) {
        return -1;
    }
    char text[64];
    // Offset 0x40000 with size 0x20000 is recorded as "0x00040000 0x00020000".
    std::snprintf(text, sizeof text, "0x%08" PRIX32 " 0x%08" PRIX32 "\n", part->offset, part->size);
    return WriteState(name + ".partition", text) ? 0 : -1;
}

int SetFisEntry(int fd, const std::string &device, const ZUVO_MTD_FIS_INFO *info)
{
    // The extra zero byte ends the copy even when the caller filled all 16 bytes of the name.
    char wanted[sizeof info->name + 1] = {};
    std::memcpy(wanted, info->name, sizeof info->name);
    if (FaultHits(device, "fisentry")) {
        return Fail(EIO);
    }
    unsigned char entry[256];
    // Walks the directory in entries of 256 bytes. A short read or an entry starting with 0xFF
    // (erased flash) ends the search with ENOENT, so the loop needs no other bound. pread and
    // pwrite leave the descriptor's offset alone.
    for (off_t offset = 0;; offset += sizeof entry) {
        if (pread(fd, entry, sizeof entry, offset) != static_cast<ssize_t>(sizeof entry) || entry[0] == 0xFF) {
            return Fail(ENOENT);
        }
        if (std::strncmp(reinterpret_cast<const char *>(entry), wanted, 16) != 0) {
            continue;
        }
        // Only the three big-endian fields at 16, 24 and 32 change; the rest of the entry goes
        // back as it was read. This is a plain file write, without the bit-clearing rule of
        // MtdWrite, so bits may also turn from 0 to 1.
        StoreBe32(entry + 16, info->flash_base);
        StoreBe32(entry + 24, info->size);
        StoreBe32(entry + 32, info->data_length);
        return pwrite(fd, entry, sizeof entry, offset) == static_cast<ssize_t>(sizeof entry) ? 0 : -1;
    }
}

std::string PartitionDevice(int i)
{
    return "/dev/mtd" + std::to_string(i);
}

bool ReadFixedTable(uint32_t (&table)[kFixedPartitions][2])
{
    std::string text;
    if (!ReadState("fixed_table", text)) {
        return false;
    }
    const char *p = text.c_str();
    for (auto &pair : table) {
        char *end = nullptr;
        // Base 0 accepts both the decimal numbers that WriteFixedTable writes and values with a 0x
        // prefix. At the end of the text strtoul yields 0 without advancing, so a short table is
        // filled up with zeros.
        pair[0] = static_cast<uint32_t>(std::strtoul(p, &end, 0));
        pair[1] = static_cast<uint32_t>(std::strtoul(end, &end, 0));
        p = end;
    }
    return true;
}

bool WriteFixedTable(const uint32_t (&table)[kFixedPartitions][2])
{
    std::string text;
    for (const auto &pair : table) {
        // Each partition gets one line, its size before its data length: {49152, 0} becomes "49152
        // 0".
        text += std::to_string(pair[0]) + " " + std::to_string(pair[1]) + "\n";
    }
    return WriteState("fixed_table", text);
}

// Applies f to every partition device of the fixed-block flash that the stand-in holds.
template <typename F> bool ForEachFixedPartition(F f)
{
    for (int i = 0; i < kFixedPartitions; ++i) {
        std::string path = PartitionDevice(i);
        int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        // A partition that cannot be opened is skipped, not reported as a failure.
        if (fd < 0) {
            continue;
        }
        // Anything but a regular file counts as done without calling f, which keeps f away from
        // real devices. The first failure of f ends the walk, leaving later partitions untouched.
        bool ok = !IsStandinFile(fd) || f(i, fd);
        // close may change errno, and the callers pass on the one that f left.
        int saved = errno;
        close(fd);
        if (!ok) {
            errno = saved;
            return false;
        }
    }
    return true;
}

int FixedReadTable(const std::string &device, void *arg)
{
    uint32_t table[kFixedPartitions][2];
    if (FaultHits(device, "info")) {
        return Fail(EIO);
    }
    // Without a table file the request is answered with ENOTTY, the same as an unknown request.
    if (!ReadFixedTable(table)) {
        return Fail(ENOTTY);
    }
    // The caller's buffer must hold 8 * 2 * 4 = 64 bytes, although the request number declares a
    // 32-bit argument.
    std::memcpy(arg, table, sizeof table);
    return 0;
}

int FixedFormat(const std::string &device, unsigned long units)
{
    uint32_t table[kFixedPartitions][2];
    if (!ReadFixedTable(table)) {
        return Fail(ENOTTY);
    }
    // The test for zero units comes first, so such a call is not counted by the fault plan.
    if (units == 0 || FaultHits(device, "format")) {
        return Fail(units == 0 ? EINVAL : EIO);
    }
    // Formatting erases the whole flash, so every partition reads back erased.
    bool ok = ForEachFixedPartition([](int, int fd) {
        struct stat st;
        return fstat(fd, &st) == 0 && FillErased(fd, 0, static_cast<uint64_t>(st.st_size));
    });
    if (!ok) {
        return -1;
    }
    // Only the data lengths are reset; the partition sizes in pair[0] stay until FixedPartition
    // sets new ones.
    for (auto &pair : table) {
        pair[1] = 0;
    }
    // FixedPartition takes its limit from "fixed_units", so a format has to succeed before the
    // flash can be partitioned.
    return WriteFixedTable(table) && WriteState("fixed_units", std::to_string(units) + "\n") ? 0 : -1;
}

int FixedPartition(const std::string &device, const void *arg)
{
    uint32_t blocks[kFixedPartitions];
    uint32_t table[kFixedPartitions][2];
    std::memcpy(blocks, arg, sizeof blocks);
    if (!ReadFixedTable(table)) {
        return Fail(ENOTTY);
    }
    // Eight 32-bit counts cannot overflow a 64-bit sum.
    uint64_t total = 0;
    for (uint32_t b : blocks) {
        total += b;
    }
    std::string units;
    // A missing "fixed_units" file gives a limit of 0, which is refused with EINVAL just like a
    // total above the limit.
    unsigned long limit = ReadState("fixed_units", units) ? std::strtoul(units.c_str(), nullptr, 10) : 0;
    if (limit == 0 || total > limit) {
        return Fail(EINVAL);
    }
    if (FaultHits(device, "partition")) {
        return Fail(EIO);
    }
    for (int i = 0; i < kFixedPartitions; ++i) {
        // A count of 3 becomes 3 * 0x4000 = 0xC000 bytes.
        table[i][0] = blocks[i] * kFixedUnitSize;
        table[i][1] = 0;
    }
    bool ok = ForEachFixedPartition([&](int i, int fd) {
        std::string name = DeviceName(PartitionDevice(i));
        uint32_t size = 0, eraseSize = 0;
        // A partition without a geometry line is accepted and its file still resized; only a
        // failed update of an existing line stops the walk.
        if (ReadGeometry(name, size, eraseSize) && !WriteGeometrySize(name, table[i][0])) {
            return false;
        }
        // Cutting the file to nothing first makes ResizeErased fill all of it with 0xFF, where
        // SetPartition would keep the old bytes.
        return ftruncate(fd, 0) == 0 && ResizeErased(fd, table[i][0]);
    });
    return ok && WriteFixedTable(table) ? 0 : -1;
}

int StandinIoctl(int fd, unsigned long request, void *arg, unsigned long value)
{
    // The path the descriptor was opened with names the partition in everything below: its last
    // part finds the geometry and state files, the full path the fault plan's lines.
    std::string device = FdPath(fd);
    switch (request) {
    case MEMGETINFO:
        return GetInfo(device, static_cast<mtd_info_user *>(arg));
    case MEMERASE:
        return Erase(fd, device, static_cast<const erase_info_user *>(arg));
    case MEMLOCK:
    case MEMUNLOCK:
        return Lock(device, static_cast<const erase_info_user *>(arg), request == MEMLOCK);
    case ZUVO_MTD_SET_PARTITION:
        return SetPartition(fd, device, static_cast<const ZUVO_MTD_PART_SIZE *>(arg));
    case ZUVO_MTD_SET_FIS_ENTRY:
        return SetFisEntry(fd, device, static_cast<const ZUVO_MTD_FIS_INFO *>(arg));
    case ZUVO_MTD_FIXED_READ_TABLE:
        return FixedReadTable(device, arg);
    case ZUVO_MTD_FIXED_FORMAT:
        return FixedFormat(device, value);
    case ZUVO_MTD_FIXED_PARTITION:
        return FixedPartition(device, arg);
    default:
        return Fail(ENOTTY);
    }
}

int Dispatch(int fd, unsigned long request, void *arg, unsigned long value, bool byValue)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return -1;
    }
    // A character device gets the request unchecked, with the argument passed in the form the
    // caller chose.
    if (S_ISCHR(st.st_mode)) {
        return byValue ? ioctl(fd, request, value) : ioctl(fd, request, arg);
    }
    if (!S_ISREG(st.st_mode)) {
        return Fail(ENOTTY);
    }
    // The format request must arrive by value and the others by a non-null address. An unknown
    // request therefore fails with EINVAL through MtdIoctlValue, but reaches ENOTTY through
    // MtdIoctl with an address.
    if (byValue != (request == ZUVO_MTD_FIXED_FORMAT) || (!byValue && arg == nullptr)) {
        return Fail(EINVAL);
    }
    return StandinIoctl(fd, request, arg, value);
}

} // namespace

int MtdIoctl(int fd, unsigned long request, void *arg)
{
    return Dispatch(fd, request, arg, 0, false);
}

int MtdIoctlValue(int fd, unsigned long request, unsigned long value)
{
    return Dispatch(fd, request, nullptr, value, true);
}

} // namespace zuvo::platform
