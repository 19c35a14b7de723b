// A zeroed RAID action with an empty partition list; NULL.
#include <cstdlib>

#include "storage/space/space_task_internal.h"

// Allocates the action and then its list, undoing the first when the second fails; zeroed memory
// leaves pNext null, which ZUVOSpaceRAIDActionPush relies on when the action becomes the head of
// an empty chain.
extern "C" RAID_ACTION *ZUVOSpaceRAIDActionAlloc(void)
{
    using zuvo::platform::Log;
    auto *p = static_cast<RAID_ACTION *>(std::calloc(1, sizeof(RAID_ACTION)));
    if (p == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc space building object, errno=%m", __FILE_NAME__, __LINE__);
        return nullptr;
    }
    p->pPartitions = ZUVLCSzListAlloc(128);
    if (p->pPartitions == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc space building device, errno=0x%X", __FILE_NAME__, __LINE__,
            ZUVLCErrGet());
        std::free(p);
        return nullptr;
    }
    return p;
}
