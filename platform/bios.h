// The platform's BIOS device "/dev/zuvobios": its requests are the appliance's own, defined here once. The
// real device is a character device; in the sandbox a regular file stands for it and each read request
// answers from "/.standin/bios/<request in hex>" (the integer in decimal for 4-byte requests, else the raw
// bytes); a missing answer fails with ENOTTY. Write requests are kept in the same place, ".written" added.
#pragma once

#include <sys/ioctl.h>

namespace zuvo::platform {

inline constexpr const char kBiosDevice[] = "/dev/zuvobios";

// Read request: does the platform support expansion units (one int; 0 and 3 mean no).
inline constexpr unsigned long kBiosEboxSupport = _IOR('K', 41, int);

// ioctl(2) on the BIOS device, or the stand-in's answer. Returns what ioctl would, errno set on failure.
int BiosRequest(int fd, unsigned long request, void *arg);

}  // namespace zuvo::platform
