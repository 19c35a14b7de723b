// Stores the Time Machine share and restarts the Bonjour advertiser, for the share set and delete.
#include <syslog.h>

#include "core/internal.h"
#include "services/daemon/daemon_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/info.h"
#include "zuvoservices/daemon.h"

using zuvo::platform::Log;

namespace zuvo::services::daemon {

// Writes the settings first and restarts the service last, stopping with -1 at the first step that
// fails; keys written by then keep their new value.
int TimeMachineStore(const char *szName, bool bMap)
{
    if (ZUVLCINFOSetKeyValue("time_machine_share", szName) != 0) {
        Log(LOG_ERR, "%s:%d Failed to ZUVLCINFOSetKeyValue 'time_machine_share', errno=0x%X", __FILE_NAME__,
            __LINE__, ZUVLCErrGet());
        return -1;
    }
    // Without bMap this key is left untouched and keeps its earlier value; with it, both keys hold
    // the same name.
    if (bMap && ZUVLCINFOSetKeyValue("time_machine_share_map", szName) != 0) {
        Log(LOG_ERR, "%s:%d Failed to ZUVLCINFOSetKeyValue 'time_machine_share_map', errno=0x%X", __FILE_NAME__,
            __LINE__, ZUVLCErrGet());
        return -1;
    }
    // Reached only once the writes have succeeded, so a name that was not stored triggers no
    // restart. Only a negative result counts as failure.
    if (ZUVLNetService(0x20000, ZUVO_SERVICE_ACTION_RESTART, nullptr) < 0) {
        Log(LOG_ERR, "%s:%d Failed to restart bonjour service " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
            ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}

} // namespace zuvo::services::daemon
