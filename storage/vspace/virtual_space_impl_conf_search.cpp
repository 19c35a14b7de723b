// The configuration entry of a layer kind for a space: the word its ConfSearch wrote, 0 when it wrote none or
// the type is unknown.
#include "storage/vspace/vspace_internal.h"

extern "C" void *ZUVOVirtualSpaceImplConfSearch(int type, VSPACE_CONFSEARCH_ARGS *pArgs)
{
    const VSPACE_LAYER_IMPL *row = ZUVOVirtualSpaceImplGet(type);
    void *pEntry = nullptr;
    if (row != nullptr && row->ConfSearch != nullptr) {
        row->ConfSearch(pArgs, &pEntry);
    }
    return pEntry;
}
