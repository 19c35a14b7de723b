// Frees an array of ZUVOVirtualSpaceConfEnum: each configuration through its kind's ConfigFree, then the
// array; NULL is allowed.
#include <cstdlib>

#include "storage/vspace/vspace_internal.h"

extern "C" void ZUVOVirtualSpaceConfListFree(VSPACE_CONF *pConf)
{
    if (pConf == nullptr) {
        return;
    }
    for (VSPACE_CONF *p = pConf; p->type != 0; ++p) {
        ZUVOVirtualSpaceImplConfigFree(p->type, p->pConfig);
    }
    std::free(pConf);
}
