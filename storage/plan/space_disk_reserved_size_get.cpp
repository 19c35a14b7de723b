// Sectors a disk keeps from data partitions, summed by the request's flags: the partition-table reserve, the
// system area of the partition layout, and the remainder of the size modulo 32. Returns the sum, 0 on bad
// arguments.
#include "storage/partition/partition_internal.h"
#include "storage/plan/plan_internal.h"

extern "C" unsigned long long ZUVOSpaceDiskReservedSizeGet(const SPACE_DISK_RESERVED_REQ *pReq)
{
    using namespace zuvo::storage::detail;
    if (pReq == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return 0;
    }
    unsigned long long sum = 0;
    if (pReq->flags & ZUVO_DISK_RESERVED_SYSTEM) {
        int version = 0;
        if (pReq->pLayout != nullptr) {
            version = *pReq->pLayout;
        } else if (PlanSystemLayoutGet(&version) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get layout partition, errno=0x%X", __FILE_NAME__,
                                __LINE__, ZUVLCErrGet());
            return 0;
        }
        sum += PartitionReservedSectors(version);
    }
    if (pReq->flags & ZUVO_DISK_RESERVED_TABLE) {
        sum += kPlanTableReserve;
    }
    if (pReq->flags & ZUVO_DISK_RESERVED_ALIGN) {
        if (pReq->ullSize == 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
            return 0;
        }
        sum += pReq->ullSize % kPlanAlign;
    }
    return sum;
}
