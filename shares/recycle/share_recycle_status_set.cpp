// Switches the recycle bin of a share on (on = 1) or off; "home" stands for the users' home folders. The
// share is stored also when the bit does not change. Returns 0; -1 with the error record set.
#include "shares/recycle/recycle_internal.h"
#include "zuvocore/info.h"
#include "zuvoshares/recycle.h"
#include "zuvoshares/share.h"

namespace {

namespace rc = zuvo::shares::recycle;

int ShareHomeRecycleStatusSet(int on)
{
    return ZUVLCINFOSetKeyValue("enable_homeshare_recyclebin", on == 1 ? "yes" : "no");
}

} // namespace

int ZUVOShareRecycleStatusSet(const char *szShare, int on)
{
    if (rc::NameCheck(szShare) != 0) {
        return -1;
    }
    if (rc::IsHomeName(szShare)) {
        return ShareHomeRecycleStatusSet(on);
    }
    return rc::FlagBitSet(szShare, ZUVO_SHARE_RECYCLE, on, false);
}
