// The ports of the FTP server: its control port ("ftpport", 21 when absent or empty) and its passive range
// ("ftplowport" to "ftphighport" when both are set; the default range when either is 0). Returns 0 (with no
// list when a key cannot be read); -1 for a NULL address.
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "services/firewall/firewall_internal.h"
#include "zuvocore/err.h"
#include "zuvoservices/firewall.h"
#include "zuvoservices/ftp.h"

using namespace zuvo::services::firewall;
using zuvo::platform::Log;

int ZUVOFirewallFtpPortGet(ZUVLSZLIST **ppList)
{
    if (ppList == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    *ppList = nullptr;
    char port[16];
    if (ReadSetting("ftpport", port, sizeof port) < 0) {
        Log(LOG_ERR, "%s:%d Failed to get val of 'ftpport', errno=0x%X", __FILE_NAME__, __LINE__, ZUVLCErrGet());
        return 0;
    }
    char low[16];
    char high[16];
    const int rLow = ReadSetting("ftplowport", low, sizeof low);
    const int rHigh = rLow < 0 ? -1 : ReadSetting("ftphighport", high, sizeof high);
    if (rLow < 0 || rHigh < 0) {
        Log(LOG_ERR, "%s:%d Failed to get val of 'ftp low/high port', errno=0x%X", __FILE_NAME__, __LINE__,
            ZUVLCErrGet());
        return 0;
    }
    if (PushPort(ppList, port[0] != '\0' ? port : "21") != 0) {
        return -1;
    }
    if (rLow > 0 && rHigh > 0 && ZUVOFirewallPortGetterEnabled()) {
        char range[40];
        if (std::strcmp(low, "0") == 0 || std::strcmp(high, "0") == 0) {
            int lo = 0;
            int hi = 0;
            ZUVOFtpDefaultPasvPortGet(&lo, &hi);
            std::snprintf(range, sizeof range, "%d-%d", lo, hi);
        } else {
            std::snprintf(range, sizeof range, "%s-%s", low, high);
        }
        if (ZUVLCSzListPush(ppList, range) < 0) {
            return -1;
        }
    }
    return 0;
}
