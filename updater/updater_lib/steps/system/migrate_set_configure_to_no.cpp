// Marks the appliance as not configured yet, before the spaces are assembled at every start, unless an
// installation left its marker ("/.WEBINST_OK" or "/.GRINST_OK", regular files). Returns 0, or -1 when the key
// cannot be written.
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/info.h"
#include "zuvocore/stat.h"

int MigrateSetConfigureToNo(void)
{
    using zuvo::platform::Log;
    if (ZUVLCFileExist("/.WEBINST_OK") == 1 || ZUVLCFileExist("/.GRINST_OK") == 1) {
        return 0;
    }
    if (ZUVLCINFOSetKeyValue("configured", "no") < 0) {
        Log(LOG_ERR, "%s:%d [%s] Failed to set 'configured' of /etc/zuvoinfo.conf to no", CONFIG_UPDATE_STEP_SOURCE,
            __LINE__, __func__);
        return -1;
    }
    Log(LOG_ERR, "%s:%d [%s] Success to set 'configured' of /etc/zuvoinfo.conf to no", CONFIG_UPDATE_STEP_SOURCE,
        __LINE__, __func__);
    return 0;
}
