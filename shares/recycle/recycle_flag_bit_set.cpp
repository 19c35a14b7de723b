#include <strings.h>
#include <syslog.h>

#include "platform/platform.h"
#include "shares/recycle/recycle_internal.h"
#include "shares/set/share_set_internal.h"
#include "zuvocore/err.h"
#include "zuvoshares/share_lookup.h"

namespace zuvo::shares::recycle {

int NameCheck(const char *szShare)
{
    if (szShare != nullptr) {
        return 0;
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d Invaild Argument (%s)=[%d]\n", kSource, __LINE__, "((void *)0) != szShare", 0);
    ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, kSource, __LINE__);
    return -1;
}

int IsHomeName(const char *szShare)
{
    return szShare != nullptr && ::strcasecmp(szShare, "home") == 0 ? 1 : 0;
}

int FlagBitSet(const char *szShare, unsigned bit, int on, bool bSkipWhenEqual)
{
    ZUVOSHARE *pShare = nullptr;
    if (ZUVOShareGet(szShare, &pShare) != 0) {
        ZUVOShareFree(pShare);
        return -1;
    }
    const unsigned want = on == 1 ? bit : 0;
    int rc = 0;
    if (!bSkipWhenEqual || (pShare->flags & bit) != want) {
        // The store rereads the record under its own lock and changes only this bit there, so that a change
        // another process made in between (a path above all, which would turn into a move back) is kept.
        rc = zuvo::shares::set::ShareSetFlags(pShare, bit, want);
    }
    ZUVOShareFree(pShare);
    return rc;
}

} // namespace zuvo::shares::recycle
