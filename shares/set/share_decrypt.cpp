// The road of a decryption: the decrypted view is copied into "@tmp" of the target volume while the old record,
// blocked, names the share; once the copy is whole the record names it, blocked and plain, in smb.conf too, and
// only then do the view, the key files and the lower folder go and the clear copy take the share's path. Once
// the key files are gone the staged copy is the only readable one and is never dropped.
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <syslog.h>

#include "platform/mount.h"
#include "platform/platform.h"
#include "shares/copy/copy_internal.h"
#include "shares/encryption/encryption_internal.h"
#include "shares/set/share_change_internal.h"
#include "zuvocore/err.h"
#include "zuvoshares/share_lookup.h"

namespace zuvo::shares::set {

namespace {

using zuvo::platform::Log;

bool KeyFileStands(const char *szName)
{
    struct stat st;
    const std::string keyFile = zuvo::shares::enc::KeyFileOf(szName);
    return ::lstat(keyFile.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The stored status is no proof: the clear data can be read only through a view mounted at the share path,
// over a lower folder whose key file stands.
bool ViewStands(ShareChange &c)
{
    if (!zuvo::platform::IsMountPoint(c.szOldPath)) {
        return false;
    }
    ZUVOSHAREENC enc;
    return EncAction(ZUVO_SHARE_ENC_PATH_GET, nullptr, c.pOld, 0, 0, &enc) == 0 &&
           ZUVOShareCheckFolderState(enc.szEncPath) == 1 && KeyFileStands(c.pOld->szName);
}

// Stores the new record blocked at the whole staged copy and publishes it: from here on a run that did not
// end finds, in smb.conf as well as in the cache, that the copy is whole and is the share's data. A failure
// puts the old record back as it stood, since nothing of the encryption went yet. 0; -1.
int StoreAtStagedCopy(ShareChange &c)
{
    *c.pDbChanged = true;
    ZUVOSHARE tmpl = *c.pNew;
    tmpl.szPath = c.stagedCopy.data();
    tmpl.flags =
        (tmpl.flags & ~uint32_t{ZUVO_SHARE_FILEINDEX}) | (c.oldFlags & ZUVO_SHARE_FILEINDEX) | ZUVO_SHARE_BLOCKED;
    const bool bStored = ZUVOShareDBSet(c.pDb, c.szOldName, &tmpl) == 0;
    if (bStored && ZUVOShareDBDump(c.pDb) == 0) {
        return 0;
    }
    int code;
    const char *file;
    int line;
    SaveError(&code, &file, &line);
    Log(LOG_ERR, "%s:%d Failed to store share %s at %s, it stays as it was", __FILE_NAME__, __LINE__, c.szOldName,
        c.stagedCopy.c_str());
    c.pOld->flags = c.oldFlags;
    if (ZUVOShareDBSet(c.pDb, bStored ? c.pNew->szName : c.szOldName, c.pOld) != 0) {
        Log(LOG_ERR, "%s:%d Failed to store share %s at %s", __FILE_NAME__, __LINE__, c.szOldName, c.szOldPath);
    }
    DropStaged(c);
    ZUVLCErrSetEx(code, file, line);
    return -1;
}

// The new record once the copy stands at the new path, stored under the name that the record at the staged
// copy has already.
int StoreDecrypted(ShareChange &c)
{
    *c.pDbChanged = true;
    if (ZUVOShareDBSet(c.pDb, c.pNew->szName, c.pNew) != 0) {
        return FailAfterStore(c, c.szNewPath);
    }
    NameFollowUps(c.pOld, c.pNew, true);
    return 0;
}

// True when something of the encryption at the share path of pEncrypted stands: the view, its lower folder, a
// key file, or the lower folder that took the share path (szNewPath) once the key files went. With no key, what
// such a lower folder holds is unreadable, and it stands where the copy goes.
bool EncryptionStands(ShareChange &c, ZUVOSHARE *pEncrypted, bool *pLowerAtPath)
{
    ZUVOSHAREENC enc;
    const bool bLower = EncAction(ZUVO_SHARE_ENC_PATH_GET, nullptr, pEncrypted, 0, 0, &enc) == 0 &&
                        ZUVOShareCheckFolderState(enc.szEncPath) == 1;
    const bool bView = zuvo::platform::IsMountPoint(pEncrypted->szPath);
    *pLowerAtPath =
        Same(pEncrypted->szPath, c.szNewPath) && ZUVOShareCheckFolderState(c.szNewPath) == 1 && !bView && !bLower;
    return bView || bLower || KeyFileStands(c.pNew->szName) || *pLowerAtPath;
}

// Takes away whatever of the encryption stands, deciding from what stands after each try: a step that failed
// for a moment (an unmount, a rename, a removal) is tried once more. Until all of it is gone the share's data
// would stand twice, the clear copy and the lower folder. 0; -1 (logged).
int EncryptionRemoved(ShareChange &c, ZUVOSHARE *pEncrypted)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool bLowerAtPath = false;
        if (!EncryptionStands(c, pEncrypted, &bLowerAtPath)) {
            return 0;
        }
        ZUVOSHAREENC enc;
        if (!bLowerAtPath && EncAction(ZUVO_SHARE_ENC_KEY_REMOVE, c.pNew->szName, pEncrypted, 0, 0, &enc) != 0) {
            Log(LOG_ERR, "%s:%d Delete old data failed.", __FILE_NAME__, __LINE__);
            continue;
        }
        if (EncryptionStands(c, pEncrypted, &bLowerAtPath) && bLowerAtPath &&
            zuvo::shares::copy::RemoveShareDir(c.szNewPath) != 0) {
            Log(LOG_ERR, "%s:%d Failed to remove the dir which path=%s and type=[0]", __FILE_NAME__, __LINE__,
                c.szNewPath);
        }
    }
    bool bLowerAtPath = false;
    return EncryptionStands(c, pEncrypted, &bLowerAtPath) ? -1 : 0;
}

// From the record at the whole staged copy on: whatever of the encryption stands at szEncPath (the share path
// of pEncrypted, the view, its lower folder, the key files) goes, the encrypted files left at the new path go,
// the copy is put in place and the new record stored.
int DecryptFinish(ShareChange &c, ZUVOSHARE *pEncrypted)
{
    c.bStaged = true;
    c.bKeyFilesGone = true;
    if (EncryptionRemoved(c, pEncrypted) != 0) {
        return FailAfterStore(c, c.stagedCopy.c_str());
    }
    if (PlaceStaged(c, pEncrypted->szPath) != 0) {
        return -1;
    }
    return StoreDecrypted(c);
}

} // namespace

int ShareDecryptTakeUp(ShareChange &c)
{
    // A plain record at the staged copy of the path asked for comes only from a decryption whose copy stood
    // whole: a change asked for again, plain, that finds it finishes that decryption. (Its blocked bit is no
    // sign: a cache rebuilt from smb.conf does not keep it.)
    if (StatusOf(c.pOld->flags) != 0 || StatusOf(c.pNew->flags) != 0 || !Same(c.pOld->szName, c.pNew->szName) ||
        c.stagedCopy.empty() || c.stagedCopy != c.szOldPath) {
        return 0;
    }
    Log(LOG_WARNING, "%s:%d The decryption of share %s did not end: it is taken up from what stands", __FILE_NAME__,
        __LINE__, c.szOldName);
    if (ZUVOShareCheckFolderState(c.stagedCopy.c_str()) != 1) {
        // The copy took the share's path already; only the record is left to follow it.
        if (ZUVOShareCheckFolderState(c.szNewPath) != 1 || zuvo::platform::IsMountPoint(c.szNewPath)) {
            Log(LOG_ERR, "%s:%d The clear data of share %s stands neither at %s nor at %s", __FILE_NAME__, __LINE__,
                c.szOldName, c.stagedCopy.c_str(), c.szNewPath);
            ZUVLC_ERR_SET(ZUVO_ERR_COPY_PLACE);
            return -1;
        }
        return StoreDecrypted(c) == 0 ? 1 : -1;
    }
    // The view and the lower folder stood at the path that the copy takes, as the decryption kept its path; the
    // key files go by the name.
    ZUVOSHARE encrypted = *c.pNew;
    encrypted.flags = (encrypted.flags & ~uint32_t{ZUVO_SHARE_ENC_MASK}) | ZUVO_SHARE_ENC_MOUNTED;
    return DecryptFinish(c, &encrypted) == 0 ? 1 : -1;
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
    if (MoveTargetCheck(c, c.szOldPath, &bSameVolume) != 0 || StageCopy(c, c.szOldPath) != 0 ||
        StoreAtStagedCopy(c) != 0) {
        return -1;
    }
    c.pOld->flags &= ~uint32_t{0x1};
    return DecryptFinish(c, c.pOld);
}

} // namespace zuvo::shares::set
