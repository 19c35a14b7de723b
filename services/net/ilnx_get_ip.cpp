// The IPv4 address of an interface that carries addresses: the DHCP client's when the interface takes its
// address by DHCP, else the fixed one of its interface file.
// Returns 1; 0 with the buffer cleared when the interface carries none; -1 (0x0D00, or not found).
#include <cstring>
#include <string>
#include <syslog.h>

#include "platform/platform.h"
#include "services/net/net_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"

using namespace zuvo::services::net;

int ZUVOILnxGetIP(const char *szIf, char *szBuf, int cbBuf)
{
    if (szIf == nullptr || szIf[0] == '\0' || szBuf == nullptr || cbBuf <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (ZUVLNetIsDevTypeMatch(szIf, ZUVO_NET_IF_CARRIER) == 0) {
        std::memset(szBuf, 0, static_cast<size_t>(cbBuf));
        return 0;
    }
    const std::string file = BlZUVOLnxIsDHCP(szIf) == 1 ? std::string(kDhcpcPrefix) + szIf + ".info"
                                                         : std::string(kIfcfgPrefix) + szIf;
    if (ZUVLCFileGetKeyValue(file.c_str(), "IPADDR", szBuf, cbBuf, 0) > 0) {
        return 1;
    }
    std::memset(szBuf, 0, static_cast<size_t>(cbBuf));
    zuvo::platform::Log(LOG_ERR, "%s:%d Failed to ZUVLCFileGetKeyValue(IPADDR) zuvoerr=[0x%04X]", __FILE_NAME__,
                        __LINE__, ZUVLCErrGet());
    return -1;
}
