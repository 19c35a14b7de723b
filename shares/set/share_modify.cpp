// Changes the stored share szOldName into pNew: gathers what stands before the first step (the old record, what
// is mounted at its path, the encryption status on both sides) and takes the one road the change needs.
#include <cstring>
#include <syslog.h>

#include "platform/mount.h"
#include "platform/platform.h"
#include "shares/move/move_internal.h"
#include "shares/set/share_change_internal.h"
#include "zuvocore/err.h"
#include "zuvostorage/fs.h"

namespace zuvo::shares::set {

using zuvo::platform::Log;

int ShareModify(ZUVOSHAREDB *pDb, const char *szOldName, ZUVOSHARE *pNew, const ZUVO_COPY_OPT *pCopyOpt,
                bool *pDbChanged, bool bStatusAction)
{
    if (pDb == nullptr || szOldName == nullptr || pNew == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVOSHARE *pOld = nullptr;
    struct OldHolder {
        ZUVOSHARE **pp;
        ~OldHolder() { ZUVOShareFree(*pp); }
    } oldHolder{&pOld};
    if (ZUVOShareDBGet(pDb, szOldName, &pOld) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get share naming %s", __FILE_NAME__, __LINE__, szOldName);
        return -1;
    }
    if (pOld->szPath == nullptr || pOld->szPath[0] == '\0' || pNew->szPath == nullptr || pNew->szPath[0] == '\0') {
        Log(LOG_ERR, "%s:%d There is no path configuration in share %s", __FILE_NAME__, __LINE__, szOldName);
        ZUVLC_ERR_SET(ZUVO_ERR_SOURCE_MISSING);
        return -1;
    }
    ShareChange c;
    c.pDb = pDb;
    c.szOldName = szOldName;
    c.pOld = pOld;
    c.pNew = pNew;
    c.pCopyOpt = pCopyOpt;
    c.pDbChanged = pDbChanged;
    c.szOldPath = pOld->szPath;
    c.szNewPath = pNew->szPath;
    c.bPathChanged = std::strcmp(c.szOldPath, c.szNewPath) != 0;
    c.oldFlags = pOld->flags;
    const int mountCheck = ZUVOFSHasMountPoint(c.szOldPath);
    if (mountCheck < 0) {
        Log(LOG_ERR, "%s:%d Fail to check ZUVOFSHasMountPoint(%s)[0x%04X %s:%d]", __FILE_NAME__, __LINE__, c.szOldPath,
            ZUVLC_ERR_ARGS);
    } else if (mountCheck == 1 && !IsEncrypted(pOld->flags)) {
        c.bForeignMount = true;
    }

    const uint32_t oldStatus = StatusOf(pOld->flags);
    const uint32_t newStatus = StatusOf(pNew->flags);
    const bool bDecrypt = oldStatus == ZUVO_SHARE_ENC_MOUNTED && ShareStatusIsNormal(pNew->flags);
    const bool bEncrypt = oldStatus == 0 && newStatus == ZUVO_SHARE_ENC_MOUNTED;
    // The status may say locked while the decrypted view still stands (a lock or mount that failed half-way):
    // what is mounted counts.
    const bool bViewMounted =
        oldStatus == ZUVO_SHARE_ENC_MOUNTED || (IsEncrypted(pOld->flags) && zuvo::platform::IsMountPoint(c.szOldPath));
    if (bViewMounted && !bDecrypt && c.bPathChanged) {
        // A copy would read the decrypted view and place it in plain text, and a rename would move a mount
        // point: a mounted share moves only after it was locked.
        Log(LOG_ERR, "%s:%d Share %s is mounted, lock it before moving it", __FILE_NAME__, __LINE__, szOldName);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // A status of 1 is none of plain, mounted or locked: over a locked share it would be stored plain, smb.conf
    // offering the bare mount-point folder with the data unnamed in the lower folder. Locked over a plain share
    // (a stale form of a share decrypted since), the plain data would lie under a record with no key, which
    // nothing clears: only an encryption makes a plain share encrypted.
    if ((newStatus != 0 && !IsEncrypted(pNew->flags)) ||
        (!IsEncrypted(pOld->flags) && newStatus == ZUVO_SHARE_ENC_LOCKED)) {
        Log(LOG_ERR, "%s:%d Share %s cannot take the encryption status %u", __FILE_NAME__, __LINE__, szOldName,
            static_cast<unsigned>(newStatus));
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // Clearing the status bits of an encrypted share is a decryption only with the record normal: with the
    // autodecrypt or blocked bit kept the request is unclear, and storing it plain would leave the view mounted
    // and the data unnamed in the lower folder, while a decryption would take the key files away on a guess.
    if (IsEncrypted(pOld->flags) && newStatus == 0 && !bDecrypt) {
        Log(LOG_ERR, "%s:%d Share %s is encrypted, its status is cleared only by a decryption", __FILE_NAME__, __LINE__,
            szOldName);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // The status of an encrypted share says whether its view stands, and only the encryption's own actions
    // change it: a set that says mounted with no view (a stale form of a share locked since) would have smb.conf
    // offer the bare mount-point folder as the decrypted share, and one that says locked would leave the view
    // taking writes behind it.
    const bool bView = IsEncrypted(pOld->flags) && zuvo::platform::IsMountPoint(c.szOldPath);
    if (!bStatusAction && IsEncrypted(pOld->flags) && newStatus != oldStatus &&
        ((newStatus == ZUVO_SHARE_ENC_MOUNTED && !bView) || (newStatus == ZUVO_SHARE_ENC_LOCKED && bView))) {
        Log(LOG_ERR, "%s:%d Share %s is %s, its status is changed only by a lock or a mount", __FILE_NAME__, __LINE__,
            szOldName, bView ? "mounted" : "locked");
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (bEncrypt) {
        return ShareEncrypt(c);
    }
    if (IsEncrypted(pNew->flags)) {
        pNew->lenEncKey = pOld->lenEncKey;
    }
    if (bDecrypt) {
        return ShareDecrypt(c);
    }
    // A new name of an encrypted share moves its key file: a journaled rename like a move.
    if (!c.bPathChanged && !(IsEncrypted(pNew->flags) && !Same(pOld->szName, pNew->szName))) {
        return ShareChangeInPlace(c);
    }
    if (!c.bPathChanged) {
        return ShareMoveWithinVolume(c);
    }
    bool bSameVolume = false;
    if (MoveTargetCheck(c, c.szOldPath, &bSameVolume) != 0) {
        return -1;
    }
    return bSameVolume ? ShareMoveWithinVolume(c) : ShareMoveAcrossVolumes(c);
}

} // namespace zuvo::shares::set
