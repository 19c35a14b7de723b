// The layer planner of layered spaces: disks of different sizes share arrays by cutting their free space
// into layers, each layer a logical partition of the same size on every disk that still has room. Returns 0
// with the layers appended to the request's plan, or -1 with nothing appended.
#include <vector>

#include "storage/plan/plan_internal.h"

namespace zuvo::storage::detail {

namespace {

// Returns the entry unlinked; the caller puts it into the local plan.
PARTITION_LIST *Entry(int partNo, unsigned long long size)
{
    PARTITION_LIST *p = ZUVOSpacePartitionListAlloc();
    if (p != nullptr) {
        p->partNo = partNo;
        p->ullSize = size;
    }
    return p;
}

}  // namespace

int SpaceKZRPlan(const KZR_PLAN_REQ *pReq)
{
    using zuvo::platform::Log;
    if (pReq == nullptr || pReq->ppPlan == nullptr || pReq->firstPartNo <= 0 || pReq->cSpaceDisks < 0 ||
        pReq->cNewDisks < 0 || (pReq->cSpaceDisks > 0 && pReq->pSpaceDisks == nullptr) ||
        (pReq->cNewDisks > 0 && pReq->pNewDisks == nullptr)) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    // These are copies, since the rounds below use up ullUnalloc and the caller's arrays must stay
    // as they are. Disks without free space are dropped, so the size of the vector is the number
    // of disks that can take part.
    std::vector<SPACE_DISK_SIZE> disks;
    for (int i = 0; i < pReq->cSpaceDisks; ++i) {
        if (pReq->pSpaceDisks[i].ullUnalloc != 0) {
            disks.push_back(pReq->pSpaceDisks[i]);
        }
    }
    for (int i = 0; i < pReq->cNewDisks; ++i) {
        if (pReq->pNewDisks[i].ullUnalloc != 0) {
            disks.push_back(pReq->pNewDisks[i]);
        }
    }
    Log(LOG_DEBUG, "%s:%d space disk=%d, new disk=%d, cTotalDisk=%d", __FILE_NAME__, __LINE__, pReq->cSpaceDisks,
        pReq->cNewDisks, static_cast<int>(disks.size()));
    PARTITION_LIST *plan = nullptr;
    // Captures plan by reference to free whatever has been built by the time it is called.
    auto failAlloc = [&plan]() {
        Log(LOG_ERR, "%s:%d failed to allocate for partition list, errno=%X", __FILE_NAME__, __LINE__,
            ZUVLCErrGet());
        ZUVOSpacePartitionListFree(plan);
        return -1;
    };
    if (disks.size() == 1) {
        // A lone disk with less room than a cylinder plus the table reserve has no layer: its size would wrap.
        unsigned long long size = PlanLayerSize(disks[0].ullUnalloc);
        if (size == 0) {
            Log(LOG_ERR, "%s:%d failed to caculate reserved size %llu", __FILE_NAME__, __LINE__,
                disks[0].ullUnalloc);
            // Too little room on a lone disk is no error: the request's plan stays as it was, and
            // layers already in it remain valid.
            return 0;
        }
        plan = Entry(pReq->firstPartNo, size);
        if (plan == nullptr || ZUVLCSzListPush(&plan->pDisks, disks[0].szDisk) < 0) {
            return failAlloc();
        }
        Log(LOG_DEBUG, "%s:%d [first] partNo: %d, sectors: %llu", __FILE_NAME__, __LINE__, plan->partNo, size);
    } else if (disks.size() > 1) {
        // The fewest disks a layer may have: two for one redundant disk, four for two. With
        // redundancy 2, three disks with free space get no layer at all.
        int minimal;
        if (pReq->redundancy == 1) {
            minimal = 2;
        } else if (pReq->redundancy == 2) {
            minimal = 4;
        } else {
            Log(LOG_ERR, "%s:%d redundant disk count (%d) should be 1 or 2", __FILE_NAME__, __LINE__,
                pReq->redundancy);
            Log(LOG_ERR, "%s:%d No redundant disk specified", __FILE_NAME__, __LINE__);
            return -1;
        }
        // Each round cuts one layer as deep as the smallest free space. With redundancy 1 and
        // 1000, 2000 and 3000 free, all above the floor, partition 5 spans three disks and leaves
        // 0, 1000 and 2000; partition 6 spans two and leaves 1000 on the last. One disk is below
        // the minimum, so the loop ends and that rest stays unused.
        for (int partNo = pReq->firstPartNo;; ++partNo) {
            int left = 0;
            unsigned long long smallest = 0;
            for (SPACE_DISK_SIZE &d : disks) {
                // Drops remainders too small for a layer. Otherwise such a sliver would become the
                // smallest size and force a tiny layer on all the disks.
                if (d.ullUnalloc > 0 && d.ullUnalloc <= kPlanLayerFloor) {
                    d.ullUnalloc = 0;
                }
                if (d.ullUnalloc > 0) {
                    ++left;
                    smallest = smallest == 0 || d.ullUnalloc < smallest ? d.ullUnalloc : smallest;
                }
            }
            if (left < minimal || smallest == 0) {
                break;
            }
            unsigned long long size = PlanLayerSize(smallest);
            if (size == 0) {
                Log(LOG_ERR, "%s:%d failed to caculate reserved size %llu", __FILE_NAME__, __LINE__, smallest);
                ZUVOSpacePartitionListFree(plan);
                return -1;
            }
            PARTITION_LIST *entry = Entry(partNo, size);
            if (entry == nullptr) {
                return failAlloc();
            }
            // Linked before its disks are pushed, so failAlloc frees it together with the earlier
            // layers.
            ZUVOSpacePartitionListPush(&plan, entry);
            int cUnallocDisk = left;
            for (SPACE_DISK_SIZE &d : disks) {
                if (d.ullUnalloc == 0) {
                    continue;
                }
                if (ZUVLCSzListPush(&entry->pDisks, d.szDisk) < 0) {
                    return failAlloc();
                }
                // Takes off smallest, not the layer's size, so whatever PlanLayerSize held back is
                // spent too. The smallest disk reaches exactly 0, which guarantees that the loop
                // ends.
                d.ullUnalloc -= smallest;
                if (d.ullUnalloc == 0) {
                    --cUnallocDisk;
                }
                Log(LOG_DEBUG, "%s:%d Free disk: %s (unalloc: %llu, smallest: %llu, cUnallocDisk: %d)",
                    __FILE_NAME__, __LINE__, d.szDisk, d.ullUnalloc, smallest, cUnallocDisk);
            }
            Log(LOG_DEBUG, "%s:%d [first] partNo: %d, sectors: %llu", __FILE_NAME__, __LINE__, partNo, size);
        }
    }
    // The layers join the request's plan only here, once all are complete, so a failure above
    // leaves the caller's entries untouched.
    if (plan != nullptr) {
        ZUVOSpacePartitionListPush(pReq->ppPlan, plan);
    }
    return 0;
}

}  // namespace zuvo::storage::detail
