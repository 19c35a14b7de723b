// The power requests of the platform's BIOS device: the hardware power-on schedule, the standby (EuP) setting
// to follow, a SuperIO register, and events for the power micro-controller. The real device is a character
// device. In the sandbox a regular file stands for it and the state lives under "/.standin/bios/":
//   power_on         the last power-on record set (its raw bytes)
//   eup_mode         the answer of the EuP request, in decimal (missing: the request fails with ENOTTY)
//   superio          the value of the SuperIO register, in decimal (missing: 0); writes replace it
//   events           every event record passed, raw, one after the other
//   <request>.fail   when present, that request (in hex, as "c1344b13") fails with EIO
#pragma once

#include <sys/ioctl.h>

namespace zuvo::platform {

// Argument shapes of the requests, for their sizes.
using BiosPowerOnRecord = char[308];
using BiosSuperIORecord = char[3];
using BiosEventRecord = char[136];

inline constexpr unsigned long kBiosPowerOnSet = _IOWR('K', 0x13, BiosPowerOnRecord);
inline constexpr unsigned long kBiosEupMode = _IOWR('K', 0xDA, int); // no argument; the answer is the result
inline constexpr unsigned long kBiosSuperIORead = _IOWR('K', 0xD8, BiosSuperIORecord);
inline constexpr unsigned long kBiosSuperIOWrite = _IOWR('K', 0xD9, BiosSuperIORecord);
inline constexpr unsigned long kBiosEventSend = _IOWR('K', 0x01, BiosEventRecord);

// ioctl(2) on the BIOS device, or the stand-in's answer. Returns what ioctl would, errno set on failure.
int BiosPowerRequest(int fd, unsigned long request, void *arg);

} // namespace zuvo::platform
