// The whole configuration of a layer kind, as its ConfigGet reads it; NULL for an unknown type.
#include "storage/vspace/vspace_internal.h"

extern "C" void *ZUVOVirtualSpaceImplConfigGet(int type)
{
    const VSPACE_LAYER_IMPL *row = ZUVOVirtualSpaceImplGet(type);
    return row != nullptr && row->ConfigGet != nullptr ? row->ConfigGet(type) : nullptr;
}
