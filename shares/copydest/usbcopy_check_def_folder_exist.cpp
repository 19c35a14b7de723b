// Whether the default copy destination, the share "public", exists. Returns 1 with its stored name in the
// buffer, 0 when there is no such share, -1 on failure.
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "shares/copydest/copydest_internal.h"
#include "zuvoshares/copydest.h"
#include "zuvoshares/errors.h"
#include "zuvoshares/share_lookup.h"

int CheckUsbDefaultFolderExist(int kind, char *szBuf, int cbBuf)
{
    using zuvo::platform::Log;
    if (szBuf == nullptr || zuvo::shares::copydest::KeysOf(kind) == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameter", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVOSHARE *pShare = nullptr;
    const int got = ZUVOShareGet(zuvo::shares::copydest::kDefaultShare, &pShare);
    zuvo::core::UniqueMalloc<ZUVOSHARE> holder(pShare);
    if (got != 0) {
        return ZUVLCErrGet() == ZUVO_ERR_SHARE_NOT_FOUND ? 0 : -1;
    }
    const size_t len = std::strlen(pShare->szName);
    if (cbBuf < 0 || len >= static_cast<size_t>(cbBuf)) {
        Log(LOG_ERR, "%s:%d Bad parameter", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::memcpy(szBuf, pShare->szName, len + 1);
    return 1;
}
