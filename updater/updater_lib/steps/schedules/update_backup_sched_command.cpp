// Gives the scheduled tasks of every kind of backup their current command lines: local, network, S3 and LUN
// backups in this order. A kind that fails is logged and the others go on. Always returns 0.
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/schedules/schedule_steps.h"

using namespace zuvo::updater::schedule;

int UpdateBackupSchedCommand(void)
{
    const char *const failures[] = {
        "local backup.",
        "network backup.",
        "s3 backup",
        "lun backup",
    };
    for (int kind = 0; kind <= kLunLocal; ++kind) {
        const BackupKind &k = kBackupKinds[kind];
        if (UpdateBackupSchedSetting(k.szFile, k.szTool, k.szFormat) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d UpdateBackupSchedSetting() failed, %s", CONFIG_UPDATE_STEP_SOURCE,
                                __LINE__, failures[kind]);
        }
    }
    return 0;
}
