// Shared internals of the flash stand-in. Its state lives under "/.standin/mtd/": the lock marks
// ("<mtdN>.locked"), the last partition move ("<mtdN>.partition"), the fixed-block table ("fixed_table"), the
// fault plan ("faults") and the counts of the operations the plan refers to ("count/<mtdN>.<op>").
//
// Fault plan, one line each:
//   DEVICE OP N     the N-th OP on DEVICE fails (OP: erase, write, verify, lock, unlock, info, resize,
//                   fisentry, format, partition; "verify" counts the reads through MtdRead)
//   DEVICE stop N   the first N writes on DEVICE succeed, every later one fails
//   buffer reserve ERRNO / buffer release ERRNO   the driver-buffer call fails with that errno
#pragma once

#include <cstdint>
#include <string>

namespace zuvo::platform::detail {

inline constexpr const char kMtdStateDir[] = "/.standin/mtd";

// True when fd is a regular file, that is a partition of the stand-in.
bool IsStandinFile(int fd);
// Path that fd was opened with ("/dev/mtd2"), from the process's descriptor table.
std::string FdPath(int fd);
// "mtd2" of "/dev/mtd2".
std::string DeviceName(const std::string &path);

// Size and erase size of a partition from its "/proc/mtd" line; false when it has none.
bool ReadGeometry(const std::string &name, uint32_t &size, uint32_t &eraseSize);
// Gives the partition's "/proc/mtd" line a new size (in the stand-in copy of the file).
bool WriteGeometrySize(const std::string &name, uint32_t size);

// Counts one OP on the device and tells whether the fault plan fails it.
bool FaultHits(const std::string &device, const std::string &op);
// errno that the plan gives the driver-buffer call ("reserve" or "release"), or 0.
int BufferFault(const char *which);

bool IsLocked(const std::string &name);
bool SetLocked(const std::string &name, bool locked);

// Fills [offset, offset + length) of fd with 0xFF (erased flash). Returns false with errno set.
bool FillErased(int fd, uint64_t offset, uint64_t length);
// Makes the file exactly size bytes long, erased bytes where it grows. Returns false with errno set.
bool ResizeErased(int fd, uint64_t size);

// Writes text to a state file under kMtdStateDir (creating the folder). Returns false with errno set.
bool WriteState(const std::string &file, const std::string &text);
bool ReadState(const std::string &file, std::string &text);

} // namespace zuvo::platform::detail
