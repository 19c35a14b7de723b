// Removes the SATA deep-sleep settings from a model whose defaults do not offer deep sleep. Failures are
// logged; always returns 0.
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/file.h"

int MigrateRemoveSataDeepSleep(void)
{
    using zuvo::platform::Log;
    constexpr const char *kInfo = "/etc/zuvoinfo.conf";
    char value[8] = {};
    // Only a defaults file that lacks the key tells that the model has no deep sleep; an unreadable one
    // tells nothing.
    if (ZUVLCFileGetKeyValue("/etc.defaults/zuvoinfo.conf", "sata_deep_sleep_en", value, sizeof value, 0) != 0) {
        return 0;
    }
    if (ZUVLCFileRemoveKey(kInfo, "sata_deep_sleep_en") < 0) {
        Log(LOG_ERR, "%s:%d Failed to ZUVLCFiIleRemoveKey: %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            "sata_deep_sleep_en");
    }
    if (ZUVLCFileRemoveKey(kInfo, "satadeepsleeptimer") < 0) {
        Log(LOG_ERR, "%s:%d Failed to ZUVLCFileRemoveKey: %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            "satadeepsleeptimer");
    }
    return 0;
}
