// Learns the domain's realm from its controllers: the given controllers first, then the NetBIOS name, then
// the LDAP servers found through DNS; the "Realm" that answers replaces szFQDN when it differs (ignoring
// case). Returns 0; -1 (no source answered, adsinfo unreadable, an empty realm), logged.
#include <cerrno>
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/unicode.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;
using zuvo::platform::Log;

int WINIGetRealm(ZUVO_WIN_JOIN_INFO *pInfo)
{
    if (pInfo == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    bool answered = pInfo->szDCServer[0] != '\0' && WINIAdsInfoGet(pInfo->szDCServer) == 0;
    if (!answered && pInfo->szNetBIOS[0] != '\0') {
        ZUVLPROCOPT opt{};
        opt.szStdout = kAdsInfo;
        answered = RunTool(kNet, {"ads", "info", "-w", pInfo->szNetBIOS}, &opt) == 0 ||
                   RunTool(kNet, {"ads", "info", "-S", pInfo->szNetBIOS}, &opt) == 0;
    }
    if (!answered && pInfo->szKDC[0] != '\0') {
        answered = WINIAdsInfoGet(pInfo->szKDC) == 0;
    }
    if (!answered) {
        Log(LOG_ERR, "%s(%d) can't get ads realm", "WINIGetRealm", __LINE__);
        return -1;
    }
    char realm[1024] = {};
    const int r = ZUVLCFileGetKeyValue(kAdsInfo, "Realm", realm, sizeof realm, 0);
    if (r < 0 && ZUVLCErrGet() != ZUVLC_ERR_NOT_FOUND) {
        Log(LOG_ERR, "%s(%d) can't open file adsinfo, error is [%d]", "WINIGetRealm", __LINE__, errno);
        return -1;
    }
    if (r <= 1) {
        Log(LOG_ERR, "%s:%d get empty realm", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (ZUVLCUnicodeUTF8StrCaseCmp(realm, pInfo->szFQDN) != 0) {
        CopyCut(realm, pInfo->szFQDN, sizeof pInfo->szFQDN);
    }
    Log(LOG_ERR, "write realm = %s", pInfo->szFQDN);
    return 0;
}
