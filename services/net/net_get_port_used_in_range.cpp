// The distinct local ports in a range of sockets in any state, IPv4 and IPv6, of TCP (protocol 1) or UDP.
// Returns 0 with *pcPorts set to the number found; -1 with 0x0D00.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "services/net/net_internal.h"
#include "zuvocore/err.h"

using namespace zuvo::services::net;

// Scans the kernel's IPv4 socket table, then the IPv6 one, appending each port that passes the
// filter to pPorts; *pcPorts gives the array's capacity on entry and is overwritten with the count
// on success.
int ZUVLNetGetPortUsedInRange(int *pPorts, int *pcPorts, int lowPort, int highPort, int protocol)
{
    if (pPorts == nullptr || pcPorts == nullptr || *pcPorts < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // Any protocol value other than 1 selects UDP.
    const char *files[2] = {"/proc/net/udp", "/proc/net/udp6"};
    if (protocol == 1) {
        files[0] = "/proc/net/tcp";
        files[1] = "/proc/net/tcp6";
    }
    int capacity = *pcPorts;
    int n = 0;
    for (const char *file : files) {
        zuvo::core::UniqueFile fp(std::fopen(file, "re"));
        if (!fp) {
            // One unreadable table does not fail the call: the result then holds only the other's
            // ports.
            zuvo::platform::Log(LOG_ERR, "%s:%d Fail to open [%s], errno=[%d/%m]", __FILE_NAME__, __LINE__, file,
                                errno);
            continue;
        }
        char line[1024];
        while (std::fgets(line, sizeof line, fp.get()) != nullptr) {
            unsigned port = 0;
            // The signed bounds are tested before the casts: a lowPort of -1 becomes 0, not
            // 4294967295, and a negative highPort matches nothing. Ports beyond capacity are
            // dropped without an error.
            if (!ProcNetPortParse(line, &port) || port < static_cast<unsigned>(std::max(lowPort, 0)) ||
                (highPort < 0 || port > static_cast<unsigned>(highPort)) || n >= capacity ||
                std::find(pPorts, pPorts + n, static_cast<int>(port)) != pPorts + n) {
                continue;
            }
            pPorts[n++] = static_cast<int>(port);
        }
    }
    *pcPorts = n;
    return 0;
}
