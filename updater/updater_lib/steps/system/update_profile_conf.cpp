// Renews the login profile from the defaults and removes what older releases added around it: the preload
// list and the administrator's own profile. Failures are logged; always returns 0.
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/proc.h"

int UpdateProfileConf(void)
{
    using zuvo::platform::Log;
    constexpr const char *kPreload = "/etc/ld.so.preload";
    constexpr const char *kDefaults = "/etc.defaults/profile";
    constexpr const char *kProfile = "/etc/profile";
    constexpr const char *kAdminProfile = "/var/services/homes/admin/.profile";
    if (ZUVLCProcExec("/bin/rm", "-f", kPreload, nullptr, nullptr) < 0) {
        Log(LOG_ERR, "%s:%d Fail to remove [%s]", CONFIG_UPDATE_STEP_SOURCE, __LINE__, kPreload);
    }
    if (ZUVLCProcExec("/bin/cp", "-f", kDefaults, kProfile, nullptr) < 0) {
        Log(LOG_ERR, "%s:%d Fail to cp [%s] to [%s]", CONFIG_UPDATE_STEP_SOURCE, __LINE__, kDefaults, kProfile);
    }
    if (ZUVLCProcExec("/bin/rm", "-f", kAdminProfile, nullptr, nullptr) < 0) {
        Log(LOG_ERR, "%s:%d Fail to remove [%s]", CONFIG_UPDATE_STEP_SOURCE, __LINE__, kAdminProfile);
    }
    return 0;
}
