// Turns the old global recycle-bin switch into the recycle bin of every share. Returns 0; -1 when the
// conversion stopped at a share (logged; the switch stays, so the next run repeats the conversion).
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/err.h"
#include "zuvoshares/recycle.h"

int UpdateRecycleBinConf(void)
{
    if (ZUVOShareRecycleConfUpgrade() < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Upgrade recycle bin conf failed. [0x%04X %s:%d]", CONFIG_UPDATE_STEP_SOURCE,
                            __LINE__, ZUVLCErrGet(), ZUVLCErrGetFile(), ZUVLCErrGetLine());
        return -1;
    }
    return 0;
}
