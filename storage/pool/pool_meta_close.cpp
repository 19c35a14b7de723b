// Closes an open store (its lock goes with the descriptor).
#include <unistd.h>

#include "zuvostorage/pool.h"

extern "C" void ZUVOSpacePoolMetaClose(POOL_META_HANDLE *pHandle)
{
    if (pHandle != nullptr && pHandle->fd >= 0) {
        close(pHandle->fd);
        pHandle->fd = -1;
    }
}
