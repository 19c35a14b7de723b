// Shared internals of the domain functions: the files they read and the bounded copy into callers' buffers.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace zuvo::services::domain {

inline constexpr const char kSmbConf[] = "/usr/zuvo/etc/smb.conf";
inline constexpr const char kInfoConf[] = "/etc/zuvoinfo.conf";
inline constexpr const char kWbinfo[] = "/usr/zuvo/bin/wbinfo";
// Domain lists and cache entries older than this are refreshed.
inline constexpr long kExpireSeconds = 300;

// Zero-fills the buffer and copies at most cbBuf - 1 bytes of text into it.
inline void CopyCut(std::string_view text, char *szBuf, int cbBuf)
{
    if (szBuf == nullptr || cbBuf <= 0) {
        return;
    }
    std::memset(szBuf, 0, static_cast<size_t>(cbBuf));
    std::memcpy(szBuf, text.data(), std::min(text.size(), static_cast<size_t>(cbBuf) - 1));
}

// True when the expiry time lies more than kExpireSeconds before now, or after now.
inline bool Expired(long then, long now)
{
    return then > now || now - then > kExpireSeconds;
}

} // namespace zuvo::services::domain

namespace zuvo::services::domain {

// Runs "wbinfo <option> <argument>" (standard error discarded) and collects its standard output. 0 when it
// ran and exited 0; -1 otherwise.
int RunWbinfo(const char *option, const char *argument, std::string *pOutput);

} // namespace zuvo::services::domain
