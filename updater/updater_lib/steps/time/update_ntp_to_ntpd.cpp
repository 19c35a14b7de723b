// Moves the NTP switch "run_ntpdate" of "/etc/zuvoinfo.conf" to its new name "run_ntpd". Returns 0, also when
// there is no such key; -1 when a present key cannot be moved.
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/setting_steps.h"

using namespace zuvo::updater::steps;

int UpdateNtpToNtpd(void)
{
    int result = MoveInfoKey("run_ntpdate", "run_ntpd", "") < 0 ? -1 : 0;
    zuvo::platform::Log(LOG_ERR, "%s:%d updater: %s, err=%d", CONFIG_UPDATE_STEP_SOURCE, __LINE__, __func__, result);
    return result;
}
