// Releases what ConfigGet of a layer kind returned.
#include "storage/vspace/vspace_internal.h"

extern "C" void ZUVOVirtualSpaceImplConfigFree(int type, void *pConfig)
{
    if (pConfig == nullptr) {
        return;
    }
    const VSPACE_LAYER_IMPL *row = ZUVOVirtualSpaceImplGet(type);
    if (row != nullptr && row->ConfigFree != nullptr) {
        row->ConfigFree(pConfig);
    }
}
