// Tells each present layer that follows them about a new reference path or RAID UUID of its space. A layer
// that fails is logged and the others still hear of it. Always 0.
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceImplChange(SPACE_INFO *pSpace, int flags, char *szNewRefPath, char *szUUID,
                                          char *szNewRAIDUUID, int bits)
{
    for (const VSPACE_LAYER_IMPL *row = zuvo::storage::detail::LayerTable(); row->type != 0; ++row) {
        if ((row->type & bits) == 0 || row->Change == nullptr) {
            continue;
        }
        VSPACE_CHANGE_ARGS args = {flags, pSpace, szUUID, szNewRAIDUUID, szNewRefPath};
        int rc = row->Change(&args);
        if (rc < 0 && rc != ZUVO_VSPACE_NOT_SUPPORTED) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to change on vspace [%s] of space [%s]", __FILE_NAME__,
                                __LINE__, row->szName, pSpace != nullptr ? pSpace->szReference : "");
        }
    }
    return 0;
}
