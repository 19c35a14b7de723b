// The Active Directory attempt of a join, on the join's working copy: the domain's DNS name, its LDAP servers
// and NetBIOS name are found where the request left them empty, the appliance's names are checked against
// the domain, a Kerberos ticket is taken and the samba join writes smb.conf. Returns 0; -1.
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvoservices/domain.h"

namespace {

constexpr char kSource[] = "wins_join1";
constexpr char kFunc[] = "WINIAdsJoin";

bool HasPlaceholder(const char *szServers)
{
    return std::strchr(szServers, '*') != nullptr;
}

} // namespace

// Fills the empty fields of pInfo in place. The DNS name has to come first: the LDAP search, the
// last NetBIOS lookup and the Kerberos principal are all built on it.
int WINIAdsJoin(ZUVO_WIN_JOIN_INFO *pInfo)
{
    using zuvo::platform::Log;
    Log(LOG_ERR, "%s:%d Use ads join", kSource, __LINE__);
    if (pInfo == nullptr || pInfo->szDomain == nullptr || pInfo->szUser == nullptr || pInfo->szPass == nullptr) {
        Log(LOG_ERR, "%s:%d ads join:invalid parameter", kSource, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // The requested name wins, then the realm lookup. Failing both, the domain itself serves if it
    // has a dot: "corp.example.com" is taken over, "CORP" ends the join.
    if (pInfo->szFQDN[0] != '\0') {
        Log(LOG_ERR, "%s:%d ads join: use FQDN=%s", kSource, __LINE__, pInfo->szFQDN);
    } else if (WINIGetRealm(pInfo) == 0) {
        Log(LOG_ERR, "%s:%d ads join: get FQDN=%s", kSource, __LINE__, pInfo->szFQDN);
    } else if (std::strchr(pInfo->szDomain, '.') != nullptr) {
        zuvo::services::domain::CopyCut(pInfo->szDomain, pInfo->szFQDN, sizeof pInfo->szFQDN);
        Log(LOG_ERR, "%s:%d ads join: use FQDN=%s", kSource, __LINE__, pInfo->szFQDN);
    } else {
        Log(LOG_ERR, "%s(%d) ads get FQDN name fail", kFunc, __LINE__);
        return -1;
    }

    // Cleared so that an address left in the record cannot pass for a result of this search. A
    // failed search is only logged, since the DNS name can still answer the NetBIOS lookup below.
    std::memset(pInfo->szKDC, 0, sizeof pInfo->szKDC);
    if (ZUVOWinISearchLDAP(pInfo->szFQDN) == 1 && ZUVOWinIGetKDCIP(pInfo->szKDC, sizeof pInfo->szKDC) == 1) {
        Log(LOG_ERR, "%s:%d ads join: get dc ip=%s", kSource, __LINE__, pInfo->szKDC);
    } else {
        Log(LOG_ERR, "%s:%d ads join: dc ip failed", kSource, __LINE__);
    }

    if (pInfo->szNetBIOS[0] != '\0') {
        Log(LOG_ERR, "%s:%d ads join: use domain netbios name=%s", kSource, __LINE__, pInfo->szNetBIOS);
    } else if (pInfo->szDCServer[0] != '\0' && WINIWorkgroup(pInfo->szNetBIOS, 127, pInfo->szDCServer) == 0) {
        Log(LOG_ERR, "%s:%d ads join: get domain netbios name=%s", kSource, __LINE__, pInfo->szNetBIOS);
    }
    // Only an empty server list or one with a placeholder is widened to the servers found and then
    // to the DNS name; a list of fixed servers is not.
    if (pInfo->szNetBIOS[0] == '\0' && (pInfo->szDCServer[0] == '\0' || HasPlaceholder(pInfo->szDCServer))) {
        if ((pInfo->szKDC[0] != '\0' && WINIWorkgroup(pInfo->szNetBIOS, 127, pInfo->szKDC) == 0) ||
            WINIWorkgroup(pInfo->szNetBIOS, 127, pInfo->szFQDN) == 0) {
            Log(LOG_ERR, "%s:%d ads join: get domain netbios name=%s", kSource, __LINE__, pInfo->szNetBIOS);
        } else {
            Log(LOG_ERR, "%s:%d ads join: query netbios name failed", kSource, __LINE__);
            return -1;
        }
    }

    if (WINICheckDCNameConflict(pInfo->szNetBIOS) == 1) {
        ZUVOWinState1Set(kFunc, "Invalid workgroup name.");
        return -1;
    }
    // Unlike the name conflict above, this one is only logged and the join goes on.
    if (CheckDNSHostConflict(pInfo->szFQDN) == 1) {
        Log(LOG_ERR, "%s:%d DNS server exist [%s] record, but it seems like an another client", kSource, __LINE__,
            pInfo->szFQDN);
    }

    // The login with addresses already runs kinit twice when controllers are given, so a list with
    // a placeholder can lead to three runs, the last without addresses. A fixed list ends after
    // the first call.
    if (WINIDoKrb5Login(pInfo, 1) != 0) {
        if (pInfo->szDCServer[0] != '\0' && HasPlaceholder(pInfo->szDCServer)) {
            if (WINIDoKrb5Login(pInfo, 0) != 0) {
                Log(LOG_ERR, "%s:%d krb5 login without ip failed", kSource, __LINE__);
                return -1;
            }
        } else {
            Log(LOG_ERR, "%s:%d krb5 login with ip failed", kSource, __LINE__);
            return -1;
        }
    }
    // The second call, with LDAP signing, runs only if the first failed, be it in the join or in
    // the rewrite of smb.conf.
    if (WINIAdsJoinSetConf(pInfo, 0) == 0 || WINIAdsJoinSetConf(pInfo, 1) == 0) {
        return 0;
    }
    return -1;
}
