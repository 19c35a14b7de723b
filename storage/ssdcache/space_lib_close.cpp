// Closes a library handle of ZUVOSpaceLibSymGet; NULL is accepted.
#include <dlfcn.h>

#include "zuvostorage/ssdcache.h"

extern "C" void ZUVOSpaceLibClose(void *pHandle)
{
    if (pHandle != nullptr) {
        dlclose(pHandle);
    }
}
