// Clears the super block of every disk of a list: an empty block of version 0 goes out in the version-4
// layout, 1368 zero bytes, which every reader takes as no block. Returns 0 or -1.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/space_block.h"

extern "C" int ZUVOSpaceDiskBlockRemove(ZUVLSZLIST *pDisks)
{
    using zuvo::platform::Log;
    ZUVO_BLOCK *block = ZUVOSpaceBlockAlloc();
    if (block == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc zuvo block", __FILE_NAME__, __LINE__);
        return -1;
    }
    int rc = ZUVOSpaceDiskBlockSet(pDisks, block);
    ZUVOSpaceBlockFree(block);
    if (rc != 0) {
        Log(LOG_ERR, "%s:%d Failed to clean zuvo block", __FILE_NAME__, __LINE__);
        return -1;
    }
    return 0;
}
