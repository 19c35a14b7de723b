// What the appliance kernel offers for Mac and DOS metadata of files and this host's kernel lacks: the
// resource fork that the HFS+ driver shows as "<file>/rsrc", the DOS attribute fcntl commands and the
// file-attribute system call. On the appliance each call goes to the kernel. In the sandbox appliance, where
// the kernel refuses them, the state lives where the extended stat finds it (the DOS attribute word in
// kDosAttrXattr) or under "/.standin/rsrc/" (resource forks, only while that folder exists, so that a test
// decides whether its volume behaves like an HFS+ volume).
#pragma once

#include <string>

namespace zuvo::platform {

// fcntl commands of the DOS attribute bits on an open file.
inline constexpr int kFcntlDosClearArchive = 0x201;
inline constexpr int kFcntlDosSetArchive = 0x202;
inline constexpr int kFcntlDosSetHidden = 0x203;
inline constexpr int kFcntlDosSetSystem = 0x204;

// The file-attribute system call and its commands used here.
inline constexpr long kSysFileAttr = 403;
inline constexpr int kFileAttrSetHidden = 0x203;
inline constexpr int kFileAttrClearHidden = 0x206;

// Folder of the stand-in resource forks.
inline constexpr const char kResourceForkStandin[] = "/.standin/rsrc";

// Issues one DOS attribute fcntl command on fd. The fcntl result; -1 with errno set.
int DosAttrFcntl(int fd, int command);
// Issues the file-attribute system call on path. 0; -1 with errno set.
int FileAttrCall(const char *path, int command);
// The path through which the resource fork of path is read and written ("%s/rsrc", or its stand-in).
std::string ResourceForkPath(const char *path);

} // namespace zuvo::platform
