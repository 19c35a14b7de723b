// Resets a super block to an empty current-version block: version 5, cache mode 3, no UUIDs, every other
// field zero (the magic too).
#include <cstring>

#include "zuvostorage/space_block.h"

extern "C" void ZUVOSpaceBlockReset(ZUVO_BLOCK *pBlock)
{
    if (pBlock == nullptr) {
        return;
    }
    ZUVLSZLIST *list = pBlock->pRAIDUUIDs != nullptr ? ZUVLCSzListRemoveAll(pBlock->pRAIDUUIDs) : ZUVLCSzListAlloc(128);
    std::memset(pBlock, 0, sizeof(*pBlock));
    pBlock->pRAIDUUIDs = list;
    pBlock->version = ZUVO_SPACE_BLOCK_VERSION;
    pBlock->cacheMode = ZUVO_SPACE_BLOCK_NO_CACHE;
}
