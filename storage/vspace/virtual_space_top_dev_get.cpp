// The device of the highest layer present in a layer set. Returns 0 with it copied, or 0 with the buffer
// untouched when no layer is present; -1 (logged) for bad arguments, -1 when the device does not fit.
#include <cstring>

#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceTopDevGet(const ZUVLSZHASH *pSet, char *szBuf, int cbBuf)
{
    if (pSet == nullptr || szBuf == nullptr || cbBuf <= 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d BAD PARAMETERS", __FILE_NAME__, __LINE__);
        return -1;
    }
    const char *szTop = nullptr;
    for (const VSPACE_LAYER_IMPL *row = zuvo::storage::detail::LayerTable(); row->type != 0; ++row) {
        if (const char *v = zuvo::storage::detail::LayerDevOf(pSet, row->szName)) {
            szTop = v;
        }
    }
    if (szTop == nullptr) {
        return 0;
    }
    if (std::strlen(szTop) >= static_cast<size_t>(cbBuf)) {
        return -1;
    }
    std::strcpy(szBuf, szTop);
    return 0;
}
