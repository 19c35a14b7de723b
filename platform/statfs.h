// The file system that holds a path. On the appliance it is the kernel's statfs. In the sandbox appliance,
// where FAT, NTFS and HFS+ volumes cannot be mounted, the setting "/.standin/fstype" makes folders report one
// of them: each line "<folder> <type>", type "vfat", "ntfs" or "hfsplus"; the folder and everything below it
// report that type (the longest matching folder wins), everything else what the kernel says.
#pragma once

#include <sys/vfs.h>

namespace zuvo::platform {

inline constexpr const char kFsTypeStandin[] = "/.standin/fstype";

// statfs(2) of path, its type as the setting says in the sandbox appliance. 0; -1 with errno set.
int StatFs(const char *path, struct statfs *pSfs);

} // namespace zuvo::platform
