// Creates the guest network "gbr" on a model with a wireless card: the subnet that follows the wireless
// bridge lbr0's, its DHCP server (configured, but left switched off unless it was on) and the guest bridge's
// interface file. A bridge subnet of prefix 31 or 32 leaves no guest addresses, and one whose next subnet is no
// unicast network (it wraps round, or lands on 127 or above 223) gives a network that cannot be used: in both
// cases nothing is written. Every failure is only logged; always returns 0.
// The configuration of a server that stays off is written by switching it on and off again: a run cut short
// in between would leave it on, and a rerun would take it for one the user had switched on. The server's
// being off is marked first (see kSwitchedOff), and a rerun that finds the mark switches it off again.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/file.h"
#include "zuvocore/stat.h"
#include "zuvoservices/net.h"

namespace {

constexpr const char kLbr0[] = "/etc/sysconfig/network-scripts/ifcfg-lbr0";
constexpr const char kGbr[] = "/etc/sysconfig/network-scripts/ifcfg-gbr";
constexpr const char kDhcpConf[] = "/etc/dhcpd/dhcpd-gbr-gbr.conf";
constexpr const char kDhcpInfo[] = "/etc/dhcpd/dhcpd-gbr-gbr.info";
// Stands while the guest server, off before the step, is switched on to write its configuration.
constexpr const char kSwitchedOff[] = "/etc/dhcpd/.dhcpd-gbr-gbr.switched_off";

// Writes the mark whole (temporary file, sync, rename). true when it stands.
bool MarkSwitchedOff()
{
    if (mkdir("/etc/dhcpd", 0755) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat st {};
    st.st_mode = S_IFREG | 0600;
    zuvo::core::SafeRewrite rewrite;
    return rewrite.Begin(kSwitchedOff, &st) == 0 && rewrite.Commit() == 0;
}

void ReadKey(const char *szKey, char *szBuf, int cbBuf)
{
    if (ZUVLCFileGetKeyValue(kLbr0, szKey, szBuf, cbBuf, 0) <= 0) {
        szBuf[0] = '\0';
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get key %s from file %s.", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                            szKey, kLbr0);
    }
}

uint32_t Value(const int a[4])
{
    return (static_cast<uint32_t>(a[0]) << 24) | (static_cast<uint32_t>(a[1]) << 16) |
           (static_cast<uint32_t>(a[2]) << 8) | static_cast<uint32_t>(a[3]);
}

void Dotted(uint32_t v, char *szBuf, size_t cbBuf)
{
    std::snprintf(szBuf, cbBuf, "%d.%d.%d.%d", static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 0xFF),
                  static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF));
}

void SetKey(const char *szKey, const char *szValue)
{
    if (ZUVLCFileSetKeyValue(kGbr, szKey, szValue, "%s=%s\n") < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to set key[%s] in [%s].", CONFIG_UPDATE_STEP_SOURCE, __LINE__, szKey,
                            kGbr);
    }
}

} // namespace

int UpdateGuestNetConf(void)
{
    if (ZUVLCFileCheckKeyValue("/etc.defaults/zuvoinfo.conf", "support_pci_wifi", "yes", 0) != 1 ||
        (ZUVLCFileExist(kDhcpConf) == 1 && ZUVLCFileExist(kGbr) == 1 && access(kSwitchedOff, F_OK) != 0)) {
        return 0;
    }
    char addr[20] = {};
    char mask[20] = {};
    ReadKey("IPADDR", addr, sizeof addr);
    ReadKey("NETMASK", mask, sizeof mask);
    if (ZUVLNetIsIPAddr(addr) != 1 || ZUVLNetIsIPMask(mask) != 1) {
        return 0;
    }
    int a[4] = {};
    int m[4] = {};
    if (ZUVLNetSepIP(addr, a) != 4 || ZUVLNetSepIP(mask, m) != 4) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get dhcp config value of Guest Net", CONFIG_UPDATE_STEP_SOURCE,
                            __LINE__);
        return 0;
    }
    const uint32_t A = Value(a);
    const uint32_t M = Value(m);
    const uint32_t N = (A + ~M + 1u) & M;
    const uint32_t firstOctet = N >> 24;
    if (~M < 3u || firstOctet < 1 || firstOctet > 223 || firstOctet == 127) {
        zuvo::platform::Log(LOG_ERR, "%s:%d No guest subnet follows %s/%s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, addr,
                            mask);
        return 0;
    }

    ZUVO_NET_DHCP_SERVER server{};
    char gateway[20];
    Dotted(N + 1u, gateway, sizeof gateway);
    Dotted(N + 2u, server.szRangeStart, sizeof server.szRangeStart);
    Dotted(N + ~M - 1u, server.szRangeEnd, sizeof server.szRangeEnd);
    std::snprintf(server.szIf, sizeof server.szIf, "%s", "gbr");
    std::snprintf(server.szTag, sizeof server.szTag, "%s", "gbr");
    std::snprintf(server.szMask, sizeof server.szMask, "%s", mask);
    std::snprintf(server.szRouter, sizeof server.szRouter, "%s", gateway);
    std::snprintf(server.szDns1, sizeof server.szDns1, "%s", gateway);
    server.lease = 86400;
    if (access(kSwitchedOff, F_OK) != 0 && ZUVLCFileCheckKeyValue(kDhcpInfo, "enable", "yes", 0) == 1) {
        ZUVLNetSetDHCPServerConfigFiles(&server, 1);
    } else if (access(kSwitchedOff, F_OK) != 0 && !MarkSwitchedOff()) {
        // Without the mark a run cut short could leave the server on: it is not switched on at all.
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to write %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, kSwitchedOff);
    } else {
        // Enabling writes the configuration; switching off again keeps it but leaves the server off.
        ZUVLNetSetDHCPServerConfigFiles(&server, 1);
        if (ZUVLNetSetDHCPServerConfigFiles(&server, 0) == 1) {
            unlink(kSwitchedOff);
        }
    }

    if (ZUVLCFileExist(kGbr) == 1) {
        SetKey("IPADDR", gateway);
        SetKey("NETMASK", mask);
        return 0;
    }
    ZUVO_NET_IP_CONF ip{};
    ip.fStatic = 1;
    ip.fOnBoot = 0;
    std::snprintf(ip.szIP, sizeof ip.szIP, "%s", gateway);
    std::snprintf(ip.szMask, sizeof ip.szMask, "%s", mask);
    ZUVO_NET_BRIDGE bridge{};
    bridge.type = ZUVO_NET_BRIDGE_LOCAL_LAN;
    std::snprintf(bridge.szIf, sizeof bridge.szIf, "%s", "gbr");
    std::snprintf(bridge.szPeer, sizeof bridge.szPeer, "%s", "gwlan");
    if (ZUVLNetSetBridgeConfig(&ip, &bridge) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to set ifcfg-gbr", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
    }
    return 0;
}
