// The appliance kernel's fcntl command that clears the DOS archive attribute of an open file or folder. This
// host's kernel has no such command; there the attribute word of the extended stat stand-in is changed.
#pragma once

namespace zuvo::platform {

// The kernel's command number: clear the archive attribute.
inline constexpr int kFcntlClearArchive = 0x201;

// fcntl(fd, kFcntlClearArchive) on the appliance; on a kernel that refuses the command (EINVAL), the archive
// bit of the stand-in attribute word. 0; -1 with errno set.
int ClearArchiveAttr(int fd);

} // namespace zuvo::platform
