// Renames the share lists of the local, network and S3 backup configurations into folder lists, stopping at
// the first file that fails. Returns 0 or -1.
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/backup/backup_steps.h"

int UpdateBkpConf(void)
{
    using zuvo::platform::Log;
    if (UpdateBkpConfSharesToFolders("/etc/zuvolocalbkp.conf") != 0) {
        Log(LOG_ERR, "%s:%d Failed to UpdateLocalBkpConf", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    if (UpdateBkpConfSharesToFolders("/etc/zuvonetbkp.conf") != 0) {
        Log(LOG_ERR, "%s:%d Failed to UpdateNetBkpConf", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    if (UpdateBkpConfSharesToFolders("/etc/zuvonetbkps3.conf") != 0) {
        Log(LOG_ERR, "%s:%d Failed to UpdateS3BkpConf", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    return 0;
}
