// The road of an encryption: the record is stored locked, the clear folder set aside as a backup, the empty
// lower folder mounted at the share's path, and the backup copied into the view. Until that copy is whole the
// clear data is only in the backup, so every failure before it puts the backup back.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "platform/mount.h"
#include "platform/platform.h"
#include "shares/set/share_change_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/log.h"
#include "zuvoshares/ea.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/share_move.h"

namespace zuvo::shares::set {

namespace {

using zuvo::platform::Log;

constexpr int kErrWalk = 0xBE00;
constexpr int kErrLongName = 0xC300;
constexpr uint32_t kEventLongFolderName = 0x11800D14;
constexpr uint32_t kEventLongFileName = 0x11800D15;

int ShareNftwLongNameCheck(const char *szPath, const struct stat *pStat, int type, struct FTW *pFtw)
{
    if (szPath == nullptr || pStat == nullptr || pFtw == nullptr || (type != FTW_F && type != FTW_D)) {
        return FTW_CONTINUE;
    }
    if (std::strlen(szPath + pFtw->base) < 143) {
        return FTW_CONTINUE;
    }
    std::string path(szPath);
    ZUVOLogSet1(1, 3, type == FTW_D ? kEventLongFolderName : kEventLongFileName, path.c_str(), "", "", "");
    ZUVLC_ERR_SET(kErrLongName);
    return FTW_STOP;
}

void LockView(ZUVOSHARE *pNew)
{
    ZUVOSHAREENC lock;
    if (EncAction(ZUVO_SHARE_ENC_LOCK, pNew->szName, pNew, 0, 0, &lock) != 0) {
        Log(LOG_ERR, "%s:%d encrypt(%s) failed.", __FILE_NAME__, __LINE__, pNew->szPath);
    }
}

// Takes the view down, puts the backup bkpPath (empty before it was made) back at the old path when nothing
// stands there, and stores the record plain, blocked, at the folder that holds the data. -1.
int FailEncrypting(ShareChange &c, const std::string &bkpPath)
{
    int code;
    const char *file;
    int line;
    SaveError(&code, &file, &line);
    std::string at = c.szOldPath;
    if (!bkpPath.empty()) {
        // The status is locked by now: the lock takes down only a view that stands.
        LockView(c.pNew);
        ::rmdir(c.szOldPath); // the empty folder a mount may have left
        if (::renameat2(AT_FDCWD, bkpPath.c_str(), AT_FDCWD, c.szOldPath, RENAME_NOREPLACE) == 0) {
            ZUVOEARename(bkpPath.c_str(), c.szOldPath, -1, nullptr);
            // A lower folder that the mount made and nothing was copied into would stand beside the plain share
            // as if it held its ciphertext; one that holds anything stays.
            ZUVOSHAREENC enc;
            if (EncAction(ZUVO_SHARE_ENC_PATH_GET, nullptr, c.pOld, 0, 0, &enc) == 0) {
                ::rmdir(enc.szEncPath);
            }
        } else {
            at = bkpPath;
            Log(LOG_ERR, "%s:%d The clear data of share %s is kept in %s", __FILE_NAME__, __LINE__, c.pNew->szName,
                bkpPath.c_str());
        }
    }
    // The old record, stored locked before the data moved, is plain again.
    ZUVOSHARE plain = *c.pOld;
    plain.flags &= ~uint32_t{ZUVO_SHARE_ENC_MASK};
    StoreBlockedAt(c.pDb, c.pOld, &plain, at.c_str());
    ZUVLCErrSetEx(code, file, line);
    return -1;
}

// A tree with a name too long for the encrypted file system cannot be encrypted.
int LongNameCheck(const char *szPath)
{
    ZUVLCErrSet(0);
    const int walk = ::nftw(szPath, ShareNftwLongNameCheck, 20, FTW_ACTIONRETVAL | FTW_PHYS);
    if (walk == FTW_STOP) {
        ZUVLC_ERR_SET(kErrLongName);
        return -1;
    }
    if (walk != 0) {
        Log(LOG_ERR, "%s:%d nftw failed", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(kErrWalk);
        return -1;
    }
    return 0;
}

// The data stands whole in the mounted view: the new record is stored and the key file reduced to its check
// value.
int EncryptionFinish(ShareChange &c)
{
    ZUVOSHARE *pNew = c.pNew;
    if (StoreChanged(c, true) != 0) {
        // The data stands whole in the lower folder under the locked record stored before it moved: a view left
        // mounted behind that record would take writes while the share is shown locked.
        int code;
        const char *file;
        int line;
        SaveError(&code, &file, &line);
        LockView(pNew);
        ZUVLCErrSetEx(code, file, line);
        return -1;
    }
    ZUVOSHAREENC enc;
    if ((pNew->flags & ZUVO_SHARE_AUTODECRYPT) == 0 &&
        EncAction(ZUVO_SHARE_ENC_KEY_WRAP, pNew->szName, nullptr, ZUVO_SHARE_ENC_MODE_RECOVER, 0, &enc) != 0) {
        Log(LOG_ERR, "%s:%d Key re-encrypt failed.", __FILE_NAME__, __LINE__);
        return FailAfterStore(c, c.szNewPath);
    }
    return 0;
}

// The backup folders "<path>_bkp<time>" that an encryption of path set aside in folder (the path's parent or the
// volume's "@tmp", where a whole copy parks its source), by name.
std::vector<std::string> BackupsOf(const std::string &folder, const std::string &path)
{
    const std::string prefix = path.substr(path.rfind('/') + 1) + "_bkp";
    std::vector<std::string> found;
    if (DIR *dir = ::opendir(folder.c_str())) {
        while (const struct dirent *ent = ::readdir(dir)) {
            if (std::strncmp(ent->d_name, prefix.c_str(), prefix.size()) == 0) {
                found.push_back(folder + "/" + ent->d_name);
            }
        }
        ::closedir(dir);
    }
    return found;
}

} // namespace

int ShareEncryptTakeUp(ShareChange &c)
{
    // Only a change that asks again for the encryption of a share stored locked, under its name and path.
    if (StatusOf(c.pOld->flags) != ZUVO_SHARE_ENC_LOCKED || StatusOf(c.pNew->flags) != ZUVO_SHARE_ENC_MOUNTED ||
        c.bPathChanged || !Same(c.pOld->szName, c.pNew->szName)) {
        return 0;
    }
    ZUVOSHAREENC enc;
    if (EncAction(ZUVO_SHARE_ENC_PATH_GET, nullptr, c.pOld, 0, 0, &enc) != 0) {
        return 0;
    }
    const std::string path = c.szOldPath;
    const std::string parent = path.substr(0, path.rfind('/'));
    const std::vector<std::string> backups = BackupsOf(parent, path);
    const bool bView = zuvo::platform::IsMountPoint(c.szOldPath);
    const bool bLower = ZUVOShareCheckFolderState(enc.szEncPath) == 1;
    // Without a view or a backup, a record stored locked over a plain folder with no lower folder beside it
    // tells of an encryption killed before it set the folder aside: a locked share keeps its data in its lower
    // folder. (The blocked bit that record was stored with is no sign: a cache rebuilt from smb.conf drops it.)
    const bool bBefore = !bLower && !bView && ZUVOShareCheckFolderState(c.szOldPath) == 1;
    if (backups.size() > 1 || (!bView && backups.empty() && !bBefore)) {
        return 0; // a locked share as it should be, or nothing that tells how a change ended
    }
    Log(LOG_WARNING, "%s:%d The encryption of share %s did not end: it is taken up from what stands", __FILE_NAME__,
        __LINE__, c.szOldName);
    if (bView && backups.empty()) {
        // The backup went only after its copy stood whole in the view: what is left of it in "@tmp" goes too.
        char szVol[64] = {};
        if (ZUVOShareNamePathGet(c.szOldPath, szVol, sizeof szVol) == 0) {
            for (const std::string &parked : BackupsOf(std::string(szVol) + "/@tmp", path)) {
                SHAREIRemoveDir(parked.c_str(), 0);
            }
        }
        return EncryptionFinish(c) == 0 ? 1 : -1;
    }
    if (bView) {
        // The copy into the view may be partial: the view goes with its lower folder, and the clear backup
        // takes the path again.
        ZUVOSHARE mounted = *c.pOld;
        mounted.flags = (mounted.flags & ~uint32_t{ZUVO_SHARE_ENC_MASK}) | ZUVO_SHARE_ENC_MOUNTED;
        LockView(&mounted);
        if (zuvo::platform::IsMountPoint(c.szOldPath)) {
            ZUVLC_ERR_SET(kErrFolderInTheWay);
            return -1;
        }
        SHAREIRemoveDir(enc.szEncPath, 0);
    }
    if (!backups.empty()) {
        ::rmdir(c.szOldPath);
        if (::renameat2(AT_FDCWD, backups[0].c_str(), AT_FDCWD, c.szOldPath, RENAME_NOREPLACE) != 0) {
            Log(LOG_ERR, "%s:%d Failed to rename[%s]->[%s], errno=%m", __FILE_NAME__, __LINE__, backups[0].c_str(),
                c.szOldPath);
            ZUVLC_ERR_SET(ZUVLC_ERR_RENAME);
            return -1;
        }
        ZUVOEARename(backups[0].c_str(), c.szOldPath, -1, nullptr);
    }
    // The clear data stands at its path again, as before the encryption began.
    c.pOld->flags &= ~uint32_t{ZUVO_SHARE_ENC_MASK};
    c.oldFlags = c.pOld->flags;
    return ShareEncrypt(c) == 0 ? 1 : -1;
}

int ShareEncrypt(ShareChange &c)
{
    ZUVOSHARE *pOld = c.pOld;
    ZUVOSHARE *pNew = c.pNew;
    if (ShareWriteBioCheckAndSet(c.szNewPath) != 0) {
        Log(LOG_ERR, "%s:%d Failed to Check and Set write bio of share[%s]", __FILE_NAME__, __LINE__, c.szNewPath);
    }
    if (LongNameCheck(c.szOldPath) != 0) {
        return -1;
    }
    if (c.bForeignMount) {
        ZUVLC_ERR_SET(kErrFolderInTheWay);
        return -1;
    }
    pOld->flags = (pOld->flags & ~uint32_t{ZUVO_SHARE_ENC_MASK}) | ZUVO_SHARE_ENC_LOCKED;
    if (BlockForMove(c) != 0) {
        return -1;
    }
    char szBkp[4200];
    std::snprintf(szBkp, sizeof szBkp, "%s_bkp%ld", c.szOldPath, static_cast<long>(std::time(nullptr)));
    if (::rename(c.szOldPath, szBkp) != 0) {
        const int err = errno;
        ZUVLC_ERR_SET(err == EROFS ? ZUVLC_ERR_READ_ONLY_FS : ZUVLC_ERR_RENAME);
        errno = err;
        Log(LOG_ERR, "%s:%d Failed to rename[%s]->[%s], errno=%m", __FILE_NAME__, __LINE__, c.szOldPath, szBkp);
        return FailEncrypting(c, std::string());
    }
    const std::string bkpPath = szBkp;
    pNew->flags = (pNew->flags & ~uint32_t{ZUVO_SHARE_ENC_MASK}) | ZUVO_SHARE_ENC_LOCKED;
    if (ZUVOEARename(c.szOldPath, szBkp, -1, nullptr) < 0) {
        return FailEncrypting(c, bkpPath);
    }
    ZUVOSHAREENC enc;
    if (EncAction(ZUVO_SHARE_ENC_MOUNT, pNew->szName, pNew, ZUVO_SHARE_ENC_MODE_RECOVER,
                  static_cast<int16_t>(pNew->lenEncKey), &enc) != 0) {
        Log(LOG_ERR, "%s:%d decrypt share [%s] failed.", __FILE_NAME__, __LINE__, pNew->szName);
        return FailEncrypting(c, bkpPath);
    }

    bool bSameVolume = false;
    if (MoveTargetCheck(c, szBkp, &bSameVolume) != 0) {
        return -1;
    }
    if (ZUVOShareCheckFolderState(szBkp) == 1) {
        if (ZUVOShareMove(szBkp, c.szNewPath, ZUVO_SHARE_MOVE_COPY_DIRECT, c.pCopyOpt) != 0) {
            Log(LOG_ERR, "%s:%d Failed to Copy share's data: step=0x%X, oldpath=%s, newpath=%s", __FILE_NAME__,
                __LINE__, static_cast<unsigned>(ZUVO_SHARE_MOVE_COPY_DIRECT), szBkp, c.szNewPath);
            if (ZUVLCErrGet() != ZUVO_ERR_COPY_CLEAN) {
                return FailEncrypting(c, bkpPath);
            }
            // The copy stands whole in the view; only the clear backup could not be taken away (logged): the
            // record names the encrypted share, locked.
            int code;
            const char *file;
            int line;
            SaveError(&code, &file, &line);
            LockView(pNew);
            StoreBlockedAt(c.pDb, pOld, pNew, c.szNewPath);
            ZUVLCErrSetEx(code, file, line);
            return -1;
        }
    }
    return EncryptionFinish(c);
}

} // namespace zuvo::shares::set
