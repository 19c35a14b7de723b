// The volume that holds a path. USB and eSATA paths are looked up in the mount table, first by their share
// folder (/volumeUSB1/usbshare1-1), then by the volume folder alone; internal paths through the list of
// internal volumes. Returns 0 with the record copied (when pInfo is given), -1 with 0x0D00 (a path that does
// not begin with '/' or lies on no volume), 0x0200 or 0x0600 (no such volume, or not mounted).
#include <cstring>
#include <string>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/space/space_internal.h"
#include "zuvostorage/fs.h"
#include "zuvostorage/mount_vol.h"
#include "zuvostorage/volume.h"

namespace {

using zuvo::storage::detail::SpaceFieldCopy;

constexpr int kErrNoVolume = 0x0600;

// The path up to the '/' that ends component n, or the whole path when it has exactly n; -1 with 0x0D00 for
// fewer components, a path not beginning with '/' or a buffer shorter than the path.
int MountVolPathPrefixGet(const char *szPath, int n, char *szBuf, size_t cbBuf)
{
    if (szPath[0] != '/' || std::strlen(szPath) >= cbBuf) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const char *p = szPath;
    for (int i = 0; i < n; ++i) {
        if (*p != '/' || p[1] == '\0' || p[1] == '/') {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return -1;
        }
        p = ::strchrnul(p + 1, '/');
    }
    size_t len = static_cast<size_t>(p - szPath);
    std::memcpy(szBuf, szPath, len);
    szBuf[len] = '\0';
    return 0;
}

int MountVolInfoFillFromFS(const char *szVolPath, const VOLUME_ID &id, ZUVOVOLINFOLIST *pInfo)
{
    FS_INFO *pFS = nullptr;
    int r = FSInfoGet(szVolPath, &pFS);
    if (r < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to FSInfoGet (%s)", __FILE_NAME__, __LINE__, szVolPath);
    }
    if (r <= 0 || pFS == nullptr) {
        ZUVLC_ERR_SET(kErrNoVolume);
        if (pInfo != nullptr) {
            pInfo->writable = 0;
        }
        return -1;
    }
    if (pInfo != nullptr) {
        pInfo->number = id.number;
        pInfo->kind = id.kind;
        pInfo->container = 8;
        pInfo->fsId = pFS->type;
        SpaceFieldCopy(pInfo->szDevice, pFS->szDevice);
        pInfo->availBytes = pFS->availBytes;
        pInfo->totalBytes = pFS->totalBytes;
        pInfo->mounted = 1;
        SpaceFieldCopy(pInfo->szVolPath, szVolPath);
        pInfo->writable = pFS->access == ZUVO_FS_ACCESS_RW ? 1 : 0;
    }
    FSInfoFree(pFS);
    return 0;
}

}  // namespace

extern "C" int ZUVOMountVolInfoGet(const char *szPath, ZUVOVOLINFOLIST *pInfo)
{
    if (szPath == nullptr || szPath[0] != '/') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string copy;
    try {
        copy = szPath;
    } catch (...) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    VOLUME_ID id{};
    if (ZUVOVolumePathParse(copy.c_str(), &id) != 1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string prefix(copy.size() + 1, '\0');
    if (id.kind == ZUVO_VOLUME_USB || id.kind == ZUVO_VOLUME_SATA) {
        if (MountVolPathPrefixGet(copy.c_str(), 2, prefix.data(), prefix.size()) == 0 &&
            MountVolInfoFillFromFS(prefix.c_str(), id, pInfo) == 0) {
            return 0;
        }
        if (MountVolPathPrefixGet(copy.c_str(), 1, prefix.data(), prefix.size()) != 0) {
            return -1;
        }
        return MountVolInfoFillFromFS(prefix.c_str(), id, pInfo);
    }
    if (MountVolPathPrefixGet(copy.c_str(), 1, prefix.data(), prefix.size()) != 0) {
        return -1;
    }
    ZUVOVOLINFOLIST *pList = ZUVOMountVolInfoEnum(0);
    for (const ZUVOVOLINFOLIST *p = pList; p != nullptr; p = p->pNext) {
        if (std::strcmp(p->szVolPath, prefix.c_str()) == 0) {
            if (pInfo != nullptr) {
                *pInfo = *p;
                pInfo->pNext = nullptr;
            }
            ZUVOVolInfoListFree(pList);
            return 0;
        }
    }
    ZUVOVolInfoListFree(pList);
    ZUVLC_ERR_SET(kErrNoVolume);
    return -1;
}
