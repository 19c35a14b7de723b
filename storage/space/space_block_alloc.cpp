// A new zeroed super block: version 0, no magic, cache mode 3, an empty UUID list. NULL on failure.
#include <cstdlib>

#include "zuvostorage/space_block.h"

extern "C" ZUVO_BLOCK *ZUVOSpaceBlockAlloc(void)
{
    auto *block = static_cast<ZUVO_BLOCK *>(std::calloc(1, sizeof(ZUVO_BLOCK)));
    if (block == nullptr) {
        return nullptr;
    }
    block->pRAIDUUIDs = ZUVLCSzListAlloc(128);
    if (block->pRAIDUUIDs == nullptr) {
        std::free(block);
        return nullptr;
    }
    block->cacheMode = ZUVO_SPACE_BLOCK_NO_CACHE;
    return block;
}
