// Tells whether the file service is enabled: "runsamba" of "/etc/zuvoinfo.conf", read under the shared
// settings lock. Returns 1 for "yes" (any case); 0 otherwise, also when it cannot be read or locked.
#include <strings.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/lock.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;

int WINIIsSambaEnabled(void)
{
    constexpr unsigned kSettingsLock = 0x800;
    if (ZUVLCFileLock(kSettingsLock | ZUVLC_LOCK_SHARED, 10) != 0) {
        return 0;
    }
    char value[16];
    const int r = ZUVLCFileGetKeyValue(kInfoConf, "runsamba", value, sizeof value, 0);
    ZUVLCFileUnlock(kSettingsLock);
    return r > 0 && ::strcasecmp(value, "yes") == 0 ? 1 : 0;
}
