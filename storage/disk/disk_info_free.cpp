// Frees a record of ZUVODiskInfoGet; NULL is allowed.
#include <cstdlib>

#include "zuvostorage/disk.h"

extern "C" void ZUVODiskInfoFree(DISK_INFO *pInfo)
{
    std::free(pInfo);
}
