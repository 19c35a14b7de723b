// The SID of the joined domain, asked of winbind by the membership name (the realm for ADS, else the
// workgroup) and then by the workgroup. Returns 1 with the SID; 0 when the server is not a domain member or
// the file service is off; -1 (the membership unreadable, 0xDB00 winbind knows neither name).
#include "core/internal.h"
#include "zuvoservices/domain.h"

int ZUVOWinDomSidGet(char *szBuf, int cbBuf)
{
    if (szBuf == nullptr || cbBuf <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char name[256];
    int fDomain = 0;
    int fSamba = 0;
    if (WINIQuery1(name, sizeof name, &fDomain, &fSamba) != 0) {
        return -1;
    }
    if (fDomain == 0 || fSamba == 0) {
        return 0;
    }
    if (WINIWbinfoDomSidRun(name, szBuf, cbBuf) == 0) {
        return 1;
    }
    char workgroup[256];
    if (ZUVOWinWorkgroupGet(workgroup, sizeof workgroup) != 0) {
        return -1;
    }
    if (WINIWbinfoDomSidRun(workgroup, szBuf, cbBuf) == 0) {
        return 1;
    }
    ZUVLC_ERR_SET(ZUVO_ERR_DOMAIN_SID);
    return -1;
}
