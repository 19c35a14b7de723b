// The road of a change that keeps the share's folder and, for an encrypted share, its name: a comment, lists,
// flags, or a new name of a plain share. Nothing moves, so the record is all there is to store.
#include "shares/set/share_change_internal.h"

namespace zuvo::shares::set {

int ShareChangeInPlace(ShareChange &c)
{
    return StoreChanged(c, false);
}

} // namespace zuvo::shares::set
