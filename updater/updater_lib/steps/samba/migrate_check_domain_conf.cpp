// On a model without domain support, takes the appliance out of a Windows domain it was joined to (leaving for
// the workgroup "WorkGroup", the file service left alone) and switches the user homes off. A leave cut short
// after smb.conf already names the workgroup still records the domain as joined: a later run finishes it.
// Returns 0; -1 when the leave failed, or the user homes could not be switched off or the domain recorded as left.
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/samba/samba_steps.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/lock.h"
#include "zuvoservices/domain.h"

namespace {

constexpr char kInfo[] = "/etc/zuvoinfo.conf";
constexpr char kHomes[] = "enableduserhome";

// smb.conf's [global] makes the server a stand-alone one: what the leave writes.
bool SmbConfSaysUser()
{
    char security[64] = {};
    return ZUVLCFileGetSectionValue("/usr/zuvo/etc/smb.conf", "global", "security", security, sizeof security) == 0 &&
           std::strcmp(security, "user") == 0;
}

// Sets the user homes switch under the settings lock. The lock held elsewhere, like a write that fails, gives -1:
// a switch skipped while the step goes on would stay on with nothing left to tell a later run.
int SetHomes(const char *value)
{
    constexpr unsigned kInfoLock = 0x800;
    if (ZUVLCFileLock(kInfoLock | ZUVLC_LOCK_EXCLUSIVE, 5) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to lock %s to set %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, kInfo,
                            kHomes);
        return -1;
    }
    const int rc = ZUVLCFileSetKeyValue(kInfo, kHomes, value, "%s=\"%s\"\n") < 0 ? -1 : 0;
    ZUVLCFileUnlock(kInfoLock);
    if (rc != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to set %s to %s in %s" ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE,
                            __LINE__, kHomes, value, kInfo, ZUVLC_ERR_ARGS);
    }
    return rc;
}

int Failed()
{
    zuvo::platform::Log(LOG_ERR, "%s:%d [%s] %s to removing config of domain", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                        "MigrateCheckDomainConf", "Failed");
    return -1;
}

} // namespace

int MigrateCheckDomainConf(void)
{
    using zuvo::platform::Log;
    auto supported = [] { return ZUVLCFileCheckKeyValue("/etc.defaults/zuvoinfo.conf", "supportdomain", "yes", 0); };
    const int enabled = supported() == 1 ? 0 : IsDomainEnabled();
    // The leave writes smb.conf before the joined flag, and the flag goes last here: a flag still set beside an
    // smb.conf of the workgroup is a leave that was cut short.
    const bool unfinished =
        enabled == 0 && ZUVLCFileCheckKeyValue(kInfo, "domainjoined", "yes", 0) == 1 && SmbConfSaysUser();
    if (supported() == 1 || (enabled == 0 && !unfinished)) {
        Log(LOG_ERR, "%s:%d [%s] Skip removing domain config (is_support: %d, is_enabled: %d)",
            CONFIG_UPDATE_STEP_SOURCE, __LINE__, __func__, supported(), IsDomainEnabled());
        return 0;
    }
    // The homes go off before the leave, whose end clears the joined flag: a run cut short between the two
    // would leave them on with nothing left to tell that the leave was this step's.
    char homes[64] = {};
    const bool homesWereOn =
        ZUVLCFileGetKeyValue(kInfo, kHomes, homes, sizeof homes, 0) > 0 && std::strcmp(homes, "no") != 0;
    if (SetHomes("no") != 0) {
        return Failed();
    }
    if (enabled != 0) {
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
            // Still a member: the homes are as they were (a switch that was absent reads as off).
            if (homesWereOn) {
                SetHomes(homes);
            }
            return Failed();
        }
    }
    // A flag left set would bring the domain back into the name-service switch when the services start; kept
    // beside smb.conf's workgroup, it lets a later run finish the leave.
    if (ZUVOWinSetDomainJoined(0) != 0) {
        Log(LOG_ERR, "%s:%d set domain config fail, errno=[0x%04X %s:%d]", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            ZUVLC_ERR_ARGS);
        return Failed();
    }
    Log(LOG_ERR, "%s:%d [%s] %s to removing config of domain", CONFIG_UPDATE_STEP_SOURCE, __LINE__, __func__,
        "Success");
    return 0;
}
