// Rebuilds the space map "/tmp/space/space_mapping.xml", a dated history copy and the space meta status file
// from what the disks say: the super blocks of every array's members, the volume groups of the LVM tools and
// the pools' meta stores. Returns the number of spaces written, or -1.
//
// The whole run holds "/tmp/lock/lock_space": the current map is read for arrays without members, and two
// rebuilds that both read it before either writes would each decide from a map the other replaces. The new
// map reaches its place by a rename only once every byte of it is on disk, so a full /tmp keeps the old one.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "storage/pool/pool_meta_scope.h"
#include "storage/space/space_internal.h"
#include "zuvocore/info.h"
#include "zuvocore/lock.h"
#include "zuvocore/szhash.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/fs.h"
#include "zuvostorage/pool.h"
#include "zuvostorage/space_block.h"
#include "zuvostorage/space_check.h"
#include "zuvostorage/space_lock.h"
#include "zuvostorage/space_meta.h"

namespace {

using zuvo::platform::Log;
using zuvo::storage::detail::SpaceFieldCopy;

constexpr unsigned int kSpaceLockBit = 0x400000;
constexpr int kSpaceLockWaitSec = 50;
constexpr const char kMapTmp[] = "/tmp/space/space_mapping.xml.tmp";

// What one run works with; everything is freed when the run ends.
struct Run {
    SPACE_INFO *spaces = nullptr;
    SPACE_META *metas = nullptr;
    LVM_VG_SB_LIST *vgs = nullptr;
    RAID_INFO_LIST *raids = nullptr;
    ZUVO_BLOCK *block = nullptr;
    ~Run()
    {
        ZUVOSpaceInfoListFree(spaces);
        ZUVOSpaceMetaListFree(metas);
        ZUVOLVMVGSBListFree(vgs);
        ZUVORAIDListFree(raids);
        ZUVOSpaceBlockFree(block);
    }
};

struct SpaceListHolder {
    SPACE_INFO *p = nullptr;
    ~SpaceListHolder() { ZUVOSpaceInfoListFree(p); }
};

// Sets a fixed field; false (unchanged) when the value does not fit.
template <size_t N> bool FieldSet(char (&field)[N], const std::string &value)
{
    if (value.size() >= N) {
        return false;
    }
    SpaceFieldCopy(field, value);
    return true;
}

// 1 when the list holds a space with the record's path, else 0 (also for a NULL record).
int SpaceInfoListHas(SPACE_INFO *pList, const SPACE_INFO *pInfo)
{
    if (pInfo == nullptr) {
        return 0;
    }
    SPACE_FILTER filter{};
    filter.szSpacePath = pInfo->szPath;
    return ZUVOSpaceInfoSearch(pList, &filter, nullptr) == 1 ? 1 : 0;
}

void SpaceMetaEntryPush(SPACE_META **ppList, const char *szPath, const char *szDesc, const char *szReuseSpaceId)
{
    SPACE_META *pMeta = ZUVOSpaceMetaAlloc();
    if (pMeta == nullptr) {
        Log(LOG_ERR, "%s:%d failed to alloc space meta, errno=%m", __FILE_NAME__, __LINE__);
        return;
    }
    SpaceFieldCopy(pMeta->szPath, szPath);
    SpaceFieldCopy(pMeta->szDesc, szDesc);
    SpaceFieldCopy(pMeta->szReuseSpaceId, szReuseSpaceId);
    if (ZUVOSpaceMetaPush(ppList, pMeta) != 0) {
        ZUVOSpaceMetaListFree(pMeta);
    }
}

// The meta entry of a space as its super block describes it: the description and the reuse space id.
void SpaceMetaFromBlockPush(const char *szPath, const ZUVO_BLOCK *pBlock, SPACE_META **ppList)
{
    if (szPath == nullptr || pBlock == nullptr || ppList == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return;
    }
    SpaceMetaEntryPush(ppList, szPath, pBlock->szDesc, pBlock->szReuseSpaceId);
}

// The space was made again from its other arrays before this memberless one was met: it keeps the map's
// record of this array, as it would had this array come first.
void ListedArrayKeep(SPACE_INFO *pNewList, const SPACE_INFO *pListed, const RAID_INFO *pRAID)
{
    SPACE_FILTER filter{};
    filter.szSpacePath = pListed->szPath;
    SPACE_INFO *present = nullptr;
    if (ZUVOSpaceInfoSearch(pNewList, &filter, &present) != 1 || present == nullptr) {
        return;
    }
    for (const RAID_INFO_LIST *n = present->pRAIDList; n != nullptr; n = n->next) {
        if (n->pInfo != nullptr && std::strcmp(n->pInfo->szPath, pRAID->szPath) == 0) {
            return;
        }
    }
    const RAID_INFO *record = pRAID;
    for (const RAID_INFO_LIST *n = pListed->pRAIDList; n != nullptr; n = n->next) {
        if (n->pInfo != nullptr && std::strcmp(n->pInfo->szPath, pRAID->szPath) == 0) {
            record = n->pInfo;
        }
    }
    RAID_INFO *copy = ZUVORAIDInfoDup(record);
    if (copy == nullptr) {
        Log(LOG_ERR, "%s:%d failed to dup RAID", __FILE_NAME__, __LINE__);
        return;
    }
    if (ZUVORAIDListPush(&present->pRAIDList, copy) != 0) {
        Log(LOG_ERR, "%s:%d Failed to push RAID info [%s] into list, errno=%m", __FILE_NAME__, __LINE__, pRAID->szPath);
        ZUVORAIDInfoFree(copy);
    }
}

// Takes from the current map the space that lists the array: a pool, SSD cache or unused space, else a
// volume or iSCSI target that stands alone; none that the new list already holds. 1 with the record stored
// (detached from the listing, its map reference restored), 0 when there is none to take, -1.
int SpaceMapListedSpaceTake(const RAID_INFO *pRAID, SPACE_INFO *pNewList, SPACE_INFO **ppInfo)
{
    if (pRAID == nullptr || ppInfo == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    SpaceListHolder pools, volumes;
    if (ZUVOSpaceInfoEnumByType(ZUVO_SPACE_TYPE_POOL | ZUVO_SPACE_TYPE_SSD_CACHE | ZUVO_SPACE_TYPE_UNUSED, &pools.p) <
        0) {
        Log(LOG_ERR, "%s:%d failed to enum pool. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    if (ZUVOSpaceInfoEnumByType(ZUVO_SPACE_TYPE_VOLUME | ZUVO_SPACE_TYPE_ISCSI, &volumes.p) < 0) {
        Log(LOG_ERR, "%s:%d failed to enum volume/Lun. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    SPACE_FILTER filter{};
    filter.szRAIDPath = pRAID->szPath;
    SPACE_INFO *found = nullptr;
    SPACE_INFO **from = &pools.p;
    if (ZUVOSpaceInfoSearch(pools.p, &filter, &found) == 1) {
        if (SpaceInfoListHas(pNewList, found)) {
            ListedArrayKeep(pNewList, found, pRAID);
            return 0;
        }
    } else if (ZUVOSpaceInfoSearch(volumes.p, &filter, &found) == 1 &&
               std::strcmp(found->szPath, found->szPoolPath) == 0 && !SpaceInfoListHas(pNewList, found)) {
        from = &volumes.p;
    } else {
        return 0;
    }
    SPACE_INFO *taken = ZUVOSpaceSplitFromList(from, found);
    if (taken == nullptr) {
        return 0;
    }
    // The listing shows a pool by its path and a cache by the cached space alone; the map keeps the markers,
    // and a cache keeps the space it serves behind its marker.
    if (taken->type == ZUVO_SPACE_TYPE_POOL) {
        SpaceFieldCopy(taken->szReference, "@storage_pool");
    } else if (taken->type == ZUVO_SPACE_TYPE_UNUSED) {
        SpaceFieldCopy(taken->szReference, "@unused");
    } else if (taken->type == ZUVO_SPACE_TYPE_SSD_CACHE) {
        std::string cached = taken->szReference;
        if (cached.empty() || !FieldSet(taken->szReference, "@ssd_cache:" + cached)) {
            SpaceFieldCopy(taken->szReference, "@ssd_cache");
        }
    }
    *ppInfo = taken;
    return 1;
}

// Appends a space to the new list; false (the record freed) when it cannot be linked.
bool SpaceAppend(Run &run, SPACE_INFO *pInfo)
{
    if (ZUVOSpaceInfoPush(&run.spaces, pInfo) != 0) {
        Log(LOG_ERR, "%s:%d Failed to push map object", __FILE_NAME__, __LINE__);
        ZUVOSpaceInfoListFree(pInfo);
        return false;
    }
    return true;
}

// The data partition of a model without RAID as the one volume "/volume1"; false when the run must end.
bool NoRAIDVolumeAdd(Run &run)
{
    char dev[64] = "";
    if (ZUVODiskFirstDataDevicePathGet(dev, sizeof dev) != 0) {
        Log(LOG_ERR, "%s:%d unable to get data partition", __FILE_NAME__, __LINE__);
        return false;
    }
    if (ZUVODiskIsExist(dev) != 1 || ZUVOFSGetExtType(dev) == -1) {
        Log(LOG_DEBUG, "%s:%d %s not exist or zuvo block not found", __FILE_NAME__, __LINE__, dev);
        return true;
    }
    SPACE_INFO *pInfo = ZUVOSpaceInfoAlloc();
    if (pInfo == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc space file obj", __FILE_NAME__, __LINE__);
        return false;
    }
    pInfo->type = ZUVO_SPACE_TYPE_VOLUME;
    SpaceFieldCopy(pInfo->szReference, "/volume1");
    SpaceFieldCopy(pInfo->szPath, dev);
    return SpaceAppend(run, pInfo);
}

// The block of an old expansion-unit array (md101 and above), which carries none: a volume, on the volume
// group that holds the array as a PV when there is one. False when it cannot be made.
bool OldEBoxBlockBuild(Run &run, const RAID_INFO *pRAID, int mdId)
{
    ZUVO_BLOCK *block = run.block;
    block->spaceType = ZUVO_SPACE_TYPE_VOLUME;
    ZUVLCSzListPush(&block->pRAIDUUIDs, pRAID->szUUID);
    LVM_VG_SB_CRITERIA criteria{nullptr, pRAID->szPath};
    LVM_VG_SB *vg = nullptr;
    int found = ZUVOLVMVGSBListSearch(run.vgs, &criteria, &vg);
    if (found < 0) {
        Log(LOG_ERR, "%s:%d Failed to search LVM sb of '%s'", __FILE_NAME__, __LINE__, pRAID->szPath);
        return false;
    }
    if (found == 0) {
        block->hasLVM = 0;
        std::snprintf(block->szReference, sizeof block->szReference, "/volumeX%d", mdId - 100);
        return true;
    }
    int vgNum = 0;
    if (std::sscanf(vg->szPath, "/dev/vg%d", &vgNum) != 1) {
        Log(LOG_ERR, "%s:%d bad vg path: '%s'", __FILE_NAME__, __LINE__, vg->szPath);
        return false;
    }
    block->hasLVM = 1;
    SpaceFieldCopy(block->szVGPath, vg->szPath);
    SpaceFieldCopy(block->szVGUUID, vg->szUUID);
    block->designedPVCount = vg->pPVList != nullptr ? vg->pPVList->nItem : 0;
    std::snprintf(block->szReference, sizeof block->szReference, "/volume%d", vgNum);
    return true;
}

// Adds a copy of the array to a space's arrays. A record of the same array that the space already lists
// (one taken from the current map) is replaced, so that no array is listed twice.
void SpaceArrayJoin(SPACE_INFO *pInfo, const RAID_INFO *pRAID)
{
    RAID_INFO *copy = ZUVORAIDInfoDup(pRAID);
    if (copy == nullptr) {
        Log(LOG_ERR, "%s:%d failed to dup RAID", __FILE_NAME__, __LINE__);
        return;
    }
    for (RAID_INFO_LIST *n = pInfo->pRAIDList; n != nullptr; n = n->next) {
        if (n->pInfo != nullptr && std::strcmp(n->pInfo->szPath, pRAID->szPath) == 0) {
            ZUVORAIDInfoFree(n->pInfo);
            n->pInfo = copy;
            return;
        }
    }
    if (ZUVORAIDListPush(&pInfo->pRAIDList, copy) != 0) {
        Log(LOG_ERR, "%s:%d Failed to push RAID info [%s] into list, errno=%m", __FILE_NAME__, __LINE__, pRAID->szPath);
        ZUVORAIDInfoFree(copy);
    }
}

// The volume group of a new space: the block's VG, with sizes and LVs when the LVM tools know it.
LVM_VG_INFO *SpaceVGMake(const ZUVO_BLOCK *block, const LVM_VG_SB *vg)
{
    LVM_VG_INFO *info = ZUVOLVMVGInfoAlloc();
    if (info == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc LVM VG info, errno=%m", __FILE_NAME__, __LINE__);
        return nullptr;
    }
    SpaceFieldCopy(info->szVGPath, block->szVGPath);
    SpaceFieldCopy(info->szUUID, block->szVGUUID);
    info->designedPVCount = block->designedPVCount;
    if (vg == nullptr) {
        return info;
    }
    info->totalSize = vg->size;
    info->freeSize = vg->freeSize;
    info->peSize = vg->extentSize;
    info->blNormal = 1;
    if (vg->pLVList != nullptr) {
        info->pLVList = ZUVOLVMLVInfoDup(vg->pLVList);
        if (info->pLVList == nullptr) {
            Log(LOG_ERR, "%s:%d Failed to alloc LVM VG info, errno=%m", __FILE_NAME__, __LINE__);
            ZUVOLVMVGInfoRelease(info);
            return nullptr;
        }
    }
    for (LVM_LV_INFO *lv = info->pLVList; lv != nullptr; lv = lv->pNext) {
        // An LV whose name says nothing (the meta store, an iSCSI LV without its record) keeps kind 0 and
        // is written as no volume and no target.
        POOL_LV_NAME_PARSE parse{const_cast<ZUVO_BLOCK *>(block), lv->szName, block->szVGPath};
        int kind = 0;
        if (ZUVOSpacePoolLVNameParse(&parse, lv->szRefPath, sizeof lv->szRefPath, &kind) == 0) {
            lv->kind = kind;
        } else {
            lv->szRefPath[0] = '\0';
            lv->kind = 0;
        }
    }
    return info;
}

// A new space of one array as its block describes it; NULL (logged, nothing left over) when it cannot be made.
SPACE_INFO *SpaceMake(const RAID_INFO *pRAID, const ZUVO_BLOCK *block, const LVM_VG_SB *vg)
{
    SPACE_INFO *pInfo = ZUVOSpaceInfoAlloc();
    if (pInfo == nullptr) {
        return nullptr;
    }
    RAID_INFO *copy = ZUVORAIDInfoDup(pRAID);
    if (copy == nullptr) {
        Log(LOG_ERR, "%s:%d failed to dup RAID", __FILE_NAME__, __LINE__);
        ZUVOSpaceInfoListFree(pInfo);
        return nullptr;
    }
    pInfo->type = block->spaceType;
    // A name that does not fit its field would be another space's name: such a block makes no space.
    bool named = true;
    switch (block->spaceType) {
    case ZUVO_SPACE_TYPE_SSD_CACHE:
        named = FieldSet(pInfo->szReference, std::string("@ssd_cache:") + block->szReference);
        break;
    case ZUVO_SPACE_TYPE_UNUSED:
        SpaceFieldCopy(pInfo->szReference, "@unused");
        break;
    case ZUVO_SPACE_TYPE_POOL:
        SpaceFieldCopy(pInfo->szReference, "@storage_pool");
        break;
    default:
        SpaceFieldCopy(pInfo->szReference, block->szReference);
    }
    if (!block->hasLVM) {
        SpaceFieldCopy(pInfo->szPath, pRAID->szPath);
    } else if (block->spaceType == ZUVO_SPACE_TYPE_POOL) {
        SpaceFieldCopy(pInfo->szPath, block->szVGPath);
    } else if (zuvo::storage::detail::SpaceTypeIsKnown(block->spaceType)) {
        named = named && FieldSet(pInfo->szPath, std::string(block->szVGPath) + "/lv");
    } else {
        Log(LOG_ERR, "%s:%d unknown space type: %d", __FILE_NAME__, __LINE__, block->spaceType);
        named = false;
    }
    if (ZUVORAIDListPush(&pInfo->pRAIDList, copy) != 0) {
        Log(LOG_ERR, "%s:%d Failed to push RAID info [%s] into list, errno=%m", __FILE_NAME__, __LINE__, pRAID->szPath);
        ZUVORAIDInfoFree(copy);
        ZUVOSpaceInfoListFree(pInfo);
        return nullptr;
    }
    if (block->hasLVM && (pInfo->pVG = SpaceVGMake(block, vg)) == nullptr) {
        ZUVOSpaceInfoListFree(pInfo);
        return nullptr;
    }
    // A space without a path or with a cut name could be neither listed nor found again.
    if (!named) {
        ZUVOSpaceInfoListFree(pInfo);
        return nullptr;
    }
    return pInfo;
}

// The meta entries of a pool's volumes, from the pool's meta store ("volume_N" keys).
void PoolVolumeMetasPush(const char *szPoolPath, SPACE_META **ppList)
{
    ZUVLSZHASH *hash = ZUVLCSzHashAlloc(1024);
    if (hash == nullptr) {
        Log(LOG_ERR, "%s:%d failed to alloc hash", __FILE_NAME__, __LINE__);
        return;
    }
    ZUVLSZLIST *keys = nullptr;
    if (ZUVOSpacePoolMetaEnum(szPoolPath, &hash) != 0) {
        Log(LOG_ERR, "%s:%d failed to enum pool meta of '%s'", __FILE_NAME__, __LINE__, szPoolPath);
    } else if ((keys = ZUVLCSzListAlloc(1024)) == nullptr) {
        Log(LOG_ERR, "%s:%d failed to alloc list", __FILE_NAME__, __LINE__);
    } else if (ZUVLCSzHashEnumKey(hash, &keys) < 0) {
        Log(LOG_ERR, "%s:%d failed to enum key of hash", __FILE_NAME__, __LINE__);
    } else {
        for (int i = 0; i < keys->nItem; ++i) {
            const char *key = ZUVLCSzListGet(keys, i);
            if (key == nullptr || std::strncmp(key, "volume_", 7) != 0) {
                continue;
            }
            // A path cut to fit would name another volume, or none: such a key is left out.
            std::string path = std::string(szPoolPath) + "/" + key;
            if (path.size() >= sizeof(SPACE_META::szPath)) {
                Log(LOG_ERR, "%s:%d pool volume path too long: '%s'", __FILE_NAME__, __LINE__, path.c_str());
                continue;
            }
            const char *value = ZUVLCSzHashGetValue(hash, key);
            SpaceMetaEntryPush(ppList, path.c_str(), value != nullptr ? value : "", "");
        }
    }
    ZUVLCSzListFree(keys);
    ZUVLCSzHashFree(hash);
}

// The meta entries of a space that the disks describe, by its type.
void SpaceMetasPush(const SPACE_INFO *pInfo, const ZUVO_BLOCK *block, SPACE_META **ppList)
{
    switch (pInfo->type) {
    case ZUVO_SPACE_TYPE_POOL:
        PoolVolumeMetasPush(pInfo->szPath, ppList);
        SpaceMetaFromBlockPush(pInfo->szPath, block, ppList);
        break;
    case ZUVO_SPACE_TYPE_VOLUME:
    case ZUVO_SPACE_TYPE_ISCSI:
    case ZUVO_SPACE_TYPE_UNUSED:
        SpaceMetaFromBlockPush(pInfo->szPath, block, ppList);
        break;
    default:
        break;
    }
}

// An array without members keeps the space the current map gives it, with its present meta entry.
void MemberlessArrayAdd(Run &run, const RAID_INFO *pRAID)
{
    SPACE_INFO *taken = nullptr;
    if (SpaceMapListedSpaceTake(pRAID, run.spaces, &taken) != 1) {
        return;
    }
    SPACE_META *old = nullptr;
    if (ZUVOSpaceMetaGet(taken->szPath, &old) != 0 || old == nullptr) {
        Log(LOG_ERR, "%s:%d failed to alloc space meta, errno=%m", __FILE_NAME__, __LINE__);
    } else {
        SpaceMetaEntryPush(&run.metas, taken->szPath, old->szDesc, old->szReuseSpaceId);
    }
    ZUVOSpaceMetaListFree(old);
    SpaceAppend(run, taken);
}

// One array of the walk: joined to the space of its volume group, or made a space of its own.
void ArrayAdd(Run &run, RAID_INFO *pRAID)
{
    if (pRAID == nullptr || std::strcmp(pRAID->szPath, "/dev/md0") == 0 ||
        std::strcmp(pRAID->szPath, "/dev/md1") == 0) {
        return;
    }
    if (pRAID->pDisks == nullptr) {
        MemberlessArrayAdd(run, pRAID);
        return;
    }
    if (ZUVORAIDUUIDGet(pRAID->szPath, pRAID->szUUID, sizeof pRAID->szUUID) <= 0) {
        return;
    }
    ZUVOSpaceBlockReset(run.block);
    int mdId = 0;
    if (std::sscanf(pRAID->szPath, "/dev/md%d", &mdId) != 1) {
        Log(LOG_ERR, "%s:%d Failed to get mdId: %s", __FILE_NAME__, __LINE__, pRAID->szPath);
        return;
    }
    if (mdId > 100) {
        if (!OldEBoxBlockBuild(run, pRAID, mdId)) {
            Log(LOG_ERR, "%s:%d Failed to get zuvo block: %s", __FILE_NAME__, __LINE__, pRAID->szPath);
            return;
        }
    } else {
        int rc = ZUVOSpaceRAIDBlockGet(pRAID, run.block);
        if (rc <= 0) {
            Log(LOG_ERR, "%s:%d Failed to get ZUVO-block of '%s', ret=%d", __FILE_NAME__, __LINE__, pRAID->szPath, rc);
            Log(LOG_ERR, "%s:%d Failed to get zuvo block: %s", __FILE_NAME__, __LINE__, pRAID->szPath);
            return;
        }
    }
    const ZUVO_BLOCK *block = run.block;
    SPACE_INFO *space = nullptr;
    LVM_VG_SB *vg = nullptr;
    if (block->hasLVM) {
        SPACE_FILTER filter{};
        filter.szVGUUID = block->szVGUUID;
        SPACE_INFO *same = nullptr;
        if (ZUVOSpaceInfoSearch(run.spaces, &filter, &same) == 1) {
            SpaceArrayJoin(same, pRAID);
            return;
        }
        LVM_VG_SB_CRITERIA criteria{block->szVGUUID, nullptr};
        if (ZUVOLVMVGSBListSearch(run.vgs, &criteria, &vg) != 1) {
            vg = nullptr;
            if (SpaceMapListedSpaceTake(pRAID, run.spaces, &space) != 1) {
                space = nullptr;
            }
        }
    }
    if (space == nullptr && (space = SpaceMake(pRAID, block, vg)) == nullptr) {
        return;
    }
    SpaceMetasPush(space, block, &run.metas);
    SpaceAppend(run, space);
}

// Steps up to the new lists; false when the run fails.
bool SpacesCollect(Run &run)
{
    if (ZUVLCConfSupportRaid() == 0 && !NoRAIDVolumeAdd(run)) {
        return false;
    }
    if (ZUVOLVMVGSBEnum(&run.vgs) < 0) {
        Log(LOG_ERR, "%s:%d Failed to enum LVM VG list", __FILE_NAME__, __LINE__);
        return false;
    }
    // Arrays that cannot be read would leave every space on them out of the map, as if deleted.
    if (ZUVORAIDInfoEnum(&run.raids) < 0) {
        Log(LOG_ERR, "%s:%d Failed to enum RAID info", __FILE_NAME__, __LINE__);
        return false;
    }
    if (run.raids == nullptr) {
        return true;
    }
    if ((run.block = ZUVOSpaceBlockAlloc()) == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc space block", __FILE_NAME__, __LINE__);
        return false;
    }
    for (RAID_INFO_LIST *n = run.raids; n != nullptr; n = n->next) {
        ArrayAdd(run, n->pInfo);
    }
    return true;
}

// Writes the live map through a temporary file; false (the old map kept) when any byte may be missing. The
// temporary file has a private name of its own (whoever owns the folder, a fixed name there could be a file
// or a link someone else planted); the log lines still call it by the name the map's readers know.
bool MapWrite(const SPACE_INFO *pList)
{
    if (ZUVOSpaceTmpFolderCreate() != 0) {
        Log(LOG_ERR, "%s:%d Failed to create '/tmp/space'", __FILE_NAME__, __LINE__);
        return false;
    }
    zuvo::core::SafeRewrite rewrite;
    if (rewrite.Begin(zuvo::storage::detail::kSpaceMapFile, nullptr) != 0) {
        Log(LOG_ERR, "%s:%d Failed to fopen '/tmp/space/space_mapping.xml.tmp', errno=%m", __FILE_NAME__, __LINE__);
        return false;
    }
    SPACE_MAP_WRITER writer{rewrite.Stream(), 1};
    SpaceMapXmlWrite(&writer, pList);
    bool cut = std::ferror(rewrite.Stream()) != 0;
    if (cut) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
    }
    if (cut || rewrite.Commit() != 0) {
        if (ZUVLCErrGet() == ZUVLC_ERR_RENAME) {
            Log(LOG_ERR,
                "%s:%d Failed to rename /tmp/space/space_mapping.xml.tmp to /tmp/space/space_mapping.xml, errno=%m",
                __FILE_NAME__, __LINE__);
        } else {
            Log(LOG_ERR, "%s:%d Failed to write '%s', errno=%m", __FILE_NAME__, __LINE__, kMapTmp);
        }
        return false;
    }
    return true;
}

int SpaceCount(const SPACE_INFO *pList)
{
    int n = 0;
    for (const SPACE_INFO *p = pList; p != nullptr; p = p->pNext) {
        ++n;
    }
    return n;
}

// The failure road of a change: an array the current map records for the space that runs nowhere (stopped
// by the change, and not brought back) stays in the space's record, or the next run would find its members
// named nowhere and take its layer for a new one.
void StoppedArraysKeep(Run &run, const char *szSpacePath)
{
    SpaceListHolder map;
    if (ZUVOSpaceMapFileParse(zuvo::storage::detail::kSpaceMapFile, &map.p) < 0) {
        return;
    }
    for (const SPACE_INFO *m = map.p; m != nullptr; m = m->pNext) {
        if (std::strcmp(m->szPath, szSpacePath) != 0) {
            continue;
        }
        for (const RAID_INFO_LIST *n = m->pRAIDList; n != nullptr; n = n->next) {
            if (n->pInfo != nullptr && n->pInfo->szUUID[0] != '\0' &&
                !zuvo::storage::detail::SpaceUUIDRuns(n->pInfo->szUUID)) {
                Log(LOG_ERR, "%s:%d [Info] keep stopped RAID %s (%s) in the map of %s", __FILE_NAME__, __LINE__,
                    n->pInfo->szPath, n->pInfo->szUUID, szSpacePath);
                ListedArrayKeep(run.spaces, m, n->pInfo);
            }
        }
    }
}

int MapDump(const char *szKeepFor)
{
    if (ZUVLCFileLock(kSpaceLockBit | ZUVLC_LOCK_EXCLUSIVE, kSpaceLockWaitSec) != 0) {
        Log(LOG_ERR, "%s:%d Cannot lock for volume/iSCSI description file. errno=[%X]", __FILE_NAME__, __LINE__,
            ZUVLCErrGet());
        ZUVLC_ERR_SET(ZUVLC_ERR_LOCK_TIMEOUT);
        return -1;
    }
    int result = -1;
    {
        // Every LV of a pool asks its store: the store is read once for the whole walk.
        zuvo::storage::detail::PoolMetaScope poolMeta;
        Run run;
        if (SpacesCollect(run)) {
            if (szKeepFor != nullptr) {
                StoppedArraysKeep(run, szKeepFor);
            }
            // The lists are kept; what the walk needed of the disks is freed before the writing starts.
            ZUVORAIDListFree(run.raids);
            run.raids = nullptr;
            ZUVOLVMVGSBListFree(run.vgs);
            run.vgs = nullptr;
            if (MapWrite(run.spaces)) {
                result = SpaceCount(run.spaces);
                if (SpaceMapHistoryWrite(run.spaces) != 0) {
                    result = -1;
                }
                if (ZUVOSpaceMetaDump2File(run.metas) != 0) {
                    Log(LOG_ERR, "%s:%d Failed to dump space meta data", __FILE_NAME__, __LINE__);
                }
            }
        }
    }
    if (ZUVLCFileUnlock(kSpaceLockBit) != 0) {
        Log(LOG_ERR, "%s:%d Failed to unlock for volume/iSCSI description file. errno=[%X]", __FILE_NAME__, __LINE__,
            ZUVLCErrGet());
    }
    return result;
}

} // namespace

extern "C" int ZUVOSpaceMapFileDump(void)
{
    return MapDump(nullptr);
}

int zuvo::storage::detail::SpaceMapFileDumpKeepingStopped(const char *szSpacePath)
{
    return MapDump(szSpacePath);
}
