// The road of a decryption: the decrypted view is copied into "@tmp" of the target volume while the old record,
// blocked, names the share; the new record is stored plain, the key files go, and the clear copy is put in
// place. Once the key files are gone the staged copy is the only readable one and is never dropped.
#include <sys/stat.h>
#include <syslog.h>

#include "platform/mount.h"
#include "platform/platform.h"
#include "shares/encryption/encryption_internal.h"
#include "shares/set/share_change_internal.h"
#include "zuvocore/err.h"
#include "zuvoshares/share_lookup.h"

namespace zuvo::shares::set {

namespace {

using zuvo::platform::Log;

// The stored status is no proof: the clear data can be read only through a view mounted at the share path,
// over a lower folder whose key file stands.
bool ViewStands(ShareChange &c)
{
    if (!zuvo::platform::IsMountPoint(c.szOldPath)) {
        return false;
    }
    ZUVOSHAREENC enc;
    struct stat st;
    const std::string keyFile = zuvo::shares::enc::KeyFileOf(c.pOld->szName);
    return EncAction(ZUVO_SHARE_ENC_PATH_GET, nullptr, c.pOld, 0, 0, &enc) == 0 &&
           ZUVOShareCheckFolderState(enc.szEncPath) == 1 && ::lstat(keyFile.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

int ShareDecrypt(ShareChange &c)
{
    // Without the view the copy would take an empty mount point, and the key files and the lower folder would
    // then go with nothing readable left.
    if (!ViewStands(c)) {
        Log(LOG_ERR, "%s:%d Share %s is not mounted at %s, mount it before decrypting it", __FILE_NAME__, __LINE__,
            c.szOldName, c.szOldPath);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    bool bSameVolume = false;
    if (MoveTargetCheck(c, c.szOldPath, &bSameVolume) != 0 || StageCopy(c, c.szOldPath) != 0) {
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
    return PlaceStaged(c, c.szOldPath);
}

} // namespace zuvo::shares::set
