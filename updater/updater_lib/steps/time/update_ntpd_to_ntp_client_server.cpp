// Moves the NTP switch "run_ntpd" of "/etc/zuvoinfo.conf" to "run_ntp_client" and always writes
// run_ntp_server="no". Returns 0; -1 when a present run_ntpd cannot be moved or run_ntp_server cannot be written.
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"

using namespace zuvo::updater::steps;

int UpdateNtpdToNtpClientServer(void)
{
    int result = MoveInfoKey("run_ntpd", "run_ntp_client", " ") < 0 ? -1 : 0;
    if (ZUVLCFileSetKeyValue(kInfoFile, "run_ntp_server", "no", kInfoFormat) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to add run_ntp_server in /etc/zuvoinfo.conf. " ZUVLC_ERR_FMT,
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    return result;
}
