#include <cstdio>
#include <strings.h>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/analysis/analysis.h"
#include "updater/updater_lib/analysis/analysis_internal.h"
#include "updater/updater_state.h"
#include "zuvocore/err.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/fs.h"
#include "zuvostorage/volume.h"

namespace {

using zuvo::updater::detail::SetUpdateMessage;

// Room for the packages: more than twice their extract size free on one internal volume. A system whose
// volumes are all external (or that has none yet) has nowhere to check, and passes. Returns 0 or 16.
int CheckPackageRoom(int64_t packageextractsize)
{
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(1024);
    bool listed = false;
    if (pList != nullptr) {
        FS_PATH_FILTER filter{"/volume", ZUVO_FS_FILTER_RW};
        listed = ZUVOFSPathEnum(&filter, &pList) == 0;
        if (!listed) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to enumerate file system path, errno=%d \n", __FILE_NAME__,
                                __LINE__, ZUVLCErrGet());
        }
    }
    if (!listed) {
        ZUVLCSzListFree(pList);
        zuvo::platform::Log(LOG_ERR, "%s:%d %s, err=%d", __FILE_NAME__, __LINE__, "CheckPackageSize", -1);
        return 16;
    }
    // A negative size, or one whose double does not fit, comes from a broken "VERSION": no volume has room.
    int64_t twice = 0;
    bool sizeUsable = packageextractsize >= 0 && !__builtin_mul_overflow(packageextractsize, int64_t{2}, &twice);
    int external = 0;
    bool room = false;
    for (int i = 0; i < pList->nItem && !room; ++i) {
        const char *szPath = ZUVLCSzListGet(pList, i);
        VOLUME_ID id{};
        if (szPath == nullptr || ZUVOVolumePathParse(szPath, &id) != 1 || id.kind != ZUVO_VOLUME_INTERNAL) {
            ++external;
            continue;
        }
        int64_t freeKB = static_cast<int64_t>(ZUVOFSGetFSAvailSize(szPath) / 1024);
        room = sizeUsable && freeKB > twice;
    }
    int listedCount = pList->nItem;
    if (listedCount != external || !sizeUsable) {
        zuvo::platform::Log(LOG_ERR, "%s:%d [%s] Find [%d] internal volume, external volume count= [%d]", __FILE_NAME__,
                            __LINE__, "CheckPackageSize", listedCount, external);
        if (!room) {
            char szMsg[256];
            std::snprintf(szMsg, sizeof szMsg,
                          "Insufficient capacity for update. Please make sure the volume has at least %.2f MB "
                          "available.",
                          sizeUsable ? static_cast<double>(twice / 1024 + 1)
                                     : static_cast<double>(packageextractsize) * 2 / 1024 + 1);
            SetUpdateMessage(szMsg);
            ZUVLCSzListFree(pList);
            zuvo::platform::Log(LOG_ERR, "%s:%d %s, err=%d", __FILE_NAME__, __LINE__, "CheckPackageSize", -1);
            return 16;
        }
    }
    ZUVLCSzListFree(pList);
    zuvo::platform::Log(LOG_ERR, "%s:%d %s, err=%d", __FILE_NAME__, __LINE__, "CheckPackageSize", 0);
    return 0;
}

int Analyse(int isNetInstall, UPDT_PATCH_VERSION *pPatch)
{
    int code = 0;
    if (UPDTGetPatchVersionInfo(gszPatchDir, pPatch, &code) != 0) {
        return code;
    }
    if (!UPDTCheckSysPartitionSize(pPatch->extractsize)) {
        SetUpdateMessage("System volume is insufficient to extract upgrade patch, please backup all files and "
                         "restore to factory default.");
        return 16;
    }
    UPDT_SYS_INFO sys{};
    if (UPDTGetSysVersionInfo("/", &sys, &code) != 0) {
        return code;
    }
    if (UPDTCheckVersion(&sys, pPatch, isNetInstall, 0, &code) != 0) {
        return code;
    }
    if (strncasecmp(sys.unique, pPatch->unique, 32) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Org Unique = [%s], New Unique=[%s]", __FILE_NAME__, __LINE__, sys.unique,
                            pPatch->unique);
        return 12;
    }
    if (int room = CheckPackageRoom(pPatch->packageextractsize); room != 0) {
        return room;
    }
    if (!isNetInstall) {
        return 0;
    }
    // A network installation may find a system on the disks already; the update must not go back behind it.
    if (int mounted = zuvo::updater::detail::MountSystemDisk(); mounted != 0) {
        return mounted;
    }
    UPDT_SYS_INFO onDisk{};
    if (UPDTGetSysVersionInfo(UPDT_ROOT_MOUNT_DIR, &onDisk, &code) != 0) {
        return 0; // no system installed yet
    }
    if (UPDTCheckVersion(&onDisk, pPatch, 1, 1, &code) != 0) {
        return code;
    }
    return 0;
}

} // namespace

// The analysis of stage A: the update's "VERSION" (left in *pPatch for the archive stage), room on the system
// partition, the installed version and model, room for the packages, and in a network installation the system
// on the disks. Returns the exit code, 0 when every check passes.
int CheckPackageSize(int isNetInstall, UPDT_PATCH_VERSION *pPatch)
{
    if (pPatch == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return 7;
    }
    int code = Analyse(isNetInstall, pPatch);
    if (isNetInstall) {
        UPDTUmount(UPDT_ROOT_MOUNT_DIR);
    }
    return code;
}
