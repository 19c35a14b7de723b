// Internals of the space super block shared by its reader, writer and clear.
#pragma once

#include "zuvostorage/space_block.h"

namespace zuvo::storage::detail {

// Opens the whole disk that holds szDisk (a disk or partition path) with flags and positions it at the block.
// The boot device and disks whose port cannot be told are refused. The descriptor, or -1 (logged).
int SpaceBlockDiskOpen(const char *szDisk, int flags);

// The whole disks of a space in a new list (the caller frees it); NULL when the list cannot be made or the
// space has no disk (logged).
ZUVLSZLIST *SpaceBlockSpaceDisks(SPACE_INFO *pSpace);

}  // namespace zuvo::storage::detail
