// The smallest disk, in bytes, that can join a space. An SSD cache: its first array's component plus the md
// superblock room. A layered space: the end of its highest data partition. Other arrangements of arrays: the
// smallest array component plus the md superblock room, plus the layout's system area (converted from sectors
// to bytes) for arrays below md100, which live on partitioned disks. Returns 0 with the size, or -1.
#include "storage/plan/plan_internal.h"
#include "zuvostorage/partition.h"

namespace {

using zuvo::platform::Log;
using namespace zuvo::storage::detail;

constexpr unsigned long long kMdRoom = 65536;
constexpr unsigned long long kCacheExtra = 256;

// The member that tells where the array's partition lies: the first one in sync (a faulty member's disk may
// be gone), else the first one.
const RAID_DISK *ReferenceMember(const RAID_INFO *p)
{
    for (const RAID_DISK *d = p->pDisks; d != nullptr; d = d->next) {
        if (d->state & ZUVO_RAID_DISK_IN_SYNC) {
            return d;
        }
    }
    return p->pDisks;
}

int Layered(const SPACE_INFO *s, unsigned long long *pBytes)
{
    int maxPartNo = -1;
    std::string maxDisk;
    for (const RAID_INFO_LIST *n = s->pRAIDList; n != nullptr; n = n->next) {
        const RAID_DISK *m = n->pInfo == nullptr ? nullptr : ReferenceMember(n->pInfo);
        if (m == nullptr) {
            continue;
        }
        std::string disk;
        int num = PlanMemberSplit(m->szPath, disk);
        if (num < 0) {
            Log(LOG_ERR, "%s:%d Bad disk path [%s]", __FILE_NAME__, __LINE__, m->szPath);
            return -1;
        }
        if (num > maxPartNo) {
            maxPartNo = num;
            maxDisk = disk;
        }
    }
    if (maxPartNo < 1) {
        Log(LOG_ERR, "%s:%d Failed to get max partition num of space [%s], maxPartNo=%d", __FILE_NAME__, __LINE__,
            s->szPath, maxPartNo);
        return -1;
    }
    unsigned long long start = 0;
    unsigned long long size = ZUVOPartitionInfoGet(maxPartNo, maxDisk.c_str(), &start, nullptr);
    if (size == ~0ULL) {
        Log(LOG_ERR, "%s:%d Failed to get partition info of [%s%d]", __FILE_NAME__, __LINE__, maxDisk.c_str(),
            maxPartNo);
        return -1;
    }
    *pBytes = (start + size) * 512;
    return 0;
}

int Arrays(const SPACE_MIN_DISK_SIZE_REQ *r, unsigned long long *pBytes)
{
    SPACE_DISK_RESERVED_REQ sys{ZUVO_DISK_RESERVED_SYSTEM, 0, r->pLayout};
    unsigned long long systemBytes = ZUVOSpaceDiskReservedSizeGet(&sys) * 512;
    bool found = false;
    unsigned long long smallest = 0;
    for (const RAID_INFO_LIST *n = r->pSpace->pRAIDList; n != nullptr; n = n->next) {
        const RAID_INFO *p = n->pInfo;
        if (p == nullptr || (r->szRAIDPath != nullptr && std::strcmp(p->szPath, r->szRAIDPath) != 0)) {
            continue;
        }
        unsigned long long need = p->componentSize + kMdRoom + (p->number <= 99 ? systemBytes : 0);
        if (!found || need < smallest) {
            smallest = need;
            found = true;
        }
    }
    *pBytes = smallest;
    return 0;
}

}  // namespace

extern "C" int ZUVOSpaceMinimalDiskSizeGet(const SPACE_MIN_DISK_SIZE_REQ *pReq, unsigned long long *pullBytes)
{
    if (pReq == nullptr || pReq->pSpace == nullptr || pullBytes == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    const SPACE_INFO *s = pReq->pSpace;
    if (s->type == ZUVO_SPACE_TYPE_SSD_CACHE) {
        const RAID_INFO *first = s->pRAIDList == nullptr ? nullptr : s->pRAIDList->pInfo;
        if (first == nullptr) {
            Log(LOG_ERR, "%s:%d Space '%s' has no RAID", __FILE_NAME__, __LINE__, s->szPath);
            return -1;
        }
        *pullBytes = first->componentSize + kMdRoom + kCacheExtra;
        return 0;
    }
    switch (s->raidLayout) {
    case ZUVO_SPACE_LAYOUT_KZR:
        return Layered(s, pullBytes);
    case ZUVO_SPACE_LAYOUT_RAID:
    case ZUVO_SPACE_LAYOUT_EBOX_OLD:
    case ZUVO_SPACE_LAYOUT_EBOX_MIXED:
    case ZUVO_SPACE_LAYOUT_RAID_GROUP:
        return Arrays(pReq, pullBytes);
    default:
        Log(LOG_DEBUG, "%s:%d unsupport space type: %d", __FILE_NAME__, __LINE__, s->raidLayout);
        *pullBytes = 0;
        return 0;
    }
}
