// Tells whether another machine already answers to the appliance's name in the domain: <name>.<DNS name>
// resolves, but to none of the appliance's own addresses. Returns 1 then; 0 when the name does not resolve or
// resolves to one of the appliance's addresses; -1 when the check cannot be made (logged).
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "zuvoservices/domain.h"
#include "zuvoservices/net.h"

int CheckDNSHostConflict(const char *szFQDN)
{
    using zuvo::platform::Log;
    if (szFQDN == nullptr || szFQDN[0] == '\0') {
        return -1;
    }
    char name[64];
    if (WINIHostNameGet(name, sizeof name) != 0) {
        Log(LOG_ERR, "%s:%d can't get HostName", __FILE_NAME__, __LINE__);
        return -1;
    }
    char full[256];
    std::snprintf(full, sizeof full, "%s.%s", name, szFQDN);
    constexpr int kMaxAddresses = 20;
    ZUVO_NET_ADDR addrs[kMaxAddresses] = {};
    const int nAddrs = ZUVLNetNmbLookup(full, addrs, kMaxAddresses, 0);
    if (nAddrs <= 0) {
        return 0;
    }
    constexpr int kMaxInterfaces = 32;
    ZUVO_NET_IF_INFO info[kMaxInterfaces] = {};
    const int nIfs = ZUVLNetGetInterfaceInfo(info, kMaxInterfaces, ZUVO_NET_IF_CARRIER);
    if (nIfs <= 0) {
        Log(LOG_ERR, "%s:%d No net interface found.\n", __FILE_NAME__, __LINE__);
        return -1;
    }
    for (int i = 0; i < nIfs && i < kMaxInterfaces; ++i) {
        char ip[64] = {};
        if (ZUVOILnxGetIP(info[i].szName, ip, sizeof ip) != 1) {
            Log(LOG_ERR, "%s:%d %s(%d) ZUVOILnxGetIP failed.(%X)", __FILE_NAME__, __LINE__, "CheckDNSHostConflict",
                __LINE__, ZUVLCErrGet());
            return -1;
        }
        for (int j = 0; j < nAddrs && j < kMaxAddresses; ++j) {
            if (std::strcmp(ip, addrs[j].szAddr) == 0) {
                return 0;
            }
        }
    }
    return 1;
}
