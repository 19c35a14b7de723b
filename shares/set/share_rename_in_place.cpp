// The road of a change that keeps the share's folder where it is: a new name, comment, lists or flags.
#include "shares/set/share_change_internal.h"

namespace zuvo::shares::set {

int ShareRenameInPlace(ShareChange &c)
{
    return StoreChanged(c, false);
}

} // namespace zuvo::shares::set
