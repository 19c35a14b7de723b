#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"

// Runs every due step of one table against the installed build. Rows of build 0 are due at every run of
// their event; a row of a later release is due while the installed build is not newer than it. Nothing
// records that a step ran, so a step is written to find its change already made. Every due step runs even
// after another failed. Returns 0 when none failed, -1 when any did.
int ZUVOConfigUpdateRun(uint32_t buildnumber, int event, const CONFIG_UPDATE_ENTRY *pTable)
{
    if (pTable == nullptr) {
        return 0;
    }
    int result = 0;
    for (const CONFIG_UPDATE_ENTRY *row = pTable; row->step != nullptr; ++row) {
        bool due = row->event == event || event == CONFIG_UPDATE_EVENT_ALL;
        if (row->build == 0) {
            if (due && row->step() < 0) {
                zuvo::platform::Log(LOG_ERR, "%s:%d failed to update config for version: %d", CONFIG_UPDATE_RUN_SOURCE,
                                    __LINE__, static_cast<int>(buildnumber));
                result = -1;
            }
            continue;
        }
        if (row->build < buildnumber || !due) {
            continue;
        }
        zuvo::platform::Log(LOG_ERR, "%s:%d update config for version: %d", CONFIG_UPDATE_RUN_SOURCE, __LINE__,
                            static_cast<int>(row->build));
        if (row->step() < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d failed to exec %d", CONFIG_UPDATE_RUN_SOURCE, __LINE__,
                                static_cast<int>(row->build));
            result = -1;
        }
    }
    return result;
}
