// The steps that more than one road of a share change takes, and the small helpers of the share set.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/fault_plan.h"
#include "platform/platform.h"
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

int ShareDBSetAndDump(ZUVOSHAREDB *pDb, ZUVOSHARE *pShare, const char *szName)
{
    pShare->flags |= ZUVO_SHARE_BLOCKED;
    if (ZUVOShareDBSet(pDb, szName, pShare) != 0 || ZUVOShareDBDump(pDb) != 0) {
        return -1;
    }
    // The file services read smb.conf by its time stamp, in seconds.
    zuvo::platform::Sleep(1);
    return ZUVOServiceFileServerReload() < 0 ? -1 : 0;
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

// Stores the share again, blocked, with its data's folder as path: after a failure once data went through a
// move, the record must name the one place where the data is whole, and nobody may write there meanwhile.
// The file-index bit stays the old one, since the failed call puts the share's index back as it was.
void StoreBlockedAt(ZUVOSHAREDB *pDb, const ZUVOSHARE *pOld, const ZUVOSHARE *pNew, const char *szDataPath)
{
    ZUVOSHARE tmpl = *pNew;
    tmpl.szPath = const_cast<char *>(szDataPath);
    tmpl.flags =
        (tmpl.flags & ~uint32_t{ZUVO_SHARE_FILEINDEX}) | (pOld->flags & ZUVO_SHARE_FILEINDEX) | ZUVO_SHARE_BLOCKED;
    int code;
    const char *file;
    int line;
    SaveError(&code, &file, &line);
    ZUVOSHARE *pRec = ZUVOShareAlloc(&tmpl);
    if (pRec == nullptr || ZUVOShareDBSet(pDb, pNew->szName, pRec) != 0) {
        Log(LOG_ERR, "%s:%d Failed to store share %s at %s", __FILE_NAME__, __LINE__, Str(pNew->szName), szDataPath);
    }
    ZUVOShareFree(pRec);
    ZUVLCErrSetEx(code, file, line);
}

int BlockForMove(ShareChange &c)
{
    *c.pDbChanged = true;
    if (ShareDBSetAndDump(c.pDb, c.pOld, c.szOldName) == 0) {
        return 0;
    }
    int code;
    const char *file;
    int line;
    SaveError(&code, &file, &line);
    Log(LOG_ERR, "%s:%d Failed to block share %s at %s, it stays as it was", __FILE_NAME__, __LINE__, c.szOldName,
        c.szOldPath);
    c.pOld->flags = c.oldFlags;
    if (ZUVOShareDBSet(c.pDb, c.szOldName, c.pOld) != 0) {
        Log(LOG_ERR, "%s:%d Failed to store share %s at %s", __FILE_NAME__, __LINE__, c.szOldName, c.szOldPath);
    }
    ZUVLCErrSetEx(code, file, line);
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

bool RecordNames(ZUVOSHAREDB *pDb, const std::string &path)
{
    ZUVLCBdbCursorSetType(pDb->pDb, ZUVLC_BDB_CURSOR_FIRST);
    ZUVOSHARE *pShare = nullptr;
    bool named = false;
    for (bool first = true; !named && ZUVOShareDBCursorGet(pDb, &pShare) == 0; first = false) {
        if (first) {
            ZUVLCBdbCursorSetType(pDb->pDb, ZUVLC_BDB_CURSOR_NEXT);
        }
        const char *szPath = Str(pShare->szPath);
        named = path == szPath || (std::strncmp(szPath, path.c_str(), path.size()) == 0 && szPath[path.size()] == '/');
        if (named) {
            Log(LOG_ERR, "%s:%d %s holds the data of share %s", __FILE_NAME__, __LINE__, path.c_str(),
                Str(pShare->szName));
        }
    }
    // A walk cut short by a record that cannot be read has not seen every record: the path may be named by one
    // it did not reach.
    if (!named && ZUVLCErrGet() != ZUVLC_ERR_DB_NO_MORE) {
        Log(LOG_ERR, "%s:%d Failed to read the share records, zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__,
            static_cast<unsigned>(ZUVLCErrGet()));
        named = true;
    }
    ZUVLCBdbCursorSetType(pDb->pDb, ZUVLC_BDB_CURSOR_NEXT);
    ZUVOShareFree(pShare);
    return named;
}

namespace {

// Moves the staged copy, kept as the only clear copy of a decryption, to a private name below "@tmp": at the
// staged path, which only the target's last name makes, the next move to a folder of that name would clear it.
// The path the copy now has; the staged path when it could not move (logged).
const char *KeepStaged(ShareChange &c)
{
    std::string kept = c.stagedCopy + ".XXXXXX";
    if (::mkdtemp(kept.data()) == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to make a folder for the copy in %s, errno=%m", __FILE_NAME__, __LINE__,
            c.stagedCopy.c_str());
        return c.stagedCopy.c_str();
    }
    // The folder just made is empty: the rename puts the copy in its place.
    if (::rename(c.stagedCopy.c_str(), kept.c_str()) != 0) {
        Log(LOG_ERR, "%s:%d Failed to rename[%s]->[%s], errno=%m", __FILE_NAME__, __LINE__, c.stagedCopy.c_str(),
            kept.c_str());
        ::rmdir(kept.c_str());
        return c.stagedCopy.c_str();
    }
    ZUVOEARename(c.stagedCopy.c_str(), kept.c_str(), -1, nullptr);
    c.keptCopy = kept;
    return c.keptCopy.c_str();
}

} // namespace

int StageCopy(ShareChange &c, const char *szFrom)
{
    // The copy may take long and a decryption removes the key files before placing it: a target that holds
    // data is found now, while nothing has changed.
    if (std::strcmp(szFrom, c.szNewPath) != 0 && zuvo::shares::copy::FolderEmptiness(c.szNewPath) == 0) {
        Log(LOG_ERR, "%s:%d Failed to clean share at path : %s, zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__, c.szNewPath,
            static_cast<unsigned>(ZUVO_ERR_COPY_CLEAN));
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_CLEAN);
        return -1;
    }
    if (RecordNames(c.pDb, c.stagedCopy)) {
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_CLEAN);
        return -1;
    }
    if (BlockForMove(c) != 0) {
        return -1;
    }
    if (ZUVOShareMove(szFrom, c.szNewPath, ZUVO_SHARE_MOVE_TO_TMP, c.pCopyOpt) != 0) {
        Log(LOG_ERR, "%s:%d Failed to Copy share's data: step=0x%X, oldpath=%s, newpath=%s", __FILE_NAME__, __LINE__,
            static_cast<unsigned>(ZUVO_SHARE_MOVE_TO_TMP), szFrom, c.szNewPath);
        return -1;
    }
    c.bStaged = true;
    return 0;
}

