// Frees a chain of actions with their partition lists; NULL accepted.
#include <cstdlib>

#include "storage/space/space_task_internal.h"

extern "C" void ZUVOSpaceRAIDActionFree(RAID_ACTION *pChain)
{
    while (pChain != nullptr) {
        RAID_ACTION *next = pChain->pNext;
        ZUVLCSzListFree(pChain->pPartitions);
        std::free(pChain);
        pChain = next;
    }
}
