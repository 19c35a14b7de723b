// Stores the DNS mode ("static" or "auto", exactly) as dns_mode of the settings file and refreshes the
// resolver file. Returns 0; -1 with 0x0D00 for another value, else the code of the setter or the refresh.
#include <cstring>

#include "zuvocore/err.h"
#include "zuvocore/info.h"
#include "zuvoservices/net.h"

int ZUVLNetDNSModeSet(const char *szMode)
{
    ZUVLC_CHECK_ARG_TEXT(szMode != nullptr, "((void *)0) != szMode", -1);
    if (std::strcmp(szMode, "static") != 0 && std::strcmp(szMode, "auto") != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (ZUVLCINFOSetKeyValue("dns_mode", szMode) != 0) {
        return -1;
    }
    return ZUVLNetDNSUpdate() == 0 ? 0 : -1;
}
