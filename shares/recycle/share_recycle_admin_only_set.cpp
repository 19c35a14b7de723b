// Restricts the recycle bin of a share to administrators (on = 1) or lifts the restriction; nothing is stored
// when the restriction already is as asked, and "home" has no such switch. Returns 0; -1.
#include "shares/recycle/recycle_internal.h"
#include "zuvoshares/recycle.h"
#include "zuvoshares/share.h"

int ZUVOShareRecycleAdminOnlySet(const char *szShare, int on)
{
    namespace rc = zuvo::shares::recycle;
    if (rc::NameCheck(szShare) != 0) {
        return -1;
    }
    if (rc::IsHomeName(szShare)) {
        return 0;
    }
    return rc::FlagBitSet(szShare, ZUVO_SHARE_RECYCLE_ADMIN, on, true);
}
