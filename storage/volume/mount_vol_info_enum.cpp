// The internal volumes: one record per volume space, with its file system's state, sorted by volume number.
// Returns the chain, NULL on failure (nothing kept) or when there is no volume.
#include <cstdlib>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/space/space_internal.h"
#include "zuvostorage/fs.h"
#include "zuvostorage/mount_vol.h"
#include "zuvostorage/volume.h"

namespace {

// The space's status says that nothing may be written: crashed, volume group abnormal or being built.
constexpr int kReadOnlyStatus = ZUVO_SPACE_STATUS_CRASHED | ZUVO_SPACE_STATUS_VG_ABNORMAL |
                                ZUVO_SPACE_STATUS_BUILDING;

void FillFromFS(ZUVOVOLINFOLIST *pNode, const SPACE_INFO *pSpace)
{
    FS_INFO *pFS = nullptr;
    // A mount table that cannot be read leaves the volume recorded as not mounted.
    if (FSInfoGet(pNode->szVolPath, &pFS) <= 0 || pFS == nullptr) {
        pNode->mounted = 0;
        pNode->writable = 0;
        pNode->fsId = -1;
        return;
    }
    pNode->mounted = 1;
    pNode->availBytes = pFS->availBytes;
    pNode->totalBytes = pFS->totalBytes;
    pNode->fsId = pFS->type;
    int status = pSpace->status.status;
    pNode->writable = (status > 0 && (status & kReadOnlyStatus) != 0) || pFS->access == ZUVO_FS_ACCESS_RO ? 0 : 1;
    FSInfoFree(pFS);
}

}  // namespace

extern "C" ZUVOVOLINFOLIST *ZUVOMountVolInfoEnum(int blFirstOnly)
{
    using zuvo::platform::Log;
    using zuvo::storage::detail::SpaceFieldCopy;
    SPACE_INFO *pSpaces = nullptr;
    if (ZUVOSpaceInfoEnumByType(ZUVO_SPACE_TYPE_VOLUME, &pSpaces) < 0) {
        Log(LOG_ERR, "%s:%d failed to enum volume info", __FILE_NAME__, __LINE__);
        return nullptr;
    }
    ZUVOVOLINFOLIST *pList = nullptr;
    for (const SPACE_INFO *pSpace = pSpaces; pSpace != nullptr; pSpace = pSpace->pNext) {
        auto *pNode = static_cast<ZUVOVOLINFOLIST *>(std::calloc(1, sizeof(ZUVOVOLINFOLIST)));
        if (pNode == nullptr) {
            Log(LOG_ERR, "%s:%d Failed to calloc, errno=%m", __FILE_NAME__, __LINE__);
            ZUVOVolInfoListFree(pList);
            ZUVOSpaceInfoListFree(pSpaces);
            return nullptr;
        }
        VOLUME_ID id{};
        if (ZUVOVolumePathParse(pSpace->szReference, &id) != 1) {
            Log(LOG_ERR, "%s:%d Failed to parse volume path: %s", __FILE_NAME__, __LINE__, pSpace->szReference);
            std::free(pNode);
            ZUVOVolInfoListFree(pList);
            ZUVOSpaceInfoListFree(pSpaces);
            return nullptr;
        }
        pNode->number = id.number;
        pNode->kind = id.kind;
        pNode->container = pSpace->containerType;
        SpaceFieldCopy(pNode->szVolPath, pSpace->szReference);
        SpaceFieldCopy(pNode->szDevice, pSpace->szTopDev[0] != '\0' ? pSpace->szTopDev : pSpace->szPath);
        FillFromFS(pNode, pSpace);
        pNode->pNext = pList;
        pList = pNode;
        if (blFirstOnly) {
            break;
        }
    }
    ZUVOSpaceInfoListFree(pSpaces);
    return ZUVOVolInfoListSort(pList);
}
