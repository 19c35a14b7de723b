// The network library: the appliance's own interfaces (which exist and are up, their addresses, counters,
// DHCP and wake-on-LAN settings), its host name, the local ports in use, whether another host accepts TCP
// connections, name lookups through DNS and NetBIOS, the interface and DHCP-server files, and the checks of
// dotted addresses and netmasks.
#pragma once

#include <sys/select.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    ZUVO_ERR_NET_ADDR = 0x1000,  // a dotted address or netmask that is not one
    ZUVO_ERR_NET_NO_IF = 0xBC00, // the interface is not among those listed for the type
};

// Interface selections of ZUVLNetGetInterfaceInfo; ZUVO_NET_IF_HEARTBEAT may be added to any of them.
enum {
    ZUVO_NET_IF_NO_VLAN = 1,   // no loopback, point-to-point, bond master or VLAN interface
    ZUVO_NET_IF_CARRIER = 2,   // no bond member; VLAN interfaces in place of the interfaces they run on
    ZUVO_NET_IF_ALL = 3,       // no loopback or point-to-point interface
    ZUVO_NET_IF_HEARTBEAT = 4, // keep the heartbeat interface of a running high-availability service
};

// One interface as ZUVLNetGetInterfaceInfo lists it.
typedef struct _tag_ZUVO_NET_IF_INFO {
    char szName[16];
    unsigned char hwaddr[6]; // left as it was when the query fails
    char szIP[16];           // dotted IPv4 address; left as it was when the interface has none
    int link;                // 2 when the interface is running (IFF_RUNNING), else 0
    int flags;               // IFF_*
    char szMask[20];         // dotted netmask; left as it was when there is none
} ZUVO_NET_IF_INFO;

// The traffic counters of one interface.
typedef struct _tag_ZUVO_NET_STAT {
    int marker; // 1 in every entry
    char szName[16];
    long long rxBytes;
    long long txBytes;
    long long rxPackets;
    long long txPackets;
} ZUVO_NET_STAT;

// One address found by a name lookup.
typedef struct _tag_ZUVO_NET_ADDR {
    char szAddr[46]; // IPv4 or IPv6 text form
    int family;      // AF_INET (2) or AF_INET6 (10)
} ZUVO_NET_ADDR;

// The bridge role of one interface, for ZUVLNetSetBridgeConfig.
enum {
    ZUVO_NET_BRIDGE_NONE = 1,      // a plain interface
    ZUVO_NET_BRIDGE_MASTER = 2,    // a bridge; szPeer is its primary member
    ZUVO_NET_BRIDGE_LOCAL_LAN = 3, // a bridge of a local LAN; szPeer is its primary member
    ZUVO_NET_BRIDGE_MEMBER = 4,    // a member of the bridge szPeer
};
typedef struct _tag_ZUVO_NET_BRIDGE {
    int type;
    char szIf[16];   // the interface whose file is written
    char szPeer[16]; // see the roles above; unused for a plain interface
} ZUVO_NET_BRIDGE;

// The address settings of an interface.
typedef struct _tag_ZUVO_NET_IP_CONF {
    int fStatic;     // non-zero: fixed address; 0: address by DHCP
    int fOnBoot;     // non-zero: brought up at boot
    char szIP[20];   // fixed address only
    char szMask[20]; // fixed address only
} ZUVO_NET_IP_CONF;

// One DHCP-server configuration.
typedef struct _tag_ZUVO_NET_DHCP_SERVER {
    int lease; // seconds
    char szRangeStart[20];
    char szRangeEnd[20];
    char szIf[16];
    char szDomainSearch[4096]; // empty: none
    char szDns1[20];
    char szDns2[20]; // empty: only one
    char szMask[20];
    char szRouter[20];
    char szTag[20]; // names this range and its options
} ZUVO_NET_DHCP_SERVER;

// Interfaces.

// The interfaces that are up, of the selection type (ZUVO_NET_IF_*), in name order, at most nMax of them, into
// pInfo; with pInfo NULL only counted. Never listed: interfaces that are down, the guest bridge and guest
// wireless interfaces ("gbr", "gwlan" in the name), bridge members and, unless ZUVO_NET_IF_HEARTBEAT is added,
// the heartbeat interface of a running high-availability service. The number listed; -1 (0x0D00 for a negative
// nMax or type 0, 0x0200, or no counters).
int ZUVLNetGetInterfaceInfo(ZUVO_NET_IF_INFO *pInfo, int nMax, int type);
// 1 when szName is among the interfaces listed for type, else 0 (0x0D00, 0xBC00 when it is not listed).
int ZUVLNetIsDevTypeMatch(const char *szName, int type);
// 1 when szName is a member of a bridge, else 0.
int ZUVLNetIsBridgePort(const char *szName);

// A new array of nItem counter entries, each marker 1, freed with ZUVLNetStatItemFree; NULL (0x0D00, 0x0200).
ZUVO_NET_STAT *ZUVLNetStatInit(int nItem);
// The counters of "/proc/net/dev" into at most nItem entries, sorted by name. Their number; -1 (0x0D00, 0x0900,
// 0x4000 when the file cannot be read to its end).
int ZUVLNetStatGetAll(ZUVO_NET_STAT *pStat, int nItem);
// The byte-wise order of two entries' names, for qsort.
int ZUVLNetStatCompare(const void *pLeft, const void *pRight);
void ZUVLNetStatItemFree(ZUVO_NET_STAT *pStat);

