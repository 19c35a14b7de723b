// What the time-zone functions share: the files of the zone setting and the lock that guards its key.
#pragma once

namespace zuvo::services::time {

inline constexpr char kInfoFile[] = "/etc/zuvoinfo.conf";
inline constexpr char kZoneKey[] = "timezone";
inline constexpr char kClockFile[] = "/etc/sysconfig/clock";
// Lock file bit of "/etc/zuvoinfo.conf".
inline constexpr unsigned kInfoLock = 0x800;

} // namespace zuvo::services::time
