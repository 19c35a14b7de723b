// Prepares SSDs for an SSD-cache space: each leaves the root array md0 and the swap array md1 (a last active
// member is refused) and the swap-disk list, loses its partitions and gets the cache partition. Returns 0 with
// the new list of cache partitions, or -1 with nothing returned (SSDs handled before stay as they are).
//
// The arrays are read again after each removal: counted once, two SSDs that are md0's last two active members
// would both pass the check, and the root file system would lose its last member.
#include <cstring>
#include <string>

#include "storage/ssdcache/ssdcache_internal.h"
#include "zuvocore/info.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/partition.h"
#include "zuvostorage/raid.h"

namespace {

using zuvo::platform::Log;
using zuvo::storage::detail::ErrRecord;

// The member of pArray on the whole disk szDisk, or NULL.
const RAID_DISK *MemberOn(const RAID_INFO *pArray, const char *szDisk)
{
    char disk[128];
    if (pArray == nullptr || ZUVODiskPartitionNumRemove(szDisk, disk, sizeof disk) != 0) {
        return nullptr;
    }
    for (const RAID_DISK *m = pArray->pDisks; m != nullptr; m = m->next) {
        char whole[128];
        if (ZUVODiskPartitionNumRemove(m->szPath, whole, sizeof whole) == 0 && std::strcmp(whole, disk) == 0) {
            return m;
        }
    }
    return nullptr;
}

struct SystemArrays {
    RAID_SYSTEM_INFO sys{};
    ~SystemArrays() { ZUVORAIDInfoListFree(&sys); }
    bool Read()
    {
        ZUVORAIDInfoListFree(&sys);
        if (ZUVORAIDSystemGet(&sys) != 0) {
            Log(LOG_DEBUG, "%s:%d Can not render volume status since System RAID can NOT be open.", __FILE_NAME__,
                __LINE__);
            return false;
        }
        return true;
    }
};

// Takes szDisk out of one system array. False (logged) when refused or failed.
bool LeaveArray(SystemArrays &arrays, bool root, const char *szDisk)
{
    const RAID_INFO *array = root ? arrays.sys.pRoot : arrays.sys.pSwap;
    const RAID_DISK *member = MemberOn(array, szDisk);
    if (member == nullptr) {
        return true;
    }
    if (array->activeDisks <= 1) {
        if (root) {
            Log(LOG_ERR, "%s:%d Not enough root device. Can't remove [%s] from md0", __FILE_NAME__, __LINE__, szDisk);
        } else {
            Log(LOG_ERR, "%s:%d Not enough swap device. Can't remove [%s] from md1", __FILE_NAME__, __LINE__, szDisk);
        }
        return false;
    }
    std::string memberPath = member->szPath;
    if (ZUVORAIDRemoveDisk(array->szPath, memberPath.c_str(), 1) != 0) {
        ErrRecord e;
        Log(LOG_ERR,
            root ? "%s:%d Fail to remove [%s] from root device. [0x%04X %s:%d]"
                 : "%s:%d Fail to remove [%s] from swap device. [0x%04X %s:%d]",
            __FILE_NAME__, __LINE__, szDisk, e.code, e.file, e.line);
        return false;
    }
    return arrays.Read();
}

bool Prepare(SystemArrays &arrays, const char *szDisk, ZUVLSZLIST **ppParts)
{
    if (!LeaveArray(arrays, true, szDisk) || !LeaveArray(arrays, false, szDisk)) {
        return false;
    }
    if (ZUVLCConfSupportCheck("support_config_swap") == 1 && ZUVODiskAssignToSwap(szDisk, ZUVO_DISK_SWAP_REMOVE) != 0) {
        ErrRecord e;
        Log(LOG_ERR, "%s:%d Fail to remove [%s] from swap list. [0x%04X %s:%d]", __FILE_NAME__, __LINE__, szDisk,
            e.code, e.file, e.line);
        return false;
    }
    Log(LOG_INFO, "%s:%d [INFO] Clean all partitions of [%s]", __FILE_NAME__, __LINE__, szDisk);
    PARTITION_REQUEST part{ZUVO_SSD_CACHE_PART_NUM, ZUVO_SSD_CACHE_PART_TYPE, ZUVO_SSD_CACHE_PART_START, 0};
    if (ZUVOPartitionClean(szDisk, ZUVO_PART_CLEAN_ALL) != 0 ||
        ZUVOPartitionExec(szDisk, &part, ZUVO_PART_EXEC_CREATE) != 0) {
        ErrRecord e;
        Log(LOG_ERR, "%s:%d failed to create ssd cache on disk [%s]. [0x%04X %s:%d]", __FILE_NAME__, __LINE__, szDisk,
            e.code, e.file, e.line);
        return false;
    }
    char path[128];
    if (ZUVODiskDevicePartitionPathGet(szDisk, ZUVO_SSD_CACHE_PART_NUM, path, sizeof path) != 0 ||
        ZUVLCSzListPush(ppParts, path) < 0) {
        return false;
    }
    Log(LOG_INFO, "%s:%d [INFO] Create [%s]", __FILE_NAME__, __LINE__, path);
    return true;
}

} // namespace

extern "C" int ZUVOSpaceSSDCacheDiskInit(ZUVLSZLIST *pDisks, ZUVLSZLIST **ppParts)
{
    if (pDisks == nullptr || ppParts == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    SystemArrays arrays;
    if (!arrays.Read()) {
        return -1;
    }
    ZUVLSZLIST *parts = ZUVLCSzListAlloc(1024);
    if (parts == nullptr) {
        return -1;
    }
    for (int i = 0; i < pDisks->nItem; ++i) {
        const char *disk = ZUVLCSzListGet(pDisks, i);
        if (disk == nullptr || !Prepare(arrays, disk, &parts)) {
            ZUVLCSzListFree(parts);
            return -1;
        }
    }
    *ppParts = parts;
    return 0;
}
