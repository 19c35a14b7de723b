// Sets a service on a volume: makes its data folder (or share) there, moves its data when it lived on another
// volume, and points its link at the folder. A service already linked to that volume is left as it is.
// Returns 0; -1.
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "zuvoservices/service.h"
#include "zuvoshares/share.h"
#include "zuvoshares/share_lookup.h"
#include "zuvostorage/mount_vol.h"
#include "zuvostorage/volume.h"

namespace {

// True when the share's folder stands directly on the volume, where the service's link will name it.
bool IsOnVolume(const char *szSharePath, const char *szVolPath)
{
    const size_t len = std::strlen(szVolPath);
    return szSharePath != nullptr && std::strncmp(szSharePath, szVolPath, len) == 0 && szSharePath[len] == '/' &&
           std::strchr(szSharePath + len + 1, '/') == nullptr;
}

// True when the volume's root is a file system of its own, or the storage library lists it as mounted there. A
// folder of that name on the system partition (a mount point whose volume is gone, or no volume at all)
// would take the data onto the partition that an update rewrites.
bool IsMountedVolume(const char *szVolPath)
{
    struct stat root;
    struct stat parent;
    const std::string up(szVolPath, std::strrchr(szVolPath, '/') - szVolPath);
    if (::stat(szVolPath, &root) != 0 || !S_ISDIR(root.st_mode)) {
        return false;
    }
    if (::stat(up.empty() ? "/" : up.c_str(), &parent) == 0 && parent.st_dev != root.st_dev) {
        return true;
    }
    ZUVOVOLINFOLIST info = {};
    return ZUVOMountVolInfoGet(szVolPath, &info) == 0 && info.mounted == 1 &&
           std::strcmp(info.szVolPath, szVolPath) == 0;
}

} // namespace

int ZUVOServiceSet(int id, const char *szVolPath)
{
    using zuvo::platform::Log;
    ZUVLC_CHECK_ARG_TEXT(szVolPath != nullptr, "((void *)0) != szVolPath", -1);
    ZUVLC_CHECK_ARG_TEXT(*szVolPath != '\0', "0 != *szVolPath", -1);
    // The data folder is made, and data moved, below the path as given: only the root of a mounted volume may
    // take it.
    VOLUME_PATH_INFO root = {};
    if (ZUVOVolumeRootPathParse(szVolPath, &root) != 0 || std::strcmp(root.szRootPath, szVolPath) != 0 ||
        !IsMountedVolume(szVolPath)) {
        Log(LOG_ERR, "%s:%d Not a volume: %s", __FILE_NAME__, __LINE__, szVolPath);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVO_SERVICE_INFO info = {};
    if (ZUVOServiceSettingGet(id, &info) < 0) {
        Log(LOG_ERR, "%s:%d [%X] Failed to Get info of service id = %d: VolPath = %s", __FILE_NAME__, __LINE__,
            static_cast<unsigned>(ZUVLCErrGet()), id, szVolPath);
        return -1;
    }
    bool sameVolume = info.linked == 1 && std::strcmp(info.volume, szVolPath) == 0;
    bool move = info.linked == 1 && !sameVolume;
    bool link = !sameVolume;

    char path[4096];
    bool create = true;
    struct stat st;
    switch (info.shareType) {
    case ZUVO_SERVICE_TYPE_SHARE: {
        ZUVOSHARE *pShare = nullptr;
        if (ZUVOShareGet(info.name, &pShare) == 0) {
            std::snprintf(path, sizeof(path), "%s/%s", szVolPath, pShare->szName);
            create = false;
            // A shared folder does not move with its service: a link to it on another volume names nothing.
            if (!IsOnVolume(pShare->szPath, szVolPath)) {
                Log(LOG_ERR, "%s:%d Share %s is not on volume %s", __FILE_NAME__, __LINE__, pShare->szName, szVolPath);
                ZUVOShareFree(pShare);
                ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
                return -1;
            }
        } else {
            std::snprintf(path, sizeof(path), "%s/%s", szVolPath, info.name);
        }
        ZUVOShareFree(pShare);
        break;
    }
    case ZUVO_SERVICE_TYPE_HIDDEN:
        std::snprintf(path, sizeof(path), "%s/@%s", szVolPath, info.name);
        create = !(::stat(path, &st) == 0 && S_ISDIR(st.st_mode));
        break;
    case ZUVO_SERVICE_TYPE_DATABASE:
        std::snprintf(path, sizeof(path), "%s/@%s/%s", szVolPath, "database", info.name);
        create = !(::stat(path, &st) == 0 && S_ISDIR(st.st_mode));
        break;
    default:
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        Log(LOG_ERR, "%s:%d Error share type for service = %d", __FILE_NAME__, __LINE__, id);
        return -1;
    }
    if (create && ZUVOServiceVolumeSet(&info, path) != 0) {
        Log(LOG_ERR, "%s:%d [%X] Failed to ZUVOServiceVolumeSet : VolPath = %s , szVol=%s", __FILE_NAME__, __LINE__,
            static_cast<unsigned>(ZUVLCErrGet()), path, info.name);
        return -1;
    }
    if (move && ZUVOServiceVolumeChange(&info, szVolPath) != 0) {
        return -1;
    }
    if (link && ZUVOServiceLinkSet(id, path) != 0) {
        Log(LOG_ERR, "%s:%d [%X] Failed to Set link for sharename = %s", __FILE_NAME__, __LINE__,
            static_cast<unsigned>(ZUVLCErrGet()), info.name);
        return -1;
    }
    return 0;
}
