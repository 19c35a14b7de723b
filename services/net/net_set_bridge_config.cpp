// Writes the bridge role and, when given, the address settings of one interface into its interface file,
// keeping the file's other lines and a copy of the old file beside it. Returns 0; -1.
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <syslog.h>

#include "platform/platform.h"
#include "services/common/shell_value.h"
#include "services/net/net_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/proc.h"
#include "zuvocore/szhash.h"

using namespace zuvo::services::net;

namespace {

struct Hashes {
    ZUVLSZHASH *set = nullptr;
    ZUVLSZHASH *del = nullptr;
    ~Hashes()
    {
        ZUVLCSzHashFree(set);
        ZUVLCSzHashFree(del);
    }
};

bool Set(Hashes &h, const char *key, const char *value)
{
    return ZUVLCSzHashSetValue(&h.set, key, value) >= 0;
}

bool Del(Hashes &h, const char *key)
{
    return ZUVLCSzHashSetValue(&h.del, key, "") >= 0;
}

// The keys of the role; false for a role that is none of the four.
bool RoleKeys(Hashes &h, const ZUVO_NET_BRIDGE &bridge, bool &ok)
{
    switch (bridge.type) {
    case ZUVO_NET_BRIDGE_NONE:
        ok = Del(h, "TYPE") && Del(h, "PRIMARY") && Del(h, "BRIDGE");
        break;
    case ZUVO_NET_BRIDGE_MASTER:
    case ZUVO_NET_BRIDGE_LOCAL_LAN:
        ok = Set(h, "TYPE", "bridge") && Set(h, "PRIMARY", bridge.szPeer) && Del(h, "BRIDGE");
        break;
    case ZUVO_NET_BRIDGE_MEMBER:
        ok = Set(h, "BRIDGE", bridge.szPeer) && Del(h, "TYPE") && Del(h, "PRIMARY");
        break;
    default:
        return false;
    }
    ok = ok && (bridge.type == ZUVO_NET_BRIDGE_LOCAL_LAN ? Set(h, "LOCAL_LAN", "yes") : Del(h, "LOCAL_LAN"));
    return true;
}

bool AddressKeys(Hashes &h, const ZUVO_NET_IP_CONF &ip)
{
    if (!Set(h, "ONBOOT", ip.fOnBoot ? "yes" : "no")) {
        return false;
    }
    if (ip.fStatic) {
        return Set(h, "IPADDR", ip.szIP) && Set(h, "NETMASK", ip.szMask) && Set(h, "BOOTPROTO", "static");
    }
    return Set(h, "BOOTPROTO", "dhcp") && Del(h, "IPADDR") && Del(h, "NETMASK");
}

// The interface files are sourced by the start-up scripts as root, so an interface name must be one word
// that a shell takes as it stands.
bool IsInterfaceName(const char *szName)
{
    return IsPathSafeName(szName) && zuvo::services::IsShellSafeValue(szName);
}

// A static address is written in plain dotted decimal, as the mask is: the file holds the address the check
// read, not a spelling of it that the start-up scripts may read differently.
bool IsStaticAddress(ZUVO_NET_IP_CONF &ip)
{
    int a[4] = {};
    if (ZUVLNetIsIPAddr(ip.szIP) != 1 || ZUVLNetIsIPMask(ip.szMask) != 1 || ZUVLNetSepIP(ip.szIP, a) != 4) {
        return false;
    }
    std::snprintf(ip.szIP, sizeof ip.szIP, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    return true;
}

// A peer is named only by the roles that have one.
bool IsPeerNeeded(int type)
{
    return type == ZUVO_NET_BRIDGE_MASTER || type == ZUVO_NET_BRIDGE_LOCAL_LAN || type == ZUVO_NET_BRIDGE_MEMBER;
}

} // namespace

int ZUVLNetSetBridgeConfig(const ZUVO_NET_IP_CONF *pIP, const ZUVO_NET_BRIDGE *pBridge)
{
    if (pBridge == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Wrong Parameter.", __FILE_NAME__, __LINE__);
        return -1;
    }
    ZUVO_NET_BRIDGE bridge = *pBridge;
    bridge.szIf[sizeof bridge.szIf - 1] = '\0';
    bridge.szPeer[sizeof bridge.szPeer - 1] = '\0';
    ZUVO_NET_IP_CONF ip{};
    if (pIP != nullptr) {
        ip = *pIP;
        ip.szIP[sizeof ip.szIP - 1] = '\0';
        ip.szMask[sizeof ip.szMask - 1] = '\0';
    }
    const bool addressOk = pIP == nullptr || !ip.fStatic || IsStaticAddress(ip);
    if (!IsInterfaceName(bridge.szIf) || (IsPeerNeeded(bridge.type) && !IsInterfaceName(bridge.szPeer)) ||
        !addressOk) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Wrong Parameter.", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    Hashes h;
    h.set = ZUVLCSzHashAlloc(1024);
    h.del = ZUVLCSzHashAlloc(1024);
    if (h.set == nullptr || h.del == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    const std::string file = std::string(kIfcfgPrefix) + bridge.szIf;
    bool ok = Set(h, "DEVICE", bridge.szIf);
    if (!RoleKeys(h, bridge, ok)) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to set bridge config with wrong type.", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (ok && pIP != nullptr) {
        ok = AddressKeys(h, ip);
    }
    if (!ok) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    struct stat st;
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        const std::string saved = file + ".saved";
        char *argv[] = {const_cast<char *>("cp"), const_cast<char *>("-f"), const_cast<char *>(file.c_str()),
                        const_cast<char *>(saved.c_str()), nullptr};
        // The copy is a courtesy for whoever undoes the change by hand; the rewrite does not depend on it.
        (void)ZUVLCProcExecArgvEx("/bin/cp", argv, nullptr);
    }
    return ZUVLCFileSetKeys(file.c_str(), h.set, h.del, "%s=%s\n") < 0 ? -1 : 0;
}
