// Turns the crontab lines of the backup tasks into scheduled tasks: local, network and S3 backups, then LUN
// backups (kind network when the task names a backup server or address, else local). A task that cannot be
// converted does not stop the others.
// Returns 0; -1 when memory runs out.
#include <syslog.h>

#include "core/internal.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/schedules/schedule_steps.h"
#include "zuvocore/file.h"
#include "zuvocore/szlist.h"
#include "zuvoservices/backup.h"

using namespace zuvo::updater::schedule;

namespace {

// Calls convert for each section of the file in file order. false when memory runs out.
template <typename Fn> bool ForEachSection(const char *szFile, Fn convert)
{
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(1024);
    if (pList == nullptr) {
        return false;
    }
    int count = ZUVLCFileEnumSection(szFile, &pList);
    for (int i = 0; i < count; ++i) {
        convert(ZUVLCSzListGet(pList, i));
    }
    ZUVLCSzListFree(pList);
    return true;
}

} // namespace

int UpdateBackupTaskSchedule(void)
{
    for (int kind = 0; kind <= 2; ++kind) {
        const BackupKind &k = kBackupKinds[kind];
        bool ok = ForEachSection(k.szFile, [&](const char *szSection) {
            std::string command = BackupCommand(k.szFormat, k.szTool, szSection);
            ConvertBackupTaskToSchedule(command.c_str(), k.szFile, szSection, kind);
        });
        if (!ok) {
            return -1;
        }
    }
    bool ok = ForEachSection(kLunBkpFile, [](const char *szSection) {
        ZUVO_LUNBKP_TASK task{};
        if (ZUVOLunBkpTaskConfigGet(szSection, &task) <= 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get task config, task = %s", CONFIG_UPDATE_STEP_SOURCE,
                                __LINE__, szSection);
            return;
        }
        int kind = (task.bkp_server[0] != '\0' || task.bkp_ip[0] != '\0') ? kLunNetwork : kLunLocal;
        const BackupKind &k = kBackupKinds[kind];
        std::string command = BackupCommand(k.szFormat, k.szTool, szSection);
        ConvertBackupTaskToSchedule(command.c_str(), kLunBkpFile, szSection, kind);
    });
    return ok ? 0 : -1;
}
