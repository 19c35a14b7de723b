// Copies the number of LAN ports of the model from the defaults into the current settings, which older
// releases did not carry. Returns 0, or -1 when the defaults lack it or it cannot be written.
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"

int MigrateCheckInfoMaxLanPort(void)
{
    using zuvo::platform::Log;
    char value[32] = {};
    if (ZUVLCFileGetKeyValue("/etc.defaults/zuvoinfo.conf", "maxlanport", value, sizeof value, 0) < 1) {
        Log(LOG_ERR, "%s:%d [%s] failed to get maxlanport from /etc.defaults/zuvoinfo.conf errno=" ZUVLC_ERR_FMT,
            CONFIG_UPDATE_STEP_SOURCE, __LINE__, __func__, ZUVLC_ERR_ARGS);
        Log(LOG_ERR, "%s:%d [%s] %s !", CONFIG_UPDATE_STEP_SOURCE, __LINE__, __func__, "Failed");
        return -1;
    }
    if (ZUVLCFileSetKeyValue("/etc/zuvoinfo.conf", "maxlanport", value, "%s=\"%s\"\n") < 0) {
        Log(LOG_ERR, "%s:%d [%s] failed to set maxlanport(%s) into /etc/zuvoinfo.conf errno=" ZUVLC_ERR_FMT,
            CONFIG_UPDATE_STEP_SOURCE, __LINE__, __func__, value, ZUVLC_ERR_ARGS);
        Log(LOG_ERR, "%s:%d [%s] %s !", CONFIG_UPDATE_STEP_SOURCE, __LINE__, __func__, "Failed");
        return -1;
    }
    Log(LOG_ERR, "%s:%d [%s] %s !", CONFIG_UPDATE_STEP_SOURCE, __LINE__, __func__, "Success");
    return 0;
}
