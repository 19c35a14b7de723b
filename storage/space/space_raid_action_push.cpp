// Links an action into a chain: as its head when the chain is empty, else right after the head, so the chain
// reads the first action decided, then the others from the last back to the second.
#include "storage/space/space_task_internal.h"

extern "C" void ZUVOSpaceRAIDActionPush(RAID_ACTION **ppChain, RAID_ACTION *pAction)
{
    if (ppChain == nullptr || pAction == nullptr) {
        return;
    }
    if (*ppChain == nullptr) {
        *ppChain = pAction;
        return;
    }
    pAction->pNext = (*ppChain)->pNext;
    (*ppChain)->pNext = pAction;
}