// The host name up to its first '.' into szBuf of 64 bytes. 1; 0 when the name is empty; -1 (0x0D00, 0x0400
// lock, 0x8100).
int ZUVOILnxGetHostname(char *szBuf);
// The IPv4 address of szIf: the one the DHCP client obtained when the interface takes its address by DHCP,
// else the fixed one of its interface file. 1; 0 with szBuf cleared when szIf does not carry addresses (is not
// listed for ZUVO_NET_IF_CARRIER); -1 (0x0D00, or not found).
int ZUVOILnxGetIP(const char *szIf, char *szBuf, int cbBuf);
// 1 when the interface file of szIf says BOOTPROTO=dhcp, else 0. A file without BOOTPROTO gets
// BOOTPROTO=static (and is created when missing).
int BlZUVOLnxIsDHCP(const char *szIf);
// 1 when the model supports wake-on-LAN and it is not switched off for szIf, else 0.
int ZUVLNetWOLIsEnabled(const char *szIf);

// The distinct local ports between lowPort and highPort (inclusive) of sockets in any state, TCP for protocol
// 1 and UDP otherwise, IPv4 and IPv6, into pPorts; *pcPorts is the capacity in and the number found out.
// 0; -1 (0x0D00).
int ZUVLNetGetPortUsedInRange(int *pPorts, int *pcPorts, int lowPort, int highPort, int protocol);

// 1 when a TCP connection to szHost (a DNS name, an address, or else a NetBIOS name) on port could be made
// within timeoutSec seconds per address, else 0.
int ZUVLNetIsConnected(const char *szHost, int port, int timeoutSec);
// 1 when sock is in the read or write set of a finished select and has no pending error, else 0.
int ZUVLNetConnectIsDone(int sock, fd_set *pRead, fd_set *pWrite, fd_set *pExcept);
// The addresses of szName through DNS, or else (for a name without '.' or ':') through NetBIOS, into at most
// nMax entries of pAddr (NULL: none); with fCountAll every further address is counted too. Their number.
int ZUVLNetNmbLookup(const char *szName, ZUVO_NET_ADDR *pAddr, int nMax, int fCountAll);
// The same with the port of the DNS lookup (-1: none).
int ZUVLNetNmbLookupRun(const char *szName, int port, ZUVO_NET_ADDR *pAddr, int nMax, int fCountAll);

// Interface and DHCP-server files.

// Writes the bridge role (and, with pIP, the address settings) of pBridge->szIf into its interface file
// "/etc/sysconfig/network-scripts/ifcfg-<if>", keeping its other lines; the old file is kept beside it as
// "<file>.saved". 0; -1.
int ZUVLNetSetBridgeConfig(const ZUVO_NET_IP_CONF *pIP, const ZUVO_NET_BRIDGE *pBridge);
// Writes "/etc/dhcpd/dhcpd-<if>-<tag>.info" (enable="yes" or "no") and, when enabling, the server's
// configuration "/etc/dhcpd/dhcpd-<if>-<tag>.conf". 1; 0 on failure (the error record set to 0x0D00 only for a
// value the server would not accept).
int ZUVLNetSetDHCPServerConfigFiles(const ZUVO_NET_DHCP_SERVER *pServer, int fEnable);

// Addresses.

// The four numbers of a dotted address (each read as a C integer literal) into aParts. The number of parts
// read: 4 for a complete address (0x1000 for a malformed one).
int ZUVLNetSepIP(const char *szIP, int aParts[4]);
// 1 when szIP is a host address (first part 1 to 223 and not 127, the others 0 to 255), else 0 (0x1000).
int ZUVLNetIsIPAddr(const char *szIP);
// 1 when szMask is a netmask of contiguous one bits, which is then rewritten in place in plain dotted decimal;
// else 0 (0x1000).
int ZUVLNetIsIPMask(char *szMask);
// The prefix length (1 to 32) of the mask in aParts; 0 for the all-zero mask, or (0x1000) for a part above
// 255 or a one bit after a zero bit.
int ZUVLNetCalMask(const int aParts[4]);
// AF_INET for an IPv4 address text, AF_INET6 for an IPv6 one, else 0.
int ZUVLNetIPFamilyGet(const char *szIP);

// DNS resolver.

// Makes szServer (an IPv4 or IPv6 address) the only fixed DNS server. 0; -1 (0x0D00, or the list writer's).
int ZUVLNetDNSSet(const char *szServer);
// Writes the fixed DNS servers of pList (IPv4 or IPv6 addresses) to "/etc/resolv.conf.static", switches to
// mode "static" and refreshes "/etc/resolv.conf". 0; -1 (0x0D00, 0x0900, 0x0B00, 0x2800, the mode setter's);
// a failed write leaves the previous list and mode in force.
int ZUVLNetDNSListSet(const struct ZUVLSZLIST *pList);
// Stores the DNS mode, "static" or "auto", and refreshes "/etc/resolv.conf". 0; -1 (0x0D00, the setter's).
int ZUVLNetDNSModeSet(const char *szMode);
// Installs "/etc/resolv.conf" from the fixed servers (mode static), the PPPoE link's file or the DHCP
// client's file, and reloads the DDNS and relay daemons when it changed; a failure puts the previous file
// back. The fixed-server hand-over file is removed in every case. 0; -1 (0x0400, 0x2800, 0x3B00, 0x2A00).
int ZUVLNetDNSUpdate(void);

#ifdef __cplusplus
}
#endif
