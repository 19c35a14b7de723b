// Plans the data partitions of new disks: one primary partition (or the whole disk) per disk for a simple
// array, or, for a layered space, the logical partitions that match the space's existing layers followed by
// new layers over what the disks have left. Returns 0 with the plan (possibly empty) and its type, or -1.
#include <cstdlib>
#include <memory>
#include <vector>

#include "storage/plan/plan_internal.h"
#include "zuvostorage/partition.h"
#include "zuvostorage/space_block.h"

namespace {

using zuvo::platform::Log;
using namespace zuvo::storage::detail;

// The arrays come from std::calloc in ZUVOSpaceDiskSizeEnum, so they must go back through
// std::free; the default deleter of unique_ptr would use delete.
struct FreeSizes {
    void operator()(SPACE_DISK_SIZE *p) const { std::free(p); }
};
using Sizes = std::unique_ptr<SPACE_DISK_SIZE, FreeSizes>;

// Links the entry into the plan before the caller has pushed any disk to it. If such a push fails,
// the caller just returns -1, and ZUVOSpaceDiskDataPartitionPlan frees the half-filled entry with
// the rest of the plan.
PARTITION_LIST *Entry(PARTITION_LIST **ppPlan, int partNo, unsigned long long size)
{
    PARTITION_LIST *e = ZUVOSpacePartitionListAlloc();
    if (e != nullptr) {
        e->partNo = partNo;
        e->ullSize = size;
        ZUVOSpacePartitionListPush(ppPlan, e);
    }
    return e;
}

// Handles the two types that are not layered, primary and whole disk. The RAID level decides
// between one entry per disk and one entry shared by all disks.
int PlanSimple(const DATA_PARTITION_PLAN_REQ *r, int type, int layout, PARTITION_LIST **ppPlan)
{
    if (r->pLevel == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    SPACE_DISK_SIZE *raw = nullptr;
    int n = ZUVOSpaceDiskSizeEnum(r->pDisks, layout, &raw);
    // Ownership is taken before the result is checked. A failed enumeration leaves raw null, so
    // the early return has nothing to free.
    Sizes sizes(raw);
    if (n < 0) {
        Log(LOG_ERR, "%s:%d Failed to enum disk size", __FILE_NAME__, __LINE__);
        return -1;
    }
    // A primary data partition is number 3; -1 marks an entry that stands for the whole disk.
    int partNo = type == ZUVO_DATA_PART_PRIMARY ? 3 : -1;
    // These levels can use members of unequal size, so each disk gets its own entry with its own
    // free size: disks with 900 and 500 sectors free give two entries, 900 and 500.
    if (*r->pLevel == ZUVO_RAID_LEVEL_0 || *r->pLevel == ZUVO_RAID_LEVEL_LINEAR) {
        for (int i = 0; i < n; ++i) {
            PARTITION_LIST *e = Entry(ppPlan, partNo, raw[i].ullUnalloc);
            if (e == nullptr || ZUVLCSzListPush(&e->pDisks, raw[i].szDisk) < 0) {
                return -1;
            }
        }
    } else if (n > 0) {
        // Other levels need equal members, so the disk with the least free space sets the size for
        // all. Free sizes of 900, 500 and 700 pick index 1, and one primary entry of 500 then
        // lists the three disks.
        int smallest = 0;
        for (int i = 1; i < n; ++i) {
            if (raw[i].ullUnalloc < raw[smallest].ullUnalloc) {
                smallest = i;
            }
        }
        unsigned long long size = type == ZUVO_DATA_PART_PRIMARY ? raw[smallest].ullUnalloc : raw[smallest].ullSize;
        // A free size of 0 means the smallest disk has no room after its reserves, and the shared
        // entry would be empty on every disk.
        if (size == 0) {
            Log(LOG_ERR, "%s:%d failed to get smallest size of disks", __FILE_NAME__, __LINE__);
            return -1;
        }
        PARTITION_LIST *e = Entry(ppPlan, partNo, size);
        if (e == nullptr) {
            return -1;
        }
        for (int i = 0; i < n; ++i) {
            if (ZUVLCSzListPush(&e->pDisks, raw[i].szDisk) < 0) {
                return -1;
            }
        }
    }
    if (*ppPlan == nullptr) {
        Log(LOG_ERR, "%s:%d null partlist", __FILE_NAME__, __LINE__);
    }
    return 0;
}

int PlanNewKZR(const DATA_PARTITION_PLAN_REQ *r, int layout, PARTITION_LIST **ppPlan)
{
    SPACE_DISK_SIZE *raw = nullptr;
    int n = ZUVOSpaceDiskSizeEnum(r->pDisks, layout, &raw);
    Sizes sizes(raw);
    if (n < 0) {
        Log(LOG_ERR, "%s:%d Failed to enum disk size: %d", __FILE_NAME__, __LINE__, n);
        return -1;
    }
    // No space exists yet, so the space-disk count is 0 and its array null. Layers are numbered
    // from 5, the same base that PlanExistingKZR uses when it turns a slot into a partition
    // number.
    KZR_PLAN_REQ k{5, r->redundancy, 0, n, nullptr, raw, ppPlan};
    if (SpaceKZRPlan(&k) != 0) {
        Log(LOG_ERR, "%s:%d Failed to decide logical partition from free space, disk count=%d", __FILE_NAME__, __LINE__,
            n);
        return -1;
    }
    return 0;
}

// A layer without an array below the space's last one: a run cut short made the arrays of two new layers
// one after the other, the later layer's joined, the earlier one's not yet (or not made). The new disks that
// carry its partition, as that run made it, get an entry for it, so that its array is made (or the one made
// is found) and joined; without one the layer would be planned by no run, its partitions never used.
int GapEntry(int partNo, const SPACE_DISK_SIZE *pNew, int cNew, PARTITION_LIST **ppPlan)
{
    PARTITION_LIST *e = nullptr;
    for (int i = 0; i < cNew; ++i) {
        unsigned long long start = 0;
        unsigned long long size = ZUVOPartitionInfoGet(partNo, pNew[i].szDisk, &start, nullptr);
        // The first usable size found becomes the layer's size, and disks whose partition differs
        // from it are left out. Sizes of 1000, 900 and 1000 give an entry of 1000 with the first
        // and third disk.
        if (size == ~0ULL || size == 0 || (e != nullptr && size != e->ullSize)) {
            continue;
        }
        // The entry is allocated at the first match, so a gap that no new disk carries adds
        // nothing to the plan. It stays unlinked until the loop ends, which is why a failed push
        // has to free it here.
        if (e == nullptr && (e = ZUVOSpacePartitionListAlloc()) == nullptr) {
            return -1;
        }
        e->partNo = partNo;
        e->ullSize = size;
        if (ZUVLCSzListPush(&e->pDisks, pNew[i].szDisk) < 0) {
            ZUVOSpacePartitionListFree(e);
            return -1;
        }
    }
    if (e != nullptr) {
        Log(LOG_ERR, "%s:%d [Info] partitions %d of %d new disks stand for a layer without RAID", __FILE_NAME__,
            __LINE__, partNo, e->pDisks->nItem);
        ZUVOSpacePartitionListPush(ppPlan, e);
    }
    return 0;
}

// Works in three steps: offer the existing layers to the new disks, work out what space and new
// disks have left, then let SpaceKZRPlan cut new layers from that. The first step also sets
// ullUnalloc of the new disks, which the last one reads, so the order matters.
int PlanExistingKZR(const DATA_PARTITION_PLAN_REQ *r, int layout, PARTITION_LIST **ppPlan)
{
    SPACE_INFO *space = r->pSpace;
    std::vector<SPACE_PARTITION> slots;
    if (PlanSpaceLayout(space, slots) < 0) {
        Log(LOG_ERR, "%s:%d Failed to get partition layout of '%s'", __FILE_NAME__, __LINE__, space->szPath);
        return -1;
    }
    // Points into slots, which must not grow or be reordered while last is in use.
    const SPACE_PARTITION *last = nullptr;
    for (const SPACE_PARTITION &part : slots) {
        if (part.partNo == 0) {
            continue;
        }
        Log(LOG_DEBUG, "%s:%d PartNo: %d, PartSize: %llu", __FILE_NAME__, __LINE__, part.partNo, part.ullSize);
        if (last == nullptr || part.partNo > last->partNo) {
            last = &part;
        }
    }
    SPACE_DISK_SIZE *rawNew = nullptr;
    int cNew = ZUVOSpaceDiskSizeEnum(r->pDisks, layout, &rawNew);
    Sizes newSizes(rawNew);
    if (cNew < 0) {
        Log(LOG_ERR, "%s:%d Failed to enum disk size: %d", __FILE_NAME__, __LINE__, cNew);
        return -1;
    }
    for (int i = 0; i < cNew; ++i) {
        Log(LOG_DEBUG, "%s:%d disk path: %s, disk size: %llu", __FILE_NAME__, __LINE__, rawNew[i].szDisk,
            rawNew[i].ullSize);
    }
    for (size_t slot = 0; slot < slots.size(); ++slot) {
        if (slots[slot].partNo == 0) {
            // An empty slot keeps its number: slot 1 is partition 6. Slot 0 is passed over without
            // looking for a gap entry.
            if (slot > 0 && GapEntry(static_cast<int>(slot) + 5, rawNew, cNew, ppPlan) != 0) {
                return -1;
            }
            continue;
        }
        const SPACE_PARTITION &part = slots[slot];
        PARTITION_LIST *e = ZUVOSpacePartitionListAlloc();
        if (e == nullptr) {
            return -1;
        }
        e->partNo = part.partNo;
        e->ullSize = part.ullSize;
        for (int i = 0; i < cNew; ++i) {
            SPACE_DISK_SIZE &d = rawNew[i];
            // ullEnd is the layer's last sector, counted from 0, so a disk fits when its own last
            // aligned sector is at or past it. The test for at least 1 keeps the unsigned
            // subtraction from wrapping on an aligned size of 0.
            if (d.ullAlignedSize >= 1 && d.ullAlignedSize - 1 >= part.ullEnd) {
                if (ZUVLCSzListPush(&e->pDisks, d.szDisk) < 0) {
                    ZUVOSpacePartitionListFree(e);
                    return -1;
                }
                // Overwritten for each layer, so the last filled slot decides. With 1000 aligned
                // sectors and an end at 599, 400 are left. A disk that holds one layer but is too
                // short for the next ends with 0 and takes no part in new layers.
                d.ullUnalloc = d.ullAlignedSize - part.ullEnd - 1;
            } else {
                d.ullUnalloc = 0;
            }
        }
        // No new disk is large enough for this layer, so it gets no entry; the array simply gains
        // no member.
        if (e->pDisks->nItem == 0) {
            ZUVOSpacePartitionListFree(e);
            continue;
        }
        Log(LOG_DEBUG, "%s:%d part no: %d, PartSize: %llu", __FILE_NAME__, __LINE__, e->partNo, e->ullSize);
        for (int i = 0; i < e->pDisks->nItem; ++i) {
            Log(LOG_DEBUG, "%s:%d disk: %s", __FILE_NAME__, __LINE__, ZUVLCSzListGet(e->pDisks, i));
        }
        ZUVOSpacePartitionListPush(ppPlan, e);
    }
    ZUVLSZLIST *own = ZUVLCSzListAlloc(128);
    if (own == nullptr) {
        return -1;
    }
    int cOwn = ZUVOSpaceDiskEnum(space, &own); // may move the list
    // The holder is made only after the enumeration, because own may point elsewhere by then and
    // the old address must not be freed.
    std::unique_ptr<ZUVLSZLIST, decltype(&ZUVLCSzListFree)> ownHolder(own, &ZUVLCSzListFree);
    SPACE_DISK_SIZE *rawOwn = nullptr;
    // ZUVOSpaceDiskSizeEnum rejects an empty list, so it is called only when the space has disks.
    if (cOwn < 0 || (cOwn > 0 && ZUVOSpaceDiskSizeEnum(own, layout, &rawOwn) < 0)) {
        Log(LOG_ERR, "%s:%d Failed to enum disk size: %d", __FILE_NAME__, __LINE__, cOwn);
        return -1;
    }
    Sizes ownSizes(rawOwn);
    // A new disk that a run cut short has joined to an array of the space is among the space's disks too; it
    // is planned once, as the new disk it is, or a layer would take it twice.
    int kept = 0;
    // Compacts the array in place. If the second of three disks is also a new one, the third moves
    // to index 1 and cOwn becomes 2; what lies beyond is ignored.
    for (int i = 0; i < cOwn; ++i) {
        if (ZUVLCSzListFind(r->pDisks, rawOwn[i].szDisk) < 0) {
            rawOwn[kept++] = rawOwn[i];
        }
    }
    cOwn = kept;
    for (int i = 0; i < cOwn; ++i) {
        SPACE_DISK_SIZE &d = rawOwn[i];
        // A space disk can offer only what lies behind the last layer. One that ends before that
        // layer does counts as having nothing left.
        d.ullUnalloc =
            d.ullAlignedSize >= 1 && d.ullAlignedSize - 1 >= last->ullEnd ? d.ullAlignedSize - last->ullEnd - 1 : 0;
        Log(LOG_DEBUG, "%s:%d disk path: %s, unalloc sectors: %llu", __FILE_NAME__, __LINE__, d.szDisk, d.ullUnalloc);
    }
    if (space->raidLayout == ZUVO_SPACE_LAYOUT_KZR) {
        // New layers are numbered after the highest existing one. With partitions 5 and 7 they
        // start at 8; number 6 is a gap for GapEntry, not a free number.
        int start = last->partNo + 1;
        Log(LOG_DEBUG, "%s:%d startPartNo: %d", __FILE_NAME__, __LINE__, start);
        KZR_PLAN_REQ k{start, space->redundancy, cOwn, cNew, rawOwn, rawNew, ppPlan};
        if (SpaceKZRPlan(&k) != 0) {
            Log(LOG_ERR, "%s:%d Failed to decide logical partition from unallocated space, disk count=%d",
                __FILE_NAME__, __LINE__, cOwn + cNew);
            return -1;
        }
    }
    return 0;
}

} // namespace

// *ppPlan and *pType are written only on success. The caller then owns the plan and must be ready
// for a null one.
extern "C" int ZUVOSpaceDiskDataPartitionPlan(const DATA_PARTITION_PLAN_REQ *pReq, PARTITION_LIST **ppPlan, int *pType)
{
    if (pReq == nullptr || pReq->pDisks == nullptr || pReq->pDisks->nItem <= 0 || ppPlan == nullptr ||
        pType == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int type = 0;
    if (ZUVOSpaceDiskDataPartitionTypeGet(pReq->raidLayoutType, pReq->pMDNumber, &type) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get disk data partition type", __FILE_NAME__, __LINE__);
        return -1;
    }
    int layout = 0;
    // The partition layout is read from the disks themselves when the request asks for that,
    // otherwise from the running system. It decides how much the size enumeration reserves.
    int rc = pReq->useDiskLayout ? (ZUVOPartitionLayoutGetByDisk(pReq->pDisks, &layout) < 0 ? -1 : 0)
                                 : PlanSystemLayoutGet(&layout);
    if (rc != 0) {
        Log(LOG_ERR, "%s:%d Failed to get layout partition, errno=0x%X", __FILE_NAME__, __LINE__, ZUVLCErrGet());
        return -1;
    }
    PARTITION_LIST *plan = nullptr;
    if (type == ZUVO_DATA_PART_KZR) {
        rc = pReq->pSpace == nullptr ? PlanNewKZR(pReq, layout, &plan) : PlanExistingKZR(pReq, layout, &plan);
    } else {
        rc = PlanSimple(pReq, type, layout, &plan);
    }
    if (rc != 0) {
        Log(LOG_ERR, "%s:%d failed to decide partition layout: %d", __FILE_NAME__, __LINE__, type);
        // The planners may have linked entries before they failed, so this is the one place that
        // releases a partial plan.
        ZUVOSpacePartitionListFree(plan);
        return -1;
    }
    *ppPlan = plan;
    *pType = type;
    return 0;
}
