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
#include "shares/copy/copy_internal.h"
#include "shares/encryption/encryption_internal.h"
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

// True when the key file of szName holds its check value already: the wrap that reduces it must not run twice,
// since a second one would take the check value for the key.
bool KeyReduced(const char *szName)
{
    ZUVOSHAREENC enc;
    return EncAction(ZUVO_SHARE_ENC_KEY_VERIFY, szName, nullptr, ZUVO_SHARE_ENC_MODE_RECOVER, 0, &enc) == 0 &&
           std::strncmp(enc.szKey, "$1$", 3) == 0;
}

// A wrap killed after it wrote a backup of the reduced key file and before it removed the backups it replaced
// leaves them beside it, and the first of them may hold the key itself: once the key file is reduced, only a
// backup that holds what it holds stays (one), as the wrap itself leaves it. False while more than one stands.
bool KeyBackupsFollow(const char *szName)
{
    namespace enc = zuvo::shares::enc;
    std::string key;
    std::vector<std::string> backups;
    if (!enc::ReadWhole(enc::KeyFileOf(szName).c_str(), key) ||
        enc::ShareEncKeyBackups(enc::kKeyDir, szName, backups) != 0 || backups.size() < 2) {
        return true;
    }
    bool kept = false;
    bool all = true;
    for (const std::string &backup : backups) {
        const std::string path = std::string(enc::kKeyDir) + "/" + backup;
        std::string content;
        if (!kept && enc::ReadWhole(path.c_str(), content) && content == key) {
            kept = true;
        } else if (!enc::FileRemoved(path.c_str())) {
            Log(LOG_ERR, "%s:%d Failed to remove [%s], errno=%m", __FILE_NAME__, __LINE__, path.c_str());
            ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
            all = false;
        }
    }
    return all;
}

// A failure before the record names the encrypted copy: the first run undoes the encryption. Otherwise the share
// stays blocked, its clear data in the backup that the entry names, for the next run. -1.
int FailBeforeStore(ShareChange &c)
{
    if (UndoFirstRunFailure(c, EncryptUndo) != 0 && FolderAt(c.entry.backup.c_str()) == 1) {
        Log(LOG_ERR, "%s:%d Share %s stays blocked: its clear data is kept in %s", __FILE_NAME__, __LINE__,
            c.entry.oldRec.name.c_str(), c.entry.backup.c_str());
    }
    return -1;
}

// A failure once the record names the encrypted copy: the share stays blocked for the next run to finish, its
// data whole in the lower folder (the view at its path goes at a restart). -1.
int FailAfterStore(const ShareChange &c)
{
    Log(LOG_ERR, "%s:%d Share %s stays blocked: its data stands encrypted in %s", __FILE_NAME__, __LINE__,
        c.entry.oldRec.name.c_str(), c.entry.lowerNew.c_str());
    return -1;
}

} // namespace

int ShareEncrypt(ShareChange &c)
{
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
    ZUVOSHAREENC enc;
    if (EncAction(ZUVO_SHARE_ENC_PATH_GET, nullptr, c.pNew, 0, 0, &enc) != 0) {
        Log(LOG_ERR, "%s:%d get encpath [%s] failed.", __FILE_NAME__, __LINE__, c.szNewPath);
        return -1;
    }
    char szBkp[4200];
    std::snprintf(szBkp, sizeof szBkp, "%s_bkp%ld", c.szOldPath, static_cast<long>(std::time(nullptr)));
    // The lower folder is made for this encryption, and the backup takes a name of its own: whatever stands at
    // either is someone's data.
    if (FolderAt(enc.szEncPath) != 0 || FolderAt(szBkp) != 0) {
        Log(LOG_ERR, "%s:%d %s or %s stands already", __FILE_NAME__, __LINE__, enc.szEncPath, szBkp);
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_CLEAN);
        return -1;
    }
    c.entry.lowerNew = enc.szEncPath;
    c.entry.backup = szBkp;
    if (JournalBegin(c, journal::kRoadEncrypt) != 0) {
        return -1;
    }
    // The share is blocked while it stays plain: smb.conf names what stands until the data is encrypted.
    if (BlockWhileDataChanges(c) != 0) {
        JournalEnd(c);
        return -1;
    }
    return EncryptSteps(c, EncryptStage::SetAside);
}

