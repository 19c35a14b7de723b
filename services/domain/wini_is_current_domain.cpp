// Tells whether a domain name is the joined one: the "workgroup" of smb.conf, ignoring ASCII case. Returns
// 1; 0 otherwise (0x0F00; 0x0D00 for a NULL or empty name; the workgroup unreadable).
#include <strings.h>

#include "core/internal.h"
#include "zuvoservices/domain.h"

int WINIIsCurrentDomain(const char *szName)
{
    if (szName == nullptr || szName[0] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    char workgroup[256];
    if (ZUVOWinWorkgroupGet(workgroup, sizeof workgroup) != 0) {
        return 0;
    }
    if (::strcasecmp(szName, workgroup) == 0) {
        return 1;
    }
    ZUVLC_ERR_SET(ZUVO_ERR_NOT_CURRENT_DOMAIN);
    return 0;
}
