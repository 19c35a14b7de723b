// Frees a super block and its UUID list; NULL is accepted.
#include <cstdlib>

#include "zuvostorage/space_block.h"

extern "C" void ZUVOSpaceBlockFree(ZUVO_BLOCK *pBlock)
{
    if (pBlock == nullptr) {
        return;
    }
    ZUVLCSzListFree(pBlock->pRAIDUUIDs);
    std::free(pBlock);
}
