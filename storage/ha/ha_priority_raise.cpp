// Storage web handlers run their HA calls at raised CPU and I/O priority, so that a busy cluster does not
// stall the page that waits for them.
#include "storage/ha/ha_internal.h"
#include "zuvostorage/ha.h"

namespace zuvo::storage::detail {

void HAPriorityRaiseBegin(HAPriorityRaise &raise)
{
    if (ZUVOHAIsStorageHandler() && ZUVOHAGetPriority(&raise.nice, &raise.ioPrio)) {
        raise.raised = true;
        ZUVOHASetPriority(-15, 0x2000);
    }
}

void HAPriorityRaiseEnd(const HAPriorityRaise &raise)
{
    if (raise.raised) {
        ZUVOHASetPriority(raise.nice, raise.ioPrio);
    }
}

}  // namespace zuvo::storage::detail
