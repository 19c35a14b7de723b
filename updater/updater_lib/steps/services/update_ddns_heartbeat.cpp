// Switches the heartbeat on ("enable_heartbeat" = "yes") in the section of the appliance maker's own DDNS
// service in "/etc/ddns.conf", when that section holds at least one key. Always 0.
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvocore/file.h"

using namespace zuvo::updater::steps;

int UpdateDDNSHeartbeat(void)
{
    UniqueSzHash hash(ZUVLCSzHashAlloc(1024));
    if (!hash) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Out of memory", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return 0;
    }
    ZUVLSZHASH *pHash = hash.release();
    int n = ZUVLCFileGetSection(kDdnsFile, kDdnsOwnSection, &pHash);
    hash.reset(pHash);
    if (n > 0) {
        ZUVLCFileSetSectionValue(kDdnsFile, kDdnsOwnSection, "enable_heartbeat", "yes", "\t%s=%s\n");
    }
    return 0;
}
