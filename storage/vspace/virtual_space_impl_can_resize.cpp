// 1 when every layer kind of the mask can follow a grown device below it (has a Resize slot), else 0.
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceImplCanResize(int mask)
{
    for (const VSPACE_LAYER_IMPL *row = zuvo::storage::detail::LayerTable(); row->type != 0; ++row) {
        if ((row->type & mask) != 0 && row->Resize == nullptr) {
            return 0;
        }
    }
    return 1;
}