int PlaceStaged(ShareChange &c, const char *szFrom)
{
    c.bStaged = false;
    if (ZUVOShareMove(szFrom, c.szNewPath, ZUVO_SHARE_MOVE_FROM_TMP, nullptr) != 0) {
        Log(LOG_ERR, "%s:%d Failed to Move tmp data to new share: old path: %s, new path: %s", __FILE_NAME__, __LINE__,
            szFrom, c.szNewPath);
        // The old folder goes only after the copy is in place, so while it stands the data is there.
        const char *szAt = ZUVOShareCheckFolderState(szFrom) == 1 ? szFrom : c.szNewPath;
        c.bStaged = true;
        return FailAfterStore(c, szAt);
    }
    return 0;
}

int StoreChanged(ShareChange &c, bool bPathMoved)
{
    *c.pDbChanged = true;
    // A fault plan of the sandbox fails this store, so that the roads after it can be shown.
    if (zuvo::platform::FaultPlanned("share_set_fault", "new_record")) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        DropStaged(c);
        return -1;
    }
    if (ZUVOShareDBSet(c.pDb, c.szOldName, c.pNew) != 0) {
        DropStaged(c);
        return -1;
    }
    NameFollowUps(c.pOld, c.pNew, bPathMoved);
    return 0;
}

