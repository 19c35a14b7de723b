// The name of a layer type ("HA", "SNAPSHOT_ORG", "FCACHE"), its key in a layer set; NULL for another type.
#include "storage/vspace/vspace_internal.h"

extern "C" const char *ZUVOVirtualSpaceImplNameGet(int type)
{
    for (const VSPACE_LAYER_IMPL *row = zuvo::storage::detail::LayerTable(); row->type != 0; ++row) {
        if (row->type == type) {
            return row->szName;
        }
    }
    return nullptr;
}
