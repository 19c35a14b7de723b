// Puts the directory sources into the name-service switch of an appliance bound to an LDAP directory or
// joined to a Windows domain (LDAP wins when both are set). Returns 0 (also when neither is set); -1 when
// the switch could not be set (logged).
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/file.h"
#include "zuvoservices/domain.h"

int UpdateNsswitchConf(void)
{
    using zuvo::platform::Log;
    constexpr char kInfo[] = "/etc/zuvoinfo.conf";
    constexpr char kSwitch[] = "/etc/nsswitch.conf";
    if (ZUVLCFileCheckKeyValue(kInfo, "ldapbinded", "yes", 0) == 1) {
        if (ZUVOLDAPNsswitchSet(1) != 0) {
            Log(LOG_ERR, "%s:%d Failed to set ldap to [%s]", CONFIG_UPDATE_STEP_SOURCE, __LINE__, kSwitch);
            return -1;
        }
        return 0;
    }
    if (ZUVLCFileCheckKeyValue(kInfo, "domainjoined", "yes", 0) == 1 && ZUVOWinNsswitchSet(1) != 0) {
        Log(LOG_ERR, "%s:%d Failed to set winbind to [%s]", CONFIG_UPDATE_STEP_SOURCE, __LINE__, kSwitch);
        return -1;
    }
    return 0;
}
