// Finds the LDAP servers of a domain through DNS ("net lookup ldap <name>" into kdc_ip). Returns 1 when the
// lookup succeeded, else 0 (logged).
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;

int ZUVOWinISearchLDAP(const char *szFQDN)
{
    ZUVLPROCOPT opt{};
    opt.szStdout = kKdcIp;
    if (szFQDN != nullptr && szFQDN[0] != '\0' && RunTool(kNet, {"lookup", "ldap", szFQDN}, &opt) == 0) {
        zuvo::platform::Log(LOG_ERR, "%s(%d) net lookup ldap success.", "ZUVOWinISearchLDAP", __LINE__);
        return 1;
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d lookup ldap fail,name=%s", __FILE_NAME__, __LINE__,
                        szFQDN != nullptr ? szFQDN : "");
    return 0;
}
