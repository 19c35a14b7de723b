// On a model without domain support, takes the appliance out of a Windows domain it was joined to (leaving for
// the workgroup "WorkGroup", the file service left alone) and switches the user homes off. Returns 0; -1 only
// when the leave failed.
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/samba/samba_steps.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/lock.h"
#include "zuvoservices/domain.h"

int MigrateCheckDomainConf(void)
{
    using zuvo::platform::Log;
    constexpr unsigned kInfoLock = 0x800;
    auto supported = [] { return ZUVLCFileCheckKeyValue("/etc.defaults/zuvoinfo.conf", "supportdomain", "yes", 0); };
    if (supported() == 1 || IsDomainEnabled() == 0) {
        Log(LOG_ERR, "%s:%d [%s] Skip removing domain config (is_support: %d, is_enabled: %d)",
            CONFIG_UPDATE_STEP_SOURCE, __LINE__, __func__, supported(), IsDomainEnabled());
        return 0;
    }
    char workgroup[] = "WorkGroup";
    char empty[] = "";
    ZUVO_WIN_JOIN_INFO leave{};
    leave.iMode = 0;
    leave.blKeepService = 1;
    leave.szDomain = workgroup;
    leave.szUser = empty;
    leave.szPass = empty;
    if (ZUVOWinJoin1(&leave) < 0) {
        Log(LOG_ERR, "%s:%d Failed to clear domain info, errno=[0x%04X %s:%d]", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            ZUVLC_ERR_ARGS);
        Log(LOG_ERR, "%s:%d [%s] %s to removing config of domain", CONFIG_UPDATE_STEP_SOURCE, __LINE__, __func__,
            "Failed");
        return -1;
    }
    if (ZUVOWinSetDomainJoined(0) != 0) {
        Log(LOG_ERR, "%s:%d set domain config fail, errno=[0x%04X %s:%d]", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            ZUVLC_ERR_ARGS);
    }
    if (ZUVLCFileLock(kInfoLock | ZUVLC_LOCK_EXCLUSIVE, 5) == 0) {
        ZUVLCFileSetKeyValue("/etc/zuvoinfo.conf", "enableduserhome", "no", "%s=\"%s\"\n");
        ZUVLCFileUnlock(kInfoLock);
    }
    Log(LOG_ERR, "%s:%d [%s] %s to removing config of domain", CONFIG_UPDATE_STEP_SOURCE, __LINE__, __func__,
        "Success");
    return 0;
}
