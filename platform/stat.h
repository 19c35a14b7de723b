// The appliance kernel's extended stat, creation-time and DOS-attribute calls. This host's kernel has none of
// them, so they are built from what it does have: statx for the stat fields and the file system's birth time,
// an extended attribute of our own for the DOS attribute word and for a creation time that was set explicitly
// (it overrides the birth time, which no kernel call can change), and a walk that resolves each component of
// a path without regard to letter case.
#pragma once

#include <string>
#include <time.h>

#include "zuvocore/stat.h"

namespace zuvo::platform {

// Extended attributes that hold what the appliance kernel keeps in the inode.
inline constexpr const char kDosAttrXattr[] = "user.zuvo.dosattr";   // decimal text of the attribute word
inline constexpr const char kCreateTimeXattr[] = "user.zuvo.crtime"; // "<seconds>.<nanoseconds>"

// Fill what flags asks for (ZUVOST_FLAG_STAT, ZUVOST_FLAG_DOS_ATTR, ZUVOST_FLAG_CREATE_TIME; with
// ZUVOST_IS_CASELESS the path is resolved without regard to case; other bits are ignored) and leave the
// rest of *pSt alone. A file without a creation time gets {0, 0}, one without DOS attributes the word 0.
// 0; -1 with errno set.
int ExtStat(const char *path, int flags, ZUVOSTAT *pSt);  // follows a final symbolic link
int ExtLStat(const char *path, int flags, ZUVOSTAT *pSt); // does not
int ExtFStat(int fd, int flags, ZUVOSTAT *pSt);

// Sets the creation time of path (links followed). 0; -1 with errno set.
int SetCreateTime(const char *path, const struct timespec *pTime);

// The DOS attribute word of an open file, and its replacement. 0; -1 with errno set.
int GetDosAttr(int fd, unsigned int *pBits);
int SetDosAttr(int fd, unsigned int bits);

// Resolves path component by component: a component that exists as written is taken as it is, else the first
// entry of its directory whose name equals it without regard to letter case (UTF-8). 0 and the path as it is
// spelled on disk in *pResolved; -1 with errno (ENOENT when a component has no match).
int ResolveCaseless(const char *path, std::string *pResolved);

} // namespace zuvo::platform