int EncryptSteps(ShareChange &c, EncryptStage from)
{
    ZUVOSHARE *pNew = c.pNew;
    const char *szBkp = c.entry.backup.c_str();
    if (from == EncryptStage::SetAside) {
        if (FolderAt(szBkp) == 0) {
            if (::renameat2(AT_FDCWD, c.szOldPath, AT_FDCWD, szBkp, RENAME_NOREPLACE) != 0) {
                const int err = errno;
                ZUVLC_ERR_SET(err == EROFS ? ZUVLC_ERR_READ_ONLY_FS : ZUVLC_ERR_RENAME);
                errno = err;
                Log(LOG_ERR, "%s:%d Failed to rename[%s]->[%s], errno=%m", __FILE_NAME__, __LINE__, c.szOldPath, szBkp);
                return FailBeforeStore(c);
            }
            if (ZUVOEARename(c.szOldPath, szBkp, -1, nullptr) < 0) {
                return FailBeforeStore(c);
            }
        }
        if (!zuvo::platform::IsMountPoint(c.szOldPath)) {
            pNew->flags = (pNew->flags & ~uint32_t{ZUVO_SHARE_ENC_MASK}) | ZUVO_SHARE_ENC_LOCKED;
            ZUVOSHAREENC enc;
            if (EncAction(ZUVO_SHARE_ENC_MOUNT, pNew->szName, pNew, ZUVO_SHARE_ENC_MODE_RECOVER,
                          static_cast<int16_t>(pNew->lenEncKey), &enc) != 0) {
                Log(LOG_ERR, "%s:%d decrypt share [%s] failed.", __FILE_NAME__, __LINE__, pNew->szName);
                return FailBeforeStore(c);
            }
        }
        // The view writes what it was given into the lower folder, whose volume is then written back too.
        if (CopyWhole(c, szBkp, c.szNewPath) != 0 || CopyOnDisk(c.entry.lowerNew.c_str()) != 0 ||
            journal::Mark(c.entry, "copied") != 0) {
            return FailBeforeStore(c);
        }
    }
    // The data stands whole in the lower folder: the record names the encrypted share, blocked, in smb.conf too,
    // before the clear backup goes. Its status is what stands: without a view (after a restart) it is locked.
    const bool bView = zuvo::platform::IsMountPoint(c.szNewPath);
    pNew->flags = (pNew->flags & ~uint32_t{ZUVO_SHARE_ENC_MASK}) |
                  (bView ? uint32_t{ZUVO_SHARE_ENC_MOUNTED} : uint32_t{ZUVO_SHARE_ENC_LOCKED});
    if (PublishBlocked(c, pNew) != 0) {
        return FailBeforeStore(c);
    }
    if (FolderAt(szBkp) != 0 && zuvo::shares::copy::RemoveShareDir(szBkp) != 0) {
        Log(LOG_ERR, "%s:%d Failed to remove the dir which path=%s and type = [0]", __FILE_NAME__, __LINE__, szBkp);
        return FailAfterStore(c);
    }
    ZUVOSHAREENC enc;
    const bool bWrapped = c.entry.Passed("wrapping") && KeyReduced(pNew->szName);
    if ((pNew->flags & ZUVO_SHARE_AUTODECRYPT) == 0 && !bWrapped &&
        (journal::Mark(c.entry, "wrapping") != 0 ||
         EncAction(ZUVO_SHARE_ENC_KEY_WRAP, pNew->szName, nullptr, ZUVO_SHARE_ENC_MODE_RECOVER, 0, &enc) != 0)) {
        Log(LOG_ERR, "%s:%d Key re-encrypt failed.", __FILE_NAME__, __LINE__);
        return FailAfterStore(c);
    }
    // A backup the wrap could not remove may hold the key itself: the change ends only without it.
    if ((pNew->flags & ZUVO_SHARE_AUTODECRYPT) == 0 && !KeyBackupsFollow(pNew->szName)) {
        return FailAfterStore(c);
    }
    if (StoreChanged(c, true) != 0 || JournalEnd(c) != 0) {
        return FailAfterStore(c);
    }
    return 0;
}

} // namespace zuvo::shares::set