int LowerFolderMove(ShareChange &c, bool bSameVolume)
{
    ZUVOSHAREENC encNew;
    ZUVOSHAREENC encOld;
    if (EncAction(ZUVO_SHARE_ENC_PATH_GET, nullptr, c.pNew, 0, 0, &encNew) != 0) {
        Log(LOG_ERR, "%s:%d get encpath [%s] failed.", __FILE_NAME__, __LINE__, c.szNewPath);
        return FailAfterStore(c, c.szOldPath);
    }
    if (EncAction(ZUVO_SHARE_ENC_PATH_GET, nullptr, c.pOld, 0, 0, &encOld) != 0) {
        Log(LOG_ERR, "%s:%d get encpath [%s] failed.", __FILE_NAME__, __LINE__, c.szOldPath);
        return FailAfterStore(c, c.szOldPath);
    }
    if (bSameVolume) {
        if (ZUVLCFileRename(encOld.szEncPath, encNew.szEncPath) != 0) {
            Log(LOG_ERR, "%s:%d Failed to move data: old path: %s, new path: %s", __FILE_NAME__, __LINE__,
                encOld.szEncPath, encNew.szEncPath);
            ZUVLC_ERR_SET(ZUVLC_ERR_RENAME);
            return FailAfterStore(c, c.szOldPath);
        }
    } else if (ZUVOShareMove(encOld.szEncPath, encNew.szEncPath, ZUVO_SHARE_MOVE_ALL, c.pCopyOpt) != 0) {
        Log(LOG_ERR, "%s:%d Failed to move data: old path: %s, new path: %s", __FILE_NAME__, __LINE__, encOld.szEncPath,
            encNew.szEncPath);
        return FailAfterStore(c, c.szOldPath);
    }
    return KeyFileRename(c);
}

int KeyFileToNewName(ShareChange &c)
{
    // A change killed after the key file got its new name finds no key file under the old one: the key stands
    // where it must, and a rewrap would find nothing to rename.
    const std::string oldKey = zuvo::shares::enc::KeyFileOf(c.pOld->szName);
    const std::string newKey = zuvo::shares::enc::KeyFileOf(c.pNew->szName);
    struct stat st;
    if (oldKey != newKey && ::lstat(oldKey.c_str(), &st) != 0 && errno == ENOENT && ::lstat(newKey.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode)) {
        Log(LOG_NOTICE, "%s:%d The key file of share %s already has the name %s", __FILE_NAME__, __LINE__,
            c.pOld->szName, c.pNew->szName);
        return 0;
    }
    ZUVOSHAREENC enc;
    if (EncAction(ZUVO_SHARE_ENC_KEY_REWRAP, c.pNew->szName, c.pOld, 0, 0, &enc) != 0) {
        Log(LOG_ERR, "%s:%d Failed to rename encrypted key [%s] -> [%s].", __FILE_NAME__, __LINE__, c.pOld->szName,
            c.pNew->szName);
        return -1;
    }
    return 0;
}

int KeyFileRename(ShareChange &c)
{
    return KeyFileToNewName(c) != 0 ? FailAfterStore(c, c.szNewPath) : 0;
}

void DropStaged(ShareChange &c)
{
    if (c.bStaged && c.bKeyFilesGone) {
        Log(LOG_ERR, "%s:%d The clear data of share %s is kept in %s", __FILE_NAME__, __LINE__, c.pNew->szName,
            c.stagedCopy.c_str());
    } else if (c.bStaged) {
        int code;
        const char *file;
        int line;
        SaveError(&code, &file, &line);
        ZUVOShareMove(nullptr, c.szNewPath, ZUVO_SHARE_MOVE_REMOVE_TMP, nullptr);
        ZUVLCErrSetEx(code, file, line);
        c.bStaged = false;
    }
}

int FailAfterStore(ShareChange &c, const char *szDataPath)
{
    if (c.bStaged && c.bKeyFilesGone && ZUVOShareCheckFolderState(c.stagedCopy.c_str()) == 1) {
        szDataPath = KeepStaged(c);
        c.bStaged = false;
        Log(LOG_ERR, "%s:%d The clear data of share %s is kept in %s", __FILE_NAME__, __LINE__, c.pNew->szName,
            szDataPath);
    }
    DropStaged(c);
    StoreBlockedAt(c.pDb, c.pOld, c.pNew, szDataPath);
    return -1;
}

} // namespace zuvo::shares::set
