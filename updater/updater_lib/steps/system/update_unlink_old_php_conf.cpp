// Removes the web server's old PHP settings, which the current release keeps elsewhere. Returns 0 when the
// file is gone (also when it never was there), -1 when it exists and cannot be removed.
#include <cerrno>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"

int UpdateUnlinkOldPHPConf(void)
{
    int result = 0;
    if (unlink("/usr/zuvo/etc/php.ini") != 0 && errno != ENOENT) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to remove /usr/zuvo/etc/php.ini, errno=(%m)",
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        result = -1;
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d %s, err: %d", CONFIG_UPDATE_STEP_SOURCE, __LINE__, __func__, result);
    return result;
}
