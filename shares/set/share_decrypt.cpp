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

int ShareDecryptTakeUp(ShareChange &c)
{
    // A plain share's copy staged for its own path comes only from a decryption, whose record is stored plain
    // once that copy stands whole: a change asked for again that finds it finishes that decryption.
    if (StatusOf(c.pOld->flags) != 0 || StatusOf(c.pNew->flags) != 0 || c.bPathChanged ||
        !Same(c.pOld->szName, c.pNew->szName) || ZUVOShareCheckFolderState(c.stagedCopy.c_str()) != 1) {
        return 0;
    }
    // And only while something of the encryption stands (the view, the lower folder, the key file): a staged
    // copy that another share's move left there is not this share's.
    ZUVOSHARE mounted = *c.pOld;
    mounted.flags = (mounted.flags & ~uint32_t{ZUVO_SHARE_ENC_MASK}) | ZUVO_SHARE_ENC_MOUNTED;
    ZUVOSHAREENC enc;
    if (EncAction(ZUVO_SHARE_ENC_PATH_GET, nullptr, &mounted, 0, 0, &enc) != 0) {
        return 0;
    }
    struct stat st;
    const bool bView = zuvo::platform::IsMountPoint(c.szOldPath);
    const bool bLower = ZUVOShareCheckFolderState(enc.szEncPath) == 1;
    const std::string keyFile = zuvo::shares::enc::KeyFileOf(c.pOld->szName);
    if (!bView && !bLower && ::lstat(keyFile.c_str(), &st) != 0) {
        return 0;
    }
    Log(LOG_WARNING, "%s:%d The decryption of share %s did not end: it is taken up from what stands", __FILE_NAME__,
        __LINE__, c.szOldName);
    c.bStaged = true;
    c.bKeyFilesGone = true;
    if (StoreChanged(c, true) != 0) {
        return -1;
    }
    // The view, the key files and the lower folder go as the decryption had them go.
    if (EncAction(ZUVO_SHARE_ENC_KEY_REMOVE, c.pNew->szName, &mounted, 0, 0, &enc) != 0) {
        Log(LOG_ERR, "%s:%d Delete old data failed.", __FILE_NAME__, __LINE__);
        return FailAfterStore(c, c.szOldPath);
    }
    return PlaceStaged(c, c.szOldPath) == 0 ? 1 : -1;
}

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
