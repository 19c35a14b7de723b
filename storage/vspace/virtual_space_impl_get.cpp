// The row of the layer table for a type; NULL (logged) when no row has it.
#include "storage/vspace/vspace_internal.h"

extern "C" const VSPACE_LAYER_IMPL *ZUVOVirtualSpaceImplGet(int type)
{
    for (const VSPACE_LAYER_IMPL *row = zuvo::storage::detail::LayerTable(); row->type != 0; ++row) {
        if (row->type == type) {
            return row;
        }
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d Not found implementation of %d", __FILE_NAME__, __LINE__, type);
    return nullptr;
}
