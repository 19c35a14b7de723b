// The device of one layer in a layer set. Returns 0 with it copied, -1 when the layer is absent, the type is
// unknown or the device does not fit the buffer, and (logged) for a NULL set or buffer or a size below 1.
#include <cstring>

#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceLayerDevGet(const ZUVLSZHASH *pSet, int type, char *szBuf, int cbBuf)
{
    if (pSet == nullptr || szBuf == nullptr || cbBuf <= 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d BAD PARAMETERS", __FILE_NAME__, __LINE__);
        return -1;
    }
    const char *szName = ZUVOVirtualSpaceImplNameGet(type);
    const char *szDev = zuvo::storage::detail::LayerDevOf(pSet, szName);
    if (szDev == nullptr || std::strlen(szDev) >= static_cast<size_t>(cbBuf)) {
        return -1;
    }
    std::strcpy(szBuf, szDev);
    return 0;
}
