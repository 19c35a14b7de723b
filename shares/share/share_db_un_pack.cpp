// Unpacks a cache value into the caller's record block, trusting the value's own length word for how many
// bytes it holds (ZUVOShareDBUnPackEx also checks that against the size read from the cache). 0; -1.
#include "core/internal.h"
#include "shares/share/share_internal.h"

using namespace zuvo::shares::share;

int ZUVOShareDBUnPack(const void *pValue, ZUVOSHARE **ppShare)
{
    if (pValue == nullptr || ppShare == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return ZUVOShareDBUnPackEx(pValue, GetWord(pValue, kOffLength), ppShare);
}
