// Tells whether the appliance is a Windows-domain member by smb.conf's [global] section. Returns 1 for
// security "domain" or "ads", else 0, also when the membership cannot be read (logged).
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/samba/samba_steps.h"
#include "zuvocore/err.h"
#include "zuvoservices/domain.h"

int IsDomainEnabled(void)
{
    char name[256];
    int fDomain = 0;
    if (WINIQuery1(name, sizeof name, &fDomain, nullptr) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to WINIQuery1." ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                            ZUVLC_ERR_ARGS);
        return 0;
    }
    return fDomain;
}
