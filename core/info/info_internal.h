// Shared internals of the appliance configuration.
#pragma once

#include <cstdio>
#include <cstring>

namespace zuvo::core::info {

inline constexpr const char kInfoFile[] = "/etc/zuvoinfo.conf";
inline constexpr const char kDefaultsFile[] = "/etc.defaults/zuvoinfo.conf";
inline constexpr const char kInfoFormat[] = "%s=\"%s\"\n";

// The path of a value file, "/tmp/<key>" with suffix, in the 64 bytes other programs expect. A key with '/'
// would reach outside "/tmp", and one too long for the buffer would name another file: both are refused.
inline bool ValueFilePath(char (&path)[64], const char *szKey, const char *suffix)
{
    if (*szKey == '\0' || std::strchr(szKey, '/') != nullptr) {
        return false;
    }
    int n = std::snprintf(path, sizeof path, "/tmp/%s%s", szKey, suffix);
    return n > 0 && static_cast<size_t>(n) < sizeof path;
}

} // namespace zuvo::core::info

namespace zuvo::core::info {

// One RAID capability, asked once per process of "/bin/get_key_value" and then kept, also after a failure.
struct RaidCapability {
    const char *command;
    bool asked;
    int answer;
};

// 1 when the tool's first line begins with "yes" ignoring case, else 0.
int AskRaidCapability(RaidCapability &cap);

} // namespace zuvo::core::info
