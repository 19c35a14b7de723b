// The road of a move to another volume: the data is staged in "@tmp" of the target volume while the old record,
// blocked, names the old folder; the new record is stored, and only then is the copy put in place.
#include "shares/set/share_change_internal.h"
#include "zuvoshares/share_lookup.h"

namespace zuvo::shares::set {

int ShareMoveAcrossVolumes(ShareChange &c)
{
    // A locked share whose folder is gone keeps all its data in the lower folder, which moves below.
    const bool bNothingAtPath = IsEncrypted(c.pOld->flags) && ZUVOShareCheckFolderState(c.szOldPath) != 1;
    if (!bNothingAtPath && StageCopy(c, c.szOldPath) != 0) {
        return -1;
    }
    if (StoreChanged(c, true) != 0) {
        return -1;
    }
    if (IsEncrypted(c.pNew->flags) && LowerFolderMove(c, false) != 0) {
        return -1;
    }
    return c.bStaged ? PlaceStaged(c, c.szOldPath) : 0;
}

} // namespace zuvo::shares::set
