// Internals of the space super block shared by its reader, writer and clear.
#pragma once

namespace zuvo::storage::detail {

// Opens the whole disk that holds szDisk (a disk or partition path) with flags and positions it at the block.
// The boot device and disks whose port cannot be told are refused. The descriptor, or -1 (logged).
int SpaceBlockDiskOpen(const char *szDisk, int flags);

}  // namespace zuvo::storage::detail
