#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/analysis/analysis.h"
#include "updater/updater_lib/analysis/analysis_internal.h"

namespace {

int CheckMounted(const char *szDir)
{
    UPDT_SYS_INFO onDisk{};
    int code = 0;
    if (UPDTGetSysVersionInfo(UPDT_ROOT_MOUNT_DIR, &onDisk, &code) != 0) {
        return 0; // no system installed yet: any release may go on
    }
    UPDT_PATCH_VERSION patch{};
    if (UPDTGetPatchVersionInfo(szDir, &patch, &code) != 0) {
        return code;
    }
    if (UPDTCheckVersion(&onDisk, &patch, 1, 1, &code) != 0) {
        return code;
    }
    return 0;
}

} // namespace

// The on-disk check of a network installation: may the update in szDir be installed over the system found on
// the disks (the same build again included)? Returns the exit code (0, 5, 7, 9, 10 or 13), or -1 outside a
// network installation, where nothing is mounted.
int UPDTCheckSysOnDisk(const char *szDir, int isNetInstall)
{
    if (szDir == nullptr || isNetInstall == 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters: is network install: %d", __FILE_NAME__, __LINE__,
                            isNetInstall);
        return -1;
    }
    int code = zuvo::updater::detail::MountSystemDisk();
    if (code == 0) {
        code = CheckMounted(szDir);
    }
    UPDTUmount(UPDT_ROOT_MOUNT_DIR);
    return code;
}
