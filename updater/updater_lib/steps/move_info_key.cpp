// Moves one key of "/etc/zuvoinfo.conf" to a new name. Returns 1 when moved, 0 when the old key has no value,
// -1 when the new key could not be written (the old one then stays) or the old one not removed (logged).
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"

namespace zuvo::updater::steps {

int MoveInfoKey(const char *szFrom, const char *szTo, const char *szSep)
{
    char szValue[32] = {};
    if (ZUVLCFileGetKeyValue(kInfoFile, szFrom, szValue, sizeof(szValue), 0) < 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get %s in /etc/zuvoinfo.conf.%s" ZUVLC_ERR_FMT,
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, szFrom, szSep, ZUVLC_ERR_ARGS);
        return 0;
    }
    if (ZUVLCFileSetKeyValue(kInfoFile, szTo, szValue, kInfoFormat) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to add %s in /etc/zuvoinfo.conf.%s" ZUVLC_ERR_FMT,
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, szTo, szSep, ZUVLC_ERR_ARGS);
        // The old key is the only place the value is left in: removing it would lose the setting.
        return -1;
    }
    if (ZUVLCFileRemoveKey(kInfoFile, szFrom) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to remove %s in /etc/zuvoinfo.conf.%s" ZUVLC_ERR_FMT,
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, szFrom, szSep, ZUVLC_ERR_ARGS);
        return -1;
    }
    return 1;
}

} // namespace zuvo::updater::steps
