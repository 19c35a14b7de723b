// Removes the settings of the old manual utility, which no release reads any more. Returns 0 when the file is
// gone (also when it never was there), -1 when it exists and cannot be removed.
#include <cerrno>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"

int UpdateUnlinkManUtil(void)
{
    constexpr const char *kPath = "/usr/zuvo/etc/manutil.conf";
    int result = 0;
    if (unlink(kPath) != 0 && errno != ENOENT) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to update [%s], errno=%m", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                            kPath);
        result = -1;
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d %s, err: %d", CONFIG_UPDATE_STEP_SOURCE, __LINE__, __func__, result);
    return result;
}
