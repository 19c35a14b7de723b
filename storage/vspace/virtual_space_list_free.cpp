// Frees a space's UUID and layer set as ZUVOVirtualSpaceCommonInputGet hands them out; either may be NULL.
#include <cstdlib>

#include "storage/vspace/vspace_internal.h"

extern "C" void ZUVOVirtualSpaceListFree(char *szUUID, ZUVLSZHASH *pSet)
{
    std::free(szUUID);
    ZUVLCSzHashFree(pSet);
}
