// The road of an encryption: the record is stored locked, the clear folder set aside as a backup, the empty
// lower folder mounted at the share's path, and the backup copied into the view. Until that copy is whole the
// clear data is only in the backup, so every failure before it puts the backup back.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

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

} // namespace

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
    if ((pNew->flags & ZUVO_SHARE_AUTODECRYPT) == 0 &&
        EncAction(ZUVO_SHARE_ENC_KEY_WRAP, pNew->szName, nullptr, ZUVO_SHARE_ENC_MODE_RECOVER, 0, &enc) != 0) {
        Log(LOG_ERR, "%s:%d Key re-encrypt failed.", __FILE_NAME__, __LINE__);
        return FailAfterStore(c, c.szNewPath);
    }
    return 0;
}

} // namespace zuvo::shares::set
