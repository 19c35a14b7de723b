// Marks the archived folders of the folder-based backup destinations for a metadata refresh. Returns 0, or
// -1 when the shares cannot be listed.
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/backup/backup_steps.h"

int UpdateFolderBkpMetadata(void)
{
    if (UpdateShareArchiveMeta() != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to update folder base metadata", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    return 0;
}
