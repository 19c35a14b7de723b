// The road of a change that keeps the share's folder where it is: a new name, comment, lists or flags.
#include "shares/set/share_change_internal.h"

namespace zuvo::shares::set {

int ShareRenameInPlace(ShareChange &c)
{
    if (StoreChanged(c, false) != 0) {
        return -1;
    }
    // The key file of an encrypted share is found by the share's name and wrapped with a passphrase made from
    // it: left under the old name, the share could not be mounted, and a later share of the old name would
    // write its own key file over it.
    return IsEncrypted(c.pNew->flags) && !Same(c.pOld->szName, c.pNew->szName) ? KeyFileRename(c) : 0;
}

} // namespace zuvo::shares::set
