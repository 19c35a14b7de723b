// Starts the rebuild of the domain user (kind 0) or group (kind 1) lists of one domain, or of every domain
// (NULL), in a detached worker, so that a slow controller delays no caller; a full rebuild then removes the
// lists of domains no longer listed. Returns 0 when the worker was
// started or a build of the kind already runs; -1 (0xD900 no trusted-domain support, 0x0D00 bad kind, the
// domain list unavailable, the fork failed).
#include <cerrno>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "services/domain/domain_list_internal.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;

int ZUVOWinDomainUGListUpdate(int kind, const char *szDomain)
{
    if (TrustDomainSupported() != 1) {
        return -1;
    }
    if (kind < 0 || kind > 1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const ListKind &k = kListKinds[kind];
    UniqueSzList domains(ZUVLCSzListAlloc(1024));
    if (!domains) {
        return -1;
    }
    ZUVLSZLIST *raw = domains.release();
    const int listed =
        szDomain != nullptr ? (ZUVLCSzListPush(&raw, szDomain) < 0 ? -1 : 0) : ZUVOWinGetAllTrustDomain(&raw);
    domains.reset(raw);
    if (listed != 0) {
        return -1;
    }
    if (BuilderPidFileGet(k.pidFile) > 0) {
        return 0;
    }
    const int forked = ZUVLCProcForkNoWaitChild();
    if (forked < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to fork(). errno=[%d/%m]", __FILE_NAME__, __LINE__, errno);
        return -1;
    }
    if (forked > 0) {
        zuvo::platform::Log(LOG_INFO, "%s:%d domain %s starts building.", __FILE_NAME__, __LINE__, k.word);
        return 0;
    }
    raw = domains.release();
    const int built = DomainUGListBuild(kind, &raw, szDomain == nullptr);
    domains.reset(raw);
    if (built != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d query domain user/group fail using specify domain=%s", __FILE_NAME__,
                            __LINE__, szDomain != nullptr ? szDomain : "(null)");
    }
    _exit(built != 0 ? 1 : 0);
}
