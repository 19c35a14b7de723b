// The internal volumes: one record per volume space, with its file system's state, sorted by volume number.
// The file systems of all volumes are looked up in one pass over the mount table.
// Returns the chain, NULL on failure (nothing kept) or when there is no volume.
#include <cstdlib>
#include <syslog.h>
#include <vector>

#include "platform/platform.h"
#include "storage/fs/fs_enum_scope.h"
#include "storage/space/space_internal.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/fs.h"
#include "zuvostorage/mount_vol.h"
#include "zuvostorage/volume.h"

namespace {

// The space's status says that nothing may be written: crashed, volume group abnormal or being built.
constexpr int kReadOnlyStatus = ZUVO_SPACE_STATUS_CRASHED | ZUVO_SPACE_STATUS_VG_ABNORMAL | ZUVO_SPACE_STATUS_BUILDING;

// pFS NULL: not mounted, or the mount table could not be read; either way the volume is recorded as not
// mounted rather than filled from a missing record.
void FillFromFS(ZUVOVOLINFOLIST *pNode, const SPACE_INFO *pSpace, const FS_INFO *pFS)
{
    if (pFS == nullptr) {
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
}

struct Built {
    SPACE_INFO *pSpaces = nullptr;
    ZUVOVOLINFOLIST *pList = nullptr;
    ZUVLSZLIST *pPaths = nullptr;
    FS_INFO **rgpFS = nullptr;
    int count = 0;
    ~Built()
    {
        for (int i = 0; rgpFS != nullptr && i < count; ++i) {
            FSInfoFree(rgpFS[i]);
        }
        std::free(rgpFS);
        ZUVLCSzListFree(pPaths);
        ZUVOVolInfoListFree(pList);
        ZUVOSpaceInfoListFree(pSpaces);
    }
};

} // namespace

extern "C" ZUVOVOLINFOLIST *ZUVOMountVolInfoEnum(int blFirstOnly)
{
    using zuvo::platform::Log;
    using zuvo::storage::detail::SpaceFieldCopy;
    zuvo::storage::detail::FsEnumScope scope;
    Built b;
    if (ZUVOSpaceInfoEnumByType(ZUVO_SPACE_TYPE_VOLUME, &b.pSpaces) < 0) {
        Log(LOG_ERR, "%s:%d failed to enum volume info", __FILE_NAME__, __LINE__);
        return nullptr;
    }
    // Nodes in enumeration order, each with its space, before the file systems are looked up.
    std::vector<std::pair<ZUVOVOLINFOLIST *, const SPACE_INFO *>> nodes;
    b.pPaths = ZUVLCSzListAlloc(1024);
    if (b.pPaths == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to calloc, errno=%m", __FILE_NAME__, __LINE__);
        return nullptr;
    }
    try {
        for (const SPACE_INFO *pSpace = b.pSpaces; pSpace != nullptr; pSpace = pSpace->pNext) {
            auto *pNode = static_cast<ZUVOVOLINFOLIST *>(std::calloc(1, sizeof(ZUVOVOLINFOLIST)));
            if (pNode == nullptr) {
                Log(LOG_ERR, "%s:%d Failed to calloc, errno=%m", __FILE_NAME__, __LINE__);
                return nullptr;
            }
            pNode->pNext = b.pList;
            b.pList = pNode;
            VOLUME_ID id{};
            if (ZUVOVolumePathParse(pSpace->szReference, &id) != 1) {
                Log(LOG_ERR, "%s:%d Failed to parse volume path: %s", __FILE_NAME__, __LINE__, pSpace->szReference);
                return nullptr;
            }
            pNode->number = id.number;
            pNode->kind = id.kind;
            pNode->container = pSpace->containerType;
            SpaceFieldCopy(pNode->szVolPath, pSpace->szReference);
            SpaceFieldCopy(pNode->szDevice, pSpace->szTopDev[0] != '\0' ? pSpace->szTopDev : pSpace->szPath);
            if (ZUVLCSzListPush(&b.pPaths, pNode->szVolPath) < 0) {
                Log(LOG_ERR, "%s:%d Failed to calloc, errno=%m", __FILE_NAME__, __LINE__);
                return nullptr;
            }
            nodes.emplace_back(pNode, pSpace);
            if (blFirstOnly) {
                break;
            }
        }
    } catch (...) {
        Log(LOG_ERR, "%s:%d Failed to calloc, errno=%m", __FILE_NAME__, __LINE__);
        return nullptr;
    }
    b.count = static_cast<int>(nodes.size());
    if (b.count > 0 && FSInfoGetAll(b.pPaths, &b.rgpFS) < 0) {
        b.rgpFS = nullptr;
    }
    for (int i = 0; i < b.count; ++i) {
        FillFromFS(nodes[static_cast<size_t>(i)].first, nodes[static_cast<size_t>(i)].second,
                   b.rgpFS != nullptr ? b.rgpFS[i] : nullptr);
    }
    ZUVOVOLINFOLIST *pList = b.pList;
    b.pList = nullptr;
    return ZUVOVolInfoListSort(pList);
}
