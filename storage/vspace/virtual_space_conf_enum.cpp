// The configuration of every layer kind, one entry per row of the table in table order, ended by {0, NULL}.
// Returns the number of rows with the array stored (free it with ZUVOVirtualSpaceConfListFree), -1.
#include <cstdlib>

#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceConfEnum(VSPACE_CONF **ppConf)
{
    using namespace zuvo::storage::detail;
    if (ppConf == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int n = 0;
    for (const VSPACE_LAYER_IMPL *row = LayerTable(); row->type != 0; ++row) {
        ++n;
    }
    auto *p = static_cast<VSPACE_CONF *>(std::calloc(static_cast<size_t>(n) + 1, sizeof(VSPACE_CONF)));
    if (p == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d failed to calloc, errno=%m", __FILE_NAME__, __LINE__);
        return -1;
    }
    const VSPACE_LAYER_IMPL *rows = LayerTable();
    for (int i = 0; i < n; ++i) {
        p[i].type = rows[i].type;
        p[i].pConfig = ZUVOVirtualSpaceImplConfigGet(rows[i].type);
    }
    *ppConf = p;
    return n;
}
