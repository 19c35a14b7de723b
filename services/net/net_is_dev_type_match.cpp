// 1 when the interface is among those listed for the type, else 0 (0x0D00, 0xBC00 when it is not listed).
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "services/net/net_internal.h"
#include "zuvocore/err.h"

using namespace zuvo::services::net;

int ZUVLNetIsDevTypeMatch(const char *szName, int type)
{
    if (szName == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    ZUVO_NET_IF_INFO info[kMaxInterfaces] = {};
    int n = ZUVLNetGetInterfaceInfo(info, kMaxInterfaces, type);
    if (n <= 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to ZUVLNetGetInterfaceInfo(0x%X)=[%d], zuvoerr=[0x%04X]",
                            __FILE_NAME__, __LINE__, type, n, ZUVLCErrGet());
        return 0;
    }
    for (int i = 0; i < n; i++) {
        if (std::strcmp(info[i].szName, szName) == 0) {
            return 1;
        }
    }
    ZUVLC_ERR_SET(ZUVO_ERR_NET_NO_IF);
    return 0;
}
