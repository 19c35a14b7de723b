// The steps that more than one road of a share change takes, and the small helpers of the share set.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "core/internal.h"
#include "platform/fault_plan.h"
#include "platform/platform.h"
#include "platform/race_point.h"
#include "platform/sync.h"
#include "shares/copy/copy_internal.h"
#include "shares/encryption/encryption_internal.h"
#include "shares/set/share_change_internal.h"
#include "zuvocore/bdb.h"
#include "zuvocore/err.h"
#include "zuvocore/info.h"
#include "zuvoservices/daemon.h"
#include "zuvoshares/ea.h"
#include "zuvoshares/encryption.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/share_move.h"
#include "zuvostorage/space.h"

namespace zuvo::shares::set {

using zuvo::platform::Log;

bool IsEncrypted(uint32_t flags)
{
    return (flags & ZUVO_SHARE_ENC_MOUNTED) != 0;
}

uint32_t StatusOf(uint32_t flags)
{
    return flags & ZUVO_SHARE_ENC_MASK;
}

const char *Str(const char *sz)
{
    return sz != nullptr ? sz : "";
}

bool Same(const char *a, const char *b)
{
    return std::strcmp(Str(a), Str(b)) == 0;
}

void SaveError(int *pCode, const char **pFile, int *pLine)
{
    *pCode = ZUVLCErrGet();
    *pFile = ZUVLCErrGetFile();
    *pLine = ZUVLCErrGetLine();
}

int ShareWriteBioCheckAndSet(const char *szSharePath)
{
    if (ZUVLCConfSupportCheck("support_usb_volume") == 1) {
        return 0;
    }
    if (szSharePath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char szVol[4095] = {};
    if (ZUVOShareNamePathGet(szSharePath, szVol, sizeof szVol) != 0) {
        Log(LOG_ERR, "%s:%d can't get volume path of share:[%s] ", __FILE_NAME__, __LINE__, szSharePath);
        return -1;
    }
    SPACE_FILTER filter{};
    filter.szReference = szVol;
    SPACE_INFO *pList = nullptr;
    if (ZUVOSpaceInfoEnum(&filter, &pList) <= 0 || pList == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to get space info of path[%s]", __FILE_NAME__, __LINE__, szVol);
        ZUVOSpaceInfoListFree(pList);
        return -1;
    }
    int rc = 0;
    for (const RAID_INFO_LIST *p = pList->pRAIDList; p != nullptr; p = p->next) {
        if (p->pInfo == nullptr || (p->pInfo->level != ZUVO_RAID_LEVEL_5 && p->pInfo->level != ZUVO_RAID_LEVEL_6)) {
            continue;
        }
        char szCmd[128];
        std::snprintf(szCmd, sizeof szCmd, "/bin/echo 0 > /sys/block/md%d/md/writebio", p->pInfo->number);
        if (std::system(szCmd) != 0) {
            Log(LOG_ERR, "%s:%d Failed to modify [%s]", __FILE_NAME__, __LINE__, szCmd);
            rc = -1;
        }
    }
    ZUVOSpaceInfoListFree(pList);
    return rc;
}

int FileServicesReread()
{
    // The file services read smb.conf by its time stamp, in seconds.
    zuvo::platform::Sleep(1);
    return ZUVOServiceFileServerReload() < 0 ? -1 : 0;
}

int ShareDBSetAndDump(ZUVOSHAREDB *pDb, ZUVOSHARE *pShare, const char *szName)
{
    pShare->flags |= ZUVO_SHARE_BLOCKED;
    if (ZUVOShareDBSet(pDb, szName, pShare) != 0 || ZUVOShareDBDump(pDb) != 0) {
        return -1;
    }
    return FileServicesReread();
}

int EncAction(int action, const char *szName, ZUVOSHARE *pShare, int mode, int16_t lenEncKey, ZUVOSHAREENC *pEnc)
{
    std::memset(pEnc, 0, sizeof *pEnc);
    if (szName != nullptr) {
        std::snprintf(pEnc->szName, sizeof pEnc->szName, "%s", szName);
    }
    pEnc->pShare = pShare;
    pEnc->mode = mode;
    pEnc->lenEncKey = lenEncKey;
    return ZUVOShareEncryptionAction(action, pEnc);
}

int BlockWhileDataChanges(ShareChange &c)
{
    *c.pDbChanged = true;
    if (ShareDBSetAndDump(c.pDb, c.pOld, c.szOldName) == 0) {
        return 0;
    }
    KeptError kept;
    Log(LOG_ERR, "%s:%d Failed to block share %s at %s, it stays as it was", __FILE_NAME__, __LINE__, c.szOldName,
        c.szOldPath);
    c.pOld->flags = c.oldFlags;
    if (ZUVOShareDBSet(c.pDb, c.szOldName, c.pOld) != 0) {
        Log(LOG_ERR, "%s:%d Failed to store share %s at %s", __FILE_NAME__, __LINE__, c.szOldName, c.szOldPath);
    }
    return -1;
}

int MoveTargetCheck(ShareChange &c, const char *szFrom, bool *pSameVolume)
{
    if (c.bForeignMount) {
        ZUVLC_ERR_SET(kErrFolderInTheWay);
        return -1;
    }
    if (ShareWriteBioCheckAndSet(c.szNewPath) != 0) {
        Log(LOG_ERR, "%s:%d Failed to Check and Set write bio of share[%s]", __FILE_NAME__, __LINE__, c.szNewPath);
    }
    char szFromVol[64] = {};
    char szNewVol[64] = {};
    if (ZUVOShareNamePathGet(szFrom, szFromVol, sizeof szFromVol) != 0 ||
        ZUVOShareNamePathGet(c.szNewPath, szNewVol, sizeof szNewVol) != 0) {
        Log(LOG_ERR, "%s:%d Illegal path old:[%s], new:[%s]", __FILE_NAME__, __LINE__, szFrom, c.szNewPath);
        return -1;
    }
    *pSameVolume = std::strcmp(szFromVol, szNewVol) == 0;
    return 0;
}

int StoreChanged(ShareChange &c, bool bPathMoved)
{
    *c.pDbChanged = true;
    // A fault plan of the sandbox fails this store, so that the roads after it can be shown.
    if (zuvo::platform::FaultPlanned("share_set_fault", "new_record")) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    if (StoreEntryRecord(c, c.pNew) != 0) {
        return -1;
    }
    NameFollowUps(c.pOld, c.pNew, bPathMoved);
    return 0;
}

int KeyFileToNewName(ShareChange &c)
{
    ZUVOSHAREENC enc;
    if (EncAction(ZUVO_SHARE_ENC_KEY_REWRAP, c.pNew->szName, c.pOld, 0, 0, &enc) != 0) {
        Log(LOG_ERR, "%s:%d Failed to rename encrypted key [%s] -> [%s].", __FILE_NAME__, __LINE__, c.pOld->szName,
            c.pNew->szName);
        return -1;
    }
    return 0;
}

bool KeyFileStands(const char *szName)
{
    struct stat st;
    const std::string keyFile = zuvo::shares::enc::KeyFileOf(szName);
    return ::lstat(keyFile.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void LockView(ZUVOSHARE *pShare)
{
    ZUVOSHAREENC lock;
    if (EncAction(ZUVO_SHARE_ENC_LOCK, pShare->szName, pShare, 0, 0, &lock) != 0) {
        Log(LOG_ERR, "%s:%d encrypt(%s) failed.", __FILE_NAME__, __LINE__, pShare->szPath);
    }
}

int FolderAt(const char *szPath)
{
    struct stat st;
    if (::lstat(szPath, &st) != 0) {
        return errno == ENOENT ? 0 : -1;
    }
    return S_ISDIR(st.st_mode) ? 1 : -1;
}

int CopyWhole(ShareChange &c, const char *szFrom, const char *szTo)
{
    // A staged copy is made in its private folder; a copy straight to its place needs only the folder above it.
    const std::string parent = zuvo::shares::copy::Dirname(szTo);
    const bool bMade = c.entry.staged == szTo
                           ? MakePrivateFolder(c.entry.staged) == 0
                           : FolderAt(parent.c_str()) == 1 || ZUVOShareSetDestFolder(parent.c_str(), 1, 0777) == 0;
    if (!bMade) {
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_STAGING);
        Log(LOG_ERR, "%s:%d Failed to mkdir = %s, zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__, parent.c_str(),
            ZUVLCErrGet());
        return -1;
    }
    ZUVO_COPY_OPT opt = zuvo::shares::copy::MoveOptions(c.pCopyOpt);
    opt.move = 0;
    opt.copyAcl = 1;
    if (zuvo::shares::copy::CopyTreeWhole(szFrom, szTo, &opt) != 0) {
        if (ZUVLCErrGet() != ZUVO_ERR_COPY_CANCELLED) {
            ZUVLC_ERR_SET(ZUVO_ERR_COPY_COPY);
        }
        Log(LOG_ERR, "%s:%d Failed to Copy share's data: oldpath=%s, newpath=%s, zuvoerr=[0x%04X]", __FILE_NAME__,
            __LINE__, szFrom, szTo, static_cast<unsigned>(ZUVLCErrGet()));
        return -1;
    }
    return CopyOnDisk(szTo);
}

int CopyOnDisk(const char *szFolder)
{
    zuvo::core::UniqueFd fd(::open(szFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0 || zuvo::platform::SyncFs(fd.get(), szFolder) != 0) {
        const int err = errno;
        Log(LOG_ERR, "%s:%d Failed to write the copy at %s back to its volume, errno=%m", __FILE_NAME__, __LINE__,
            szFolder);
        ZUVLC_ERR_SET(err == EROFS    ? int{ZUVLC_ERR_READ_ONLY_FS}
                      : err == ENOSPC ? int{ZUVLC_ERR_NO_SPACE}
                                      : int{ZUVLC_ERR_WRITE});
        return -1;
    }
    return 0;
}

int PlaceCopy(const char *szStaged, const char *szTo)
{
    // An empty folder at the target is no one's data; anything else there is refused by the rename.
    if (FolderAt(szTo) == 1 && ::rmdir(szTo) != 0) {
        Log(LOG_ERR, "%s:%d Failed to clean share at path : %s, errno=%m", __FILE_NAME__, __LINE__, szTo);
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_CLEAN);
        return -1;
    }
    // The mode is set through the open folder while it still lies in its private folder: at the placed name, a
    // chmod would follow whatever link stood there by then.
    zuvo::core::UniqueFd fd(::open(szStaged, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened;
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0) {
        Log(LOG_ERR, "%s:%d The staged copy at %s is no folder to place, errno=%m", __FILE_NAME__, __LINE__, szStaged);
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_PLACE);
        return -1;
    }
    ::fchmod(fd.get(), 0777);
    if (::renameat2(AT_FDCWD, szStaged, AT_FDCWD, szTo, RENAME_NOREPLACE) != 0) {
        Log(LOG_ERR, "%s:%d Failed to rename[%s]->[%s], errno=%m", __FILE_NAME__, __LINE__, szStaged, szTo);
        ZUVLC_ERR_SET(errno == EROFS ? int{ZUVLC_ERR_READ_ONLY_FS} : int{ZUVO_ERR_COPY_PLACE});
        return -1;
    }
    // A staged name that others may rename in (an earlier release staged right in "@tmp") can be swapped
    // between the open and the rename: what took the share's path is placed only when it is the folder opened.
    struct stat placed;
    if (::lstat(szTo, &placed) != 0 || placed.st_dev != opened.st_dev || placed.st_ino != opened.st_ino) {
        Log(LOG_ERR, "%s:%d What took %s is not the staged copy opened at %s", __FILE_NAME__, __LINE__, szTo, szStaged);
        ::renameat2(AT_FDCWD, szTo, AT_FDCWD, szStaged, RENAME_NOREPLACE);
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_PLACE);
        return -1;
    }
    zuvo::platform::RacePoint(zuvo::platform::kRaceStagedPlaced, szTo);
    ZUVOEARename(szStaged, szTo, -1, nullptr);
    return 0;
}

std::string PrivateStagedName(const char *szPath, const char *szTag)
{
    char szVol[64] = {};
    if (ZUVOShareNamePathGet(szPath, szVol, sizeof szVol) != 0) {
        return std::string();
    }
    const std::string name = zuvo::shares::copy::Basename(szPath);
    return std::string(szVol) + "/@tmp/" + name + "." + szTag + "." + journal::UniqueId() + "/" + name;
}

namespace {

// The private folder that holds the staged copy; "" for a staged name right in "@tmp" or none.
std::string PrivateFolderOf(const std::string &staged)
{
    if (staged.empty()) {
        return std::string();
    }
    std::string folder = zuvo::shares::copy::Dirname(staged.c_str());
    return zuvo::shares::copy::Basename(folder.c_str()) == "@tmp" ? std::string() : folder;
}

// Once the staged copy left its private folder (placed, or removed by an undo), the folder goes, with what
// metadata of the copy was left in it. 0; -1 with 0x3900, the folder still there.
int PrivateFolderGone(const std::string &staged)
{
    const std::string folder = PrivateFolderOf(staged);
    if (folder.empty() || FolderAt(folder.c_str()) != 1 || FolderAt(staged.c_str()) != 0) {
        return 0;
    }
    return zuvo::shares::copy::RemoveShareDir(folder.c_str());
}

} // namespace

int MakePrivateFolder(const std::string &staged)
{
    const std::string folder = PrivateFolderOf(staged);
    if (folder.empty()) {
        return -1;
    }
    const std::string tmp = zuvo::shares::copy::Dirname(folder.c_str());
    if (FolderAt(tmp.c_str()) != 1 && ZUVOShareSetDestFolder(tmp.c_str(), 1, 0777) != 0) {
        return -1;
    }
    if (::mkdir(folder.c_str(), 0700) == 0) {
        return 0;
    }
    // One made by an earlier run of this change is taken only as it was made: root's own, for root alone.
    struct stat st;
    return errno == EEXIST && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                   (st.st_mode & 077) == 0
               ? 0
               : -1;
}

namespace {

int StoreUnderEntryName(ShareChange &c, const ZUVOSHARE *pRec, bool bBlocked)
{
    *c.pDbChanged = true;
    // Once the change stored its new record, the cache holds the share under the new name.
    const char *szKey = c.pOld->szName;
    ZUVOSHARE *pFound = nullptr;
    if (!Same(c.pOld->szName, c.pNew->szName) && ZUVOShareDBGet(c.pDb, c.pNew->szName, &pFound) == 0) {
        szKey = c.pNew->szName;
    }
    ZUVOShareFree(pFound);
    ZUVOSHARE *pCopy = ZUVOShareAlloc(pRec);
    if (pCopy == nullptr) {
        return -1;
    }
    if (bBlocked) {
        pCopy->flags |= ZUVO_SHARE_BLOCKED;
    }
    const int rc = ZUVOShareDBSet(c.pDb, szKey, pCopy) != 0 ? -1 : 0;
    ZUVOShareFree(pCopy);
    return rc;
}

} // namespace

int StoreEntryRecord(ShareChange &c, const ZUVOSHARE *pRec)
{
    return StoreUnderEntryName(c, pRec, false);
}

int StoreEntryRecordBlocked(ShareChange &c, const ZUVOSHARE *pRec)
{
    return StoreUnderEntryName(c, pRec, true);
}

int PublishBlocked(ShareChange &c, const ZUVOSHARE *pRec)
{
    return StoreEntryRecordBlocked(c, pRec) != 0 || ZUVOShareDBDump(c.pDb) != 0 || FileServicesReread() != 0 ? -1 : 0;
}

int StoreOldRecord(ShareChange &c, bool bDump)
{
    ZUVOSHARE *pOld = journal::ShareOf(c.entry.oldRec);
    const int rc =
        pOld != nullptr && StoreEntryRecord(c, pOld) == 0 && (!bDump || ZUVOShareDBDump(c.pDb) == 0) ? 0 : -1;
    ZUVOShareFree(pOld);
    return rc;
}

int JournalBegin(ShareChange &c, const char *road)
{
    c.entry.road = road;
    c.entry.oldRec = journal::RecordOf(c.pOld);
    c.entry.oldRec.flags = c.oldFlags;
    c.entry.newRec = journal::RecordOf(c.pNew);
    return journal::Write(c.entry);
}

namespace {

// The folders whose names a road that renames data on a volume has changed there (placed a copy, moved a folder
// or a lower folder, or put them back), the lower folder first: a rename is on the volume only once it is
// written back, and smb.conf, which is, may name the new name already.
std::vector<std::string> RenamedFoldersOf(const journal::Entry &e)
{
    if (e.road == journal::kRoadMove) {
        return {e.lowerNew, e.newRec.path, e.lowerOld, e.oldRec.path};
    }
    if (e.road == journal::kRoadMoveAcross) {
        return {e.lowerNew, e.newRec.path};
    }
    if (e.road == journal::kRoadDecrypt) {
        return {e.newRec.path};
    }
    return {};
}

// Writes back each volume that holds a folder of RenamedFoldersOf, once. 0; -1 (logged).
int RenamesOnDisk(const journal::Entry &e)
{
    std::vector<dev_t> done;
    for (const std::string &folder : RenamedFoldersOf(e)) {
        struct stat st;
        if (folder.empty() || ::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            std::find(done.begin(), done.end(), st.st_dev) != done.end()) {
            continue;
        }
        if (CopyOnDisk(folder.c_str()) != 0) {
            return -1;
        }
        done.push_back(st.st_dev);
    }
    return 0;
}

} // namespace

int JournalEnd(ShareChange &c)
{
    // smb.conf names the result before the entry goes: with the entry gone, nothing else would tell a later
    // run (after a restart has taken the cache) where the data went.
    // A failed write is tried once more, as every write of smb.conf after a change is.
    if (*c.pDbChanged && ZUVOShareDBDump(c.pDb) != 0 && ZUVOShareDBDump(c.pDb) != 0) {
        Log(LOG_ERR, "%s:%d smb.conf was not written: the journal entry of share %s stays", __FILE_NAME__, __LINE__,
            c.entry.oldRec.name.c_str());
        return -1;
    }
    if (PrivateFolderGone(c.entry.staged) != 0) {
        Log(LOG_ERR, "%s:%d Failed to remove the dir which path=%s and type=[0]: the journal entry of share %s stays",
            __FILE_NAME__, __LINE__, PrivateFolderOf(c.entry.staged).c_str(), c.entry.oldRec.name.c_str());
        return -1;
    }
    // With the entry gone, a rename the volume lost in a power cut would leave the data at a name nothing names.
    if (RenamesOnDisk(c.entry) != 0) {
        Log(LOG_ERR, "%s:%d The renames of share %s are not on disk: its journal entry stays", __FILE_NAME__, __LINE__,
            c.entry.oldRec.name.c_str());
        return -1;
    }
    return JournalRemove(c.entry);
}

int JournalRemove(const journal::Entry &e)
{
    // A fault plan of the sandbox fails a removal, so that a change whose entry stays can be shown.
    if (zuvo::platform::FaultPlanned("share_journal_fault", "remove") || journal::Remove(e) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    return 0;
}

} // namespace zuvo::shares::set
