// The local port of one socket line of "/proc/net/tcp", "/proc/net/udp" and their IPv6 companions.
#include <cstdio>

#include "services/net/net_internal.h"

namespace zuvo::services::net {

bool ProcNetPortParse(const char *szLine, unsigned *pPort)
{
    return std::sscanf(szLine, "%*d: %*64[0-9A-Fa-f]:%X", pPort) == 1;
}

} // namespace zuvo::services::net
