// The road of a decryption: the decrypted view is copied into "@tmp" of the target volume while the old record,
// blocked, names the share; the new record is stored plain, the key files go, and the clear copy is put in
// place. Once the key files are gone the staged copy is the only readable one and is never dropped.
#include <syslog.h>

#include "platform/platform.h"
#include "shares/set/share_change_internal.h"
#include "zuvocore/err.h"
#include "zuvoshares/share_lookup.h"

namespace zuvo::shares::set {

using zuvo::platform::Log;

int ShareDecrypt(ShareChange &c)
{
    bool bSameVolume = false;
    if (MoveTargetCheck(c, c.szOldPath, &bSameVolume) != 0) {
        return -1;
    }
    const bool bNothingAtPath = IsEncrypted(c.pOld->flags) && ZUVOShareCheckFolderState(c.szOldPath) != 1;
    if (!bNothingAtPath && StageCopy(c, c.szOldPath) != 0) {
        return -1;
    }
    if (StoreChanged(c, true) != 0) {
        return -1;
    }
    c.pOld->flags &= ~uint32_t{0x1};
    c.bKeyFilesGone = true;
    ZUVOSHAREENC enc;
    if (EncAction(ZUVO_SHARE_ENC_KEY_REMOVE, c.pNew->szName, c.pOld, 0, 0, &enc) != 0) {
        Log(LOG_ERR, "%s:%d Delete old data failed.", __FILE_NAME__, __LINE__);
        return FailAfterStore(c, c.szOldPath);
    }
    return c.bStaged ? PlaceStaged(c, c.szOldPath) : 0;
}

} // namespace zuvo::shares::set
