// Frees a record of FSInfoGet or FSInfoGetAll; NULL is allowed.
#include <cstdlib>

#include "zuvostorage/fs.h"

extern "C" void FSInfoFree(FS_INFO *pFSInfo)
{
    std::free(pFSInfo);
}
