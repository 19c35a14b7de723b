// Lists the interfaces that are up, of one selection type, in name order. Returns the number listed (only
// counted when pInfo is NULL); -1 with 0x0D00, 0x0200 or the code of a failed read.
#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <linux/if_vlan.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <syslog.h>
#include <vector>

#include "core/internal.h"
#include "platform/net.h"
#include "platform/platform.h"
#include "services/net/net_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/proc.h"
#include "zuvostorage/ha.h"

using namespace zuvo::services::net;

namespace {

// Counters of the last listing, kept for the life of the process: the list is asked for often, and its
// size is bounded by the interfaces an appliance has.
ZUVO_NET_STAT *g_pStat = nullptr;

// The dotted text of the IPv4 address an interface request returned.
void AddrText(const struct sockaddr &sa, char *szBuf, size_t cbBuf)
{
    struct sockaddr_in sin;
    std::memcpy(&sin, &sa, sizeof sin);
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &sin.sin_addr, text, sizeof text) != nullptr) {
        std::snprintf(szBuf, cbBuf, "%s", text);
    }
}

struct ifreq Request(const char *szName)
{
    struct ifreq ifr {};
    std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", szName);
    return ifr;
}

void Fill(int sock, const char *szName, short flags, ZUVO_NET_IF_INFO &info)
{
    std::snprintf(info.szName, sizeof info.szName, "%s", szName);
    info.flags = flags;
    info.link = (flags & IFF_RUNNING) ? 2 : 0;
    struct ifreq ifr = Request(szName);
    if (zuvo::platform::NetIfIoctl(sock, SIOCGIFHWADDR, &ifr) == 0) {
        std::memcpy(info.hwaddr, ifr.ifr_hwaddr.sa_data, sizeof info.hwaddr);
    }
    ifr = Request(szName);
    if (zuvo::platform::NetIfIoctl(sock, SIOCGIFADDR, &ifr) == 0) {
        AddrText(ifr.ifr_addr, info.szIP, sizeof info.szIP);
    }
    ifr = Request(szName);
    if (zuvo::platform::NetIfIoctl(sock, SIOCGIFNETMASK, &ifr) == 0) {
        AddrText(ifr.ifr_netmask, info.szMask, sizeof info.szMask);
    }
}

} // namespace

int ZUVLNetGetInterfaceInfo(ZUVO_NET_IF_INFO *pInfo, int nMax, int type)
{
    if (nMax < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int vlanModule = ZUVLCProcModuleIsLoad("8021q");
    if (vlanModule < 0) {
        return -1;
    }
    char szHeartbeat[16] = {};
    bool haRunning = ZUVOHAIsRunning() == 1;
    if (haRunning && ZUVOHADlGetHeartbeatIF(szHeartbeat, sizeof szHeartbeat) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get heartbeat interface.", __FILE_NAME__, __LINE__);
        szHeartbeat[0] = '\0';
    }
    bool keepHeartbeat = (type & ZUVO_NET_IF_HEARTBEAT) != 0;
    type &= ~ZUVO_NET_IF_HEARTBEAT;
    if (type == 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int excluded = IFF_LOOPBACK | IFF_POINTOPOINT;
    if (type == ZUVO_NET_IF_NO_VLAN) {
        excluded |= IFF_MASTER;
    } else if (type == ZUVO_NET_IF_CARRIER) {
        excluded |= IFF_SLAVE;
    }

    if (g_pStat == nullptr && (g_pStat = ZUVLNetStatInit(kMaxInterfaces)) == nullptr) {
        return -1;
    }
    int nStat = ZUVLNetStatGetAll(g_pStat, kMaxInterfaces);
    if (nStat <= 0) {
        return -1;
    }
    zuvo::core::UniqueFd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!sock) {
        return -1;
    }

    std::vector<std::string> underlying;
    std::vector<std::string> counted; // the names a count-only call counted
    int n = 0;
    for (int i = 0; i < nStat && n < nMax; i++) {
        const char *name = g_pStat[i].szName;
        if (std::strstr(name, "gbr") != nullptr || std::strstr(name, "gwlan") != nullptr) {
            continue;
        }
        struct ifreq ifr = Request(name);
        if (zuvo::platform::NetIfIoctl(sock.get(), SIOCGIFFLAGS, &ifr) != 0) {
            continue;
        }
        short flags = ifr.ifr_flags;
        if (vlanModule == 1) {
            struct vlan_ioctl_args vlan {};
            vlan.cmd = GET_VLAN_REALDEV_NAME_CMD;
            std::snprintf(vlan.device1, sizeof vlan.device1, "%s", name);
            if (zuvo::platform::NetIfIoctl(sock.get(), SIOCGIFVLAN, &vlan) == 0) {
                if (type == ZUVO_NET_IF_NO_VLAN) {
                    continue;
                }
                if (type == ZUVO_NET_IF_CARRIER && static_cast<int>(underlying.size()) < kMaxInterfaces) {
                    underlying.emplace_back(vlan.u.device2);
                }
            }
        }
        if (!(flags & IFF_UP) || (flags & excluded) != 0 || ZUVLNetIsBridgePort(name) == 1 ||
            (haRunning && !keepHeartbeat && szHeartbeat[0] != '\0' && std::strcmp(name, szHeartbeat) == 0)) {
            continue;
        }
        if (pInfo != nullptr) {
            Fill(sock.get(), name, flags, pInfo[n]);
        } else {
            counted.emplace_back(name);
        }
        n++;
    }

    // A count must match the list it sizes: the carriers the list leaves out are not counted either.
    if (pInfo == nullptr && type == ZUVO_NET_IF_CARRIER) {
        for (const std::string &name : underlying) {
            if (auto it = std::find(counted.begin(), counted.end(), name); it != counted.end()) {
                counted.erase(it);
                n--;
            }
        }
    }

    // A VLAN interface carries the addresses of the interface it runs on, so that one is not listed.
    if (pInfo != nullptr && type == ZUVO_NET_IF_CARRIER) {
        if (underlying.size() > static_cast<size_t>(n)) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return n;
        }
        for (const std::string &name : underlying) {
            for (int i = 0; i < n; i++) {
                if (name == pInfo[i].szName) {
                    pInfo[i] = pInfo[n - 1];
                    n--;
                    break;
                }
            }
        }
    }
    return n;
}
