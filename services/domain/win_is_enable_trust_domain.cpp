// Switches trusted domains on (flag non-zero) or off: "enabletrustdomain" of "/etc/zuvoinfo.conf", written
// under the exclusive settings lock. Returns 0; -1 (0xD900 the model has no trusted domains, the lock not
// obtained, the write failed).
#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/lock.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;

int ZUVOWinIsEnableTrustDomain(int flag)
{
    if (TrustDomainSupported() != 1) {
        return -1;
    }
    if (ZUVLCFileLock(kSettingsLock | ZUVLC_LOCK_EXCLUSIVE, 5) != 0) {
        return -1;
    }
    const int r = ZUVLCFileSetKeyValue(kInfoConf, "enabletrustdomain", flag != 0 ? "yes" : "no", "%s=\"%s\"\n");
    ZUVLCFileUnlock(kSettingsLock);
    return r == 1 ? 0 : -1;
}
