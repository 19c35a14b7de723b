// Moves a service's hidden or database folder from its volume to another one (a shared folder moves with its
// share). The old data goes only once the whole copy stands at the new path; any failure keeps it. Returns 0;
// -1.
#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "services/service/service_internal.h"
#include "shares/copy/copy_internal.h"
#include "zuvoshares/share_move.h"
#include "zuvostorage/fs_util.h"
#include "zuvostorage/mount_vol.h"
#include "zuvostorage/volume.h"

using namespace zuvo::services::service;

namespace {

using zuvo::platform::Log;
using zuvo::shares::copy::Run;

// The database move between internal volumes: a copy with owners, modes and times into a staging folder of
// its own below "@tmp" of the new volume (a share named like the database could stand at "@tmp/<name>"), a
// rename into place, then the old data goes while its volume is writable.
int MoveDatabase(const char *szOld, const char *szNew)
{
    VOLUME_PATH_INFO root = {};
    if (ZUVOVolumeRootPathParse(szNew, &root) != 0) {
        Log(LOG_ERR, "%s:%d Get Volume number failed.", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::string tmp = std::string(root.szRootPath) + "/@tmp";
    std::string name = zuvo::shares::copy::Basename(szNew);
    std::string own;
    bool ok = false;
    if (ZUVOShareSetDestFolder(tmp.c_str(), 1, 0777) != 0 ||
        (own = zuvo::shares::copy::MakeStagingDir(tmp, name)).empty()) {
        Log(LOG_ERR, "%s:%d mkdir tmp dir failed [%s], %m", __FILE_NAME__, __LINE__, tmp.c_str());
    } else {
        std::string staged = own + "/" + name;
        if (Run("/bin/cp", "-a", szOld, staged.c_str()) != 0) {
            Log(LOG_ERR, "%s:%d Execute [cp -a %s %s] failed, %m" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, szOld,
                staged.c_str(), ZUVLC_ERR_ARGS);
        } else if (::rename(staged.c_str(), szNew) != 0) {
            Log(LOG_ERR, "%s:%d Rename from %s to %s failed, %m", __FILE_NAME__, __LINE__, staged.c_str(), szNew);
        } else {
            ok = true;
        }
    }
    if (!own.empty() && zuvo::shares::copy::RemoveShareDir(own.c_str()) != 0) {
        Log(LOG_ERR, "%s:%d Execute [rm -rf %s] failed, %m" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, own.c_str(),
            ZUVLC_ERR_ARGS);
    }
    if (!ok) {
        Log(LOG_ERR, "%s:%d change database volume from %s to %s failed.", __FILE_NAME__, __LINE__, szOld, szNew);
        return -1;
    }
    // The data stands whole at the new path: a leftover of the old one is logged, not a failed move.
    if (ZUVOVolumeIsWritable(szOld) == 1 && Run("/bin/rm", "-rf", szOld) != 0) {
        Log(LOG_ERR, "%s:%d Execute [rm -rf %s] failed, %m" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, szOld,
            ZUVLC_ERR_ARGS);
    }
    return 0;
}

} // namespace

int ZUVOServiceVolumeChange(ZUVO_SERVICE_INFO *pServ, const char *szNewVolume)
{
    ZUVLC_CHECK_ARG_TEXT(pServ != nullptr, "((void *)0) != pServ", -1);
    ZUVLC_CHECK_ARG_TEXT(szNewVolume != nullptr, "((void *)0) != szNewVolume", -1);
    ZUVLC_CHECK_ARG_TEXT(*szNewVolume != '\0', "0 != *szNewVolume", -1);
    if (pServ->shareType == ZUVO_SERVICE_TYPE_SHARE) {
        return 0;
    }
    if (pServ->shareType != ZUVO_SERVICE_TYPE_HIDDEN && pServ->shareType != ZUVO_SERVICE_TYPE_DATABASE) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    bool database = pServ->shareType == ZUVO_SERVICE_TYPE_DATABASE;
    std::string folder = database ? "" : "@";
    folder += pServ->name;
    const char *sub = database ? "@database" : nullptr;
    if (database) {
        std::string dir = std::string(szNewVolume) + "/@database";
        if (ZUVOFSMkdirP(dir.c_str(), nullptr, 1, 1024, 100, 0755) != 0) {
            Log(LOG_ERR, "%s:%d Failed to prepare dir [%s] " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, dir.c_str(),
                ZUVLC_ERR_ARGS);
            return -1;
        }
    }
    int room = CheckTargetFolderSize(folder.c_str(), sub, pServ->volume, szNewVolume);
    if (room != 0) {
        Log(LOG_ERR, "%s:%d Failed to get check free space. [Volume %s] ", __FILE_NAME__, __LINE__, szNewVolume);
        ZUVLC_ERR_SET(ZUVO_ERR_SERVICE_NO_ROOM);
        return -1;
    }
    char oldPath[4096];
    char newPath[4096];
    if (database) {
        std::snprintf(oldPath, sizeof(oldPath), "%s/%s/%s", pServ->volume, "@database", pServ->name);
        std::snprintf(newPath, sizeof(newPath), "%s/%s/%s", szNewVolume, "@database", pServ->name);
    } else {
        std::snprintf(oldPath, sizeof(oldPath), "%s/%s", pServ->volume, folder.c_str());
        std::snprintf(newPath, sizeof(newPath), "%s/%s", szNewVolume, folder.c_str());
    }
    // The old path comes from a link: it is moved and removed only when it is the service's folder on a volume.
    if (!IsServiceDataPath(*pServ, oldPath) || !IsServiceDataPath(*pServ, newPath)) {
        Log(LOG_ERR, "%s:%d Refused to move %s to %s: not the data folder of %s", __FILE_NAME__, __LINE__, oldPath,
            newPath, pServ->name);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    VOLUME_ID vol = {};
    if (ZUVOVolumePathParse(szNewVolume, &vol) != 1) {
        Log(LOG_ERR, "%s:%d Failed to check volume type: newpath = %s " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
            newPath, ZUVLC_ERR_ARGS);
        return -1;
    }
    struct stat st;
    if (::lstat(oldPath, &st) != 0) {
        return ZUVOFSMkdirP(newPath, nullptr, 1, -1, -1, -1) == 0 ? 0 : -1;
    }
    if (vol.kind == ZUVO_VOLUME_USB || vol.kind == ZUVO_VOLUME_SATA) {
        ZUVO_COPY_OPT opt = zuvo::shares::copy::MoveOptions(nullptr);
        return ZUVOCopyDirToExternal(oldPath, newPath, 0, &opt);
    }
    if (database) {
        return MoveDatabase(oldPath, newPath);
    }
    return ZUVOShareMove(oldPath, newPath, ZUVO_SHARE_MOVE_ALL, nullptr);
}
