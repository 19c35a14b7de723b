// The two kinds of port getter that differ only by their key or range: a port from a settings key with a
// default, and a fixed range.
#include <cstdio>
#include <syslog.h>

#include "core/internal.h"
#include "services/firewall/firewall_internal.h"
#include "zuvocore/err.h"
#include "zuvoservices/firewall.h"

using zuvo::platform::Log;

namespace zuvo::services::firewall {

namespace {

bool CheckAddress(ZUVLSZLIST **ppList)
{
    if (ppList == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return false;
    }
    *ppList = nullptr;
    return true;
}

} // namespace

int KeyPortGet(const char *key, const char *dflt, ZUVLSZLIST **ppList)
{
    if (!CheckAddress(ppList)) {
        return -1;
    }
    char port[16];
    const int r = ReadSetting(key, port, sizeof port);
    if (r < 0) {
        Log(LOG_ERR, "%s:%d Failed to get val of '%s', errno=0x%X", __FILE_NAME__, __LINE__, key, ZUVLCErrGet());
        return 0;
    }
    return PushPort(ppList, r > 0 ? port : dflt);
}

int RangePortGet(int lo, int hi, ZUVLSZLIST **ppList)
{
    if (!CheckAddress(ppList)) {
        return -1;
    }
    *ppList = ZUVLCSzListAlloc(128);
    if (*ppList == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to allocate for ports number, errno=0x%X", __FILE_NAME__, __LINE__, ZUVLCErrGet());
        return -1;
    }
    if (ZUVOFirewallPortGetterEnabled()) {
        char range[32];
        std::snprintf(range, sizeof range, "%d-%d", lo, hi);
        return ZUVLCSzListPush(ppList, range) < 0 ? -1 : 0;
    }
    return 0;
}

} // namespace zuvo::services::firewall
