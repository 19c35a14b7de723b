// Creates a share (szOldName NULL) or changes the share szOldName into pShare, which may carry another name,
// path, encryption status or flags, and keeps everything that names the share in step. Returns 0; -1 with
// the error record holding the first failure's code.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/mount.h"
#include "platform/platform.h"
#include "platform/share_perm.h"
#include "shares/copy/copy_internal.h"
#include "shares/index/index_internal.h"
#include "shares/move/move_internal.h"
#include "shares/set/share_set_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/info.h"
#include "zuvocore/lock.h"
#include "zuvocore/log.h"
#include "zuvocore/plugin.h"
#include "zuvocore/proc.h"
#include "zuvocore/stat.h"
#include "zuvocore/unicode.h"
#include "zuvoservices/backup.h"
#include "zuvoservices/daemon.h"
#include "zuvoservices/nfs.h"
#include "zuvoservices/service.h"
#include "zuvoshares/copydest.h"
#include "zuvoshares/ea.h"
#include "zuvoshares/encryption.h"
#include "zuvoshares/index.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/share_move.h"
#include "zuvoshares/share_set.h"
#include "zuvoshares/sharedb.h"
#include "zuvoshares/smbconf.h"
#include "zuvostorage/fs.h"
#include "zuvostorage/mount_vol.h"
#include "zuvostorage/space.h"
#include "zuvostorage/volume.h"

// The plug-in context of one share set.
typedef struct _tag_ZUVO_SHARE_PLUGIN_CTX {
    ZUVOPLUGIN plugin;
    int result;
    ZUVOSHARE *pOldShare;
    ZUVOSHARE *pNewShare;
} ZUVO_SHARE_PLUGIN_CTX;

namespace {

using zuvo::platform::Log;

constexpr char kInfo[] = "/etc/zuvoinfo.conf";
constexpr char kAclTool[] = "/usr/zuvo/bin/zuvoacltool";
constexpr unsigned kSmbLockExclusive = 0x46;
constexpr unsigned kSmbLock = 0x40;
constexpr unsigned kSettingsLockExclusive = 0x806;
constexpr unsigned kSettingsLock = 0x800;
constexpr int kErrFolderInTheWay = 0x9A00;
constexpr int kErrVolumeNotMounted = 0x8300;
constexpr int kErrWalk = 0xBE00;
constexpr int kErrLongName = 0xC300;
constexpr uint32_t kEventLongFolderName = 0x11800D14;
constexpr uint32_t kEventLongFileName = 0x11800D15;

// A flag-only store: the bits to change and the share as its caller read it.
struct FlagGuard {
    const ZUVOSHARE *pRead;
    uint32_t mask;
    uint32_t bits;
};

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

// ---- What a share set refuses to store -------------------------------------------------------------------

bool HasLineBreak(const char *sz)
{
    return sz != nullptr && std::strpbrk(sz, "\r\n") != nullptr;
}

// A path must lie strictly below the root of a volume with clean components, the rule every removal of a
// share folder follows (for "/volume1/s/" the staging copy would be "@tmp" itself). At create the root of a
// USB or eSATA volume itself may be a share, because those shares live there.
bool PathAcceptable(const char *szPath, bool bCreate)
{
    if (szPath == nullptr || HasLineBreak(szPath)) {
        return false;
    }
    if (zuvo::shares::move::PathIsBelowVolumeRoot(szPath)) {
        return true;
    }
    VOLUME_PATH_INFO info{};
    return bCreate && ZUVOVolumeRootPathParse(szPath, &info) == 0 && std::strcmp(szPath, info.szRootPath) == 0 &&
           (info.kind == ZUVO_VOLUME_USB || info.kind == ZUVO_VOLUME_SATA);
}

// Checks every value the call brings in: all of them at create, at a change only those that differ from the
// stored share, so that a flag change of an old share is never refused for what it always held.
int InputCheck(const ZUVOSHARE *pNew, const ZUVOSHARE *pOld)
{
    const bool bCreate = pOld == nullptr;
    if (bCreate || !Same(pNew->szName, pOld->szName)) {
        // A share named like a reserved section would be dumped as a second such section, which the next
        // rebuild of the cache stores over the real one.
        if (ZUVOShareSectionTypeGet(pNew->szName) != ZUVO_SHARE_SECTION_SHARE) {
            Log(LOG_ERR, "%s:%d Bad BlZUVLIsShareName with %s", __FILE_NAME__, __LINE__, Str(pNew->szName));
            ZUVLC_ERR_SET(ZUVO_ERR_SHARE_NAME);
            return -1;
        }
    }
    // A folder moved inside itself, or over a folder holding it, would be removed with the copy placed there.
    if ((bCreate || !Same(pNew->szPath, pOld->szPath)) &&
        (!PathAcceptable(pNew->szPath, bCreate) ||
         (!bCreate && zuvo::shares::move::PathsNest(pNew->szPath, pOld->szPath)))) {
        Log(LOG_ERR, "%s:%d Bad share path [%s]", __FILE_NAME__, __LINE__, Str(pNew->szPath));
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // smb.conf is a line format: a line break in a value would start a key or a section of its own.
    const char *const newText[] = {pNew->szComment, pNew->szInvalidUsers, pNew->szWriteList, pNew->szReadList};
    const char *const oldText[] = {bCreate ? nullptr : pOld->szComment, bCreate ? nullptr : pOld->szInvalidUsers,
                                   bCreate ? nullptr : pOld->szWriteList, bCreate ? nullptr : pOld->szReadList};
    for (size_t i = 0; i < std::size(newText); ++i) {
        if ((bCreate || !Same(newText[i], oldText[i])) && HasLineBreak(newText[i])) {
            Log(LOG_ERR, "%s:%d Bad share value of [%s]", __FILE_NAME__, __LINE__, Str(pNew->szName));
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return -1;
        }
    }
    return 0;
}

// ---- Static helpers --------------------------------------------------------------------------------------

int ShareVolumeStatusCheck(const char *szPath)
{
    if (szPath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    ZUVOVOLINFOLIST info{};
    if (ZUVOMountVolInfoGet(szPath, &info) != 0) {
        Log(LOG_ERR, "%s:%d ZUVOMountVolInfoGet() failed[0x%04X %s:%d]", __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return 0;
    }
    if (!info.mounted) {
        ZUVLC_ERR_SET(kErrVolumeNotMounted);
        return 0;
    }
    if (info.writable || info.kind == ZUVO_VOLUME_USB || info.kind == ZUVO_VOLUME_SATA) {
        return 1;
    }
    ZUVLC_ERR_SET(ZUVLC_ERR_READ_ONLY_FS);
    return 0;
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

int ShareSetPluginArgsSet(int phase, ZUVO_SHARE_PLUGIN_CTX *pCtx)
{
    if (pCtx == nullptr || pCtx->plugin.initialised != 1) {
        return -1;
    }
    const ZUVOSHARE *pNew = pCtx->pNewShare;
    if (pNew == nullptr || pNew->szName == nullptr || pNew->szPath == nullptr || pNew->szName[0] == '\0' ||
        pNew->szPath[0] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char szStatus[32];
    if (const ZUVOSHARE *pOld = pCtx->pOldShare) {
        ShareStatusStrGet(pOld->flags, szStatus, sizeof szStatus);
        if (ZUVOPluginSetArg(&pCtx->plugin, "ORIGIN_SHARE_STATUS", szStatus) != 0 ||
            ZUVOPluginSetArg(&pCtx->plugin, "ORIGIN_SHARE_NAME", Str(pOld->szName)) != 0 ||
            ZUVOPluginSetArg(&pCtx->plugin, "ORIGIN_SHARE_PATH", Str(pOld->szPath)) != 0) {
            return -1;
        }
    }
    ShareStatusStrGet(pNew->flags, szStatus, sizeof szStatus);
    if (ZUVOPluginSetArg(&pCtx->plugin, "SHARE_STATUS", szStatus) != 0 ||
        ZUVOPluginSetArg(&pCtx->plugin, "SHARE_NAME", pNew->szName) != 0 ||
        ZUVOPluginSetArg(&pCtx->plugin, "SHARE_PATH", pNew->szPath) != 0 ||
        ZUVOPluginSetArgInt(&pCtx->plugin, "RESULT", pCtx->result) != 0) {
        return -1;
    }
    return ZUVOPluginAction(phase, &pCtx->plugin);
}

int RunQuiet(const char *szProg, const char *a1, const char *a2)
{
    char *argv[] = {const_cast<char *>(szProg), const_cast<char *>(a1), const_cast<char *>(a2), nullptr};
    return ZUVLCProcExecArgv(szProg, argv, 1);
}

// Makes a folder where something else may stand: what stands there goes, then mkdir. 0; -1 with 0x0B00.
int FolderMake(const char *szPath, const char *szRmOpt)
{
    RunQuiet("/bin/rm", szRmOpt, szPath);
    if (::mkdir(szPath, 0777) != 0) {
        Log(LOG_ERR, "%s:%d Failed to mkdir , path=%s\n", __FILE_NAME__, __LINE__, szPath);
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    return 0;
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

int ShareCreate(ZUVOSHAREDB *pDb, ZUVOSHARE *pShare)
{
    ZUVOSHARE *pExisting = nullptr;
    const int found = ZUVOShareDBGet(pDb, pShare->szName, &pExisting);
    ZUVOShareFree(pExisting);
    if (found == 0) {
        Log(LOG_ERR, "%s:%d Share named %s exised", __FILE_NAME__, __LINE__, pShare->szName);
        ZUVLC_ERR_SET(ZUVO_ERR_SHARE_EXISTS);
        return -1;
    }
    bool bWritable = true;
    if (ShareVolumeStatusCheck(pShare->szPath) != 1) {
        if (ZUVLCErrGet() != ZUVLC_ERR_READ_ONLY_FS) {
            return -1;
        }
        bWritable = false;
    }
    const int state = ZUVOShareCheckFolderState(pShare->szPath);
    if (state < 0) {
        return -1;
    }
    if (state == 0) {
        if (!bWritable) {
            ZUVLC_ERR_SET(ZUVLC_ERR_READ_ONLY_FS);
            return -1;
        }
        if (FolderMake(pShare->szPath, "-f") != 0) {
            return -1;
        }
    }
    if (state == 0 || bWritable) {
        if (zuvo::platform::SharePermQuery(pShare->szPath) <= 0) {
            ::chmod(pShare->szPath, 0777);
        }
        if (IsEncrypted(pShare->flags)) {
            if (ShareWriteBioCheckAndSet(pShare->szPath) != 0) {
                Log(LOG_ERR, "%s:%d Failed to Check and Set write bio of share[%s]", __FILE_NAME__, __LINE__,
                    pShare->szPath);
            }
            ZUVOSHAREENC enc;
            if (EncAction(ZUVO_SHARE_ENC_PATH_GET, nullptr, pShare, 0, static_cast<int16_t>(pShare->lenEncKey),
                          &enc) != 0) {
                Log(LOG_ERR, "%s:%d get encpath [%s] failed.", __FILE_NAME__, __LINE__, pShare->szPath);
                return -1;
            }
            const int encState = ZUVOShareCheckFolderState(enc.szEncPath);
            if (encState < 0 || (encState == 0 && FolderMake(enc.szEncPath, "-Rf") != 0)) {
                return -1;
            }
            ::chmod(enc.szEncPath, 0777);
        }
    }
    return ZUVOShareDBSet(pDb, nullptr, pShare);
}

// Stores the share again, blocked, with its data's folder as path: after a failure once data went through a
// move, the record must name the one place where the data is whole, and nobody may write there meanwhile.
// The file-index bit stays the old one, since the failed call puts the share's index back as it was.
void StoreBlockedAt(ZUVOSHAREDB *pDb, const ZUVOSHARE *pOld, const ZUVOSHARE *pNew, const char *szDataPath)
{
    ZUVOSHARE tmpl = *pNew;
    tmpl.szPath = const_cast<char *>(szDataPath);
    tmpl.flags = (tmpl.flags & ~uint32_t{ZUVO_SHARE_FILEINDEX}) | (pOld->flags & ZUVO_SHARE_FILEINDEX) |
                 ZUVO_SHARE_BLOCKED;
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

// The name follow-ups of a change: each failure is logged and the change goes on, since the new record is
// stored already and smb.conf must follow it.
void NameFollowUps(const ZUVOSHARE *pOld, const ZUVOSHARE *pNew, bool bPathMoved)
{
    if (ZUVLCConfSupportCheck("supportNFS") == 1 && bPathMoved &&
        ZUVONFSRuleChangePath("/etc/exports", pOld->szPath, pNew->szPath) != 0) {
        Log(LOG_ERR, "%s:%d Failed to change path from %s to %s", __FILE_NAME__, __LINE__, pOld->szPath,
            pNew->szPath);
    }
    struct CopyDest {
        const char *support;
        const char *key;
        int kind;
        const char *what;
    };
    static const CopyDest dests[] = {
        {"sdcopy", "sdcopyfolder", 2, "SDCopy"},
        {"usbcopy", "usbcopyfolder", 1, "USBCopy"},
    };
    for (const CopyDest &d : dests) {
        if (ZUVLCConfSupportCheck(d.support) != 1) {
            continue;
        }
        char szDest[492] = {};
        if (ZUVLCFileGetKeyValue(kInfo, d.key, szDest, sizeof szDest, 0) < 0) {
            Log(LOG_ERR, "%s:%d Failed to get %s destination folder", __FILE_NAME__, __LINE__, d.what);
        } else if (std::strcmp(szDest, pOld->szName) == 0 && USBCopySetDestFolder(d.kind, pNew) != 0) {
            Log(LOG_ERR, "%s:%d Failed to get %s destination folder", __FILE_NAME__, __LINE__, d.what);
        }
    }
    // Smb lock first, then the settings lock, both exclusive from the start: the core refuses to turn a
    // shared lock into an exclusive one.
    if (ZUVLCFileLock(kSettingsLockExclusive, 5) != 0) {
        Log(LOG_ERR, "%s:%d ZUVLCFileGetKeyValue failed!! zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__, ZUVLCErrGet());
    } else {
        char szFtp[492] = {};
        if (ZUVLCFileGetKeyValue(kInfo, "ftpanonymousroot", szFtp, sizeof szFtp, 0) < 0) {
            Log(LOG_ERR, "%s:%d ZUVLCFileGetKeyValue failed!! zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__,
                ZUVLCErrGet());
        } else if (szFtp[0] != '\0' && ZUVLCUnicodeUTF8StrCaseCmp(szFtp, pOld->szName) == 0 &&
                   ZUVLCFileSetKeyValue(kInfo, "ftpanonymousroot", pNew->szName, "%s=\"%s\"\n") < 0) {
            Log(LOG_ERR, "%s:%d ZUVLCFileGetKeyValue failed!! zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__,
                ZUVLCErrGet());
        }
        char szDef[32] = {};
        const int got = ZUVLCFileGetKeyValue(kInfo, "defshare", szDef, sizeof szDef, 0);
        const bool bAbsent = got <= 0 || szDef[0] == '\0';
        const char *szCur = bAbsent ? "public" : szDef;
        const char *szSet = std::strcmp(szCur, pOld->szName) == 0 ? pNew->szName : bAbsent ? "public" : nullptr;
        if (szSet != nullptr && ZUVLCFileSetKeyValue(kInfo, "defshare", szSet, "%s=\"%s\"\n") < 0) {
            Log(LOG_ERR, "%s:%d Failed to set key value(%s=\"%s\").", __FILE_NAME__, __LINE__, "defshare", szSet);
        }
        ZUVLCFileUnlock(kSettingsLock);
    }
    if (ZUVOServiceShareUpdate(pOld->szName, pNew->szName, pNew->szPath) != 0) {
        Log(LOG_ERR, "%s:%d Failed to update service linke from %s to %s.", __FILE_NAME__, __LINE__, pOld->szName,
            pNew->szName);
    }
}

// The state of a change in progress.
struct Change {
    std::string workPath;
    int step = 1;
    bool bDecrypt = false;
    bool bEncrypt = false;
    bool bMoved = false;      // the data went through ZUVOShareMove (or counts as moved)
    bool bStaged = false;     // a copy waits in "@tmp" for the final move step
    bool bSameVolume = false; // the folder is renamed at the end
};

int ShareModify(ZUVOSHAREDB *pDb, const char *szOldName, ZUVOSHARE *pNew, const ZUVO_COPY_OPT *pCopyOpt, bool *pDbChanged)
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
    const char *szOldPath = pOld->szPath;
    const char *szNewPath = pNew->szPath;
    const bool bPathChanged = std::strcmp(szOldPath, szNewPath) != 0;
    bool bForeignMount = false;
    const int mountCheck = ZUVOFSHasMountPoint(szOldPath);
    if (mountCheck < 0) {
        Log(LOG_ERR, "%s:%d Fail to check ZUVOFSHasMountPoint(%s)[0x%04X %s:%d]", __FILE_NAME__, __LINE__, szOldPath,
            ZUVLC_ERR_ARGS);
    } else if (mountCheck == 1 && !IsEncrypted(pOld->flags)) {
        bForeignMount = true;
    }

    Change c;
    c.workPath = szOldPath;
    const uint32_t oldStatus = StatusOf(pOld->flags);
    const uint32_t newStatus = StatusOf(pNew->flags);
    c.bDecrypt = oldStatus == ZUVO_SHARE_ENC_MOUNTED && ShareStatusIsNormal(pNew->flags);
    c.bEncrypt = oldStatus == 0 && newStatus == ZUVO_SHARE_ENC_MOUNTED;
    // The status may say locked while the decrypted view still stands (a lock or mount that failed half-way):
    // what is mounted counts.
    const bool bViewMounted =
        oldStatus == ZUVO_SHARE_ENC_MOUNTED || (IsEncrypted(pOld->flags) && zuvo::platform::IsMountPoint(szOldPath));
    if (bViewMounted && !c.bDecrypt && bPathChanged) {
        // A copy would read the decrypted view and place it in plain text, and a rename would move a mount
        // point: a mounted share moves only after it was locked.
        Log(LOG_ERR, "%s:%d Share %s is mounted, lock it before moving it", __FILE_NAME__, __LINE__, szOldName);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // Until the copy into the decrypted view is whole, the clear data is only in its backup folder: a failure
    // takes the view down, puts the backup back at the old path when nothing stands there, and stores the record
    // plain, blocked, at the folder that holds the data.
    std::string bkpPath;
    auto lockView = [&]() {
        ZUVOSHAREENC lock;
        if (EncAction(ZUVO_SHARE_ENC_LOCK, pNew->szName, pNew, 0, 0, &lock) != 0) {
            Log(LOG_ERR, "%s:%d encrypt(%s) failed.", __FILE_NAME__, __LINE__, szNewPath);
        }
    };
    auto failEncrypting = [&]() {
        int code;
        const char *file;
        int line;
        SaveError(&code, &file, &line);
        std::string at = szOldPath;
        if (!bkpPath.empty()) {
            // The status is locked by now: the lock takes down only a view that stands.
            lockView();
            ::rmdir(szOldPath); // the empty folder a mount may have left
            if (::renameat2(AT_FDCWD, bkpPath.c_str(), AT_FDCWD, szOldPath, RENAME_NOREPLACE) == 0) {
                ZUVOEARename(bkpPath.c_str(), szOldPath, -1, nullptr);
            } else {
                at = bkpPath;
                Log(LOG_ERR, "%s:%d The clear data of share %s is kept in %s", __FILE_NAME__, __LINE__, pNew->szName,
                    bkpPath.c_str());
            }
        }
        // The old record, stored locked before the data moved, is plain again.
        ZUVOSHARE plain = *pOld;
        plain.flags &= ~uint32_t{ZUVO_SHARE_ENC_MASK};
        StoreBlockedAt(pDb, pOld, &plain, at.c_str());
        ZUVLCErrSetEx(code, file, line);
        return -1;
    };
    if (c.bEncrypt) {
        if (ShareWriteBioCheckAndSet(szNewPath) != 0) {
            Log(LOG_ERR, "%s:%d Failed to Check and Set write bio of share[%s]", __FILE_NAME__, __LINE__, szNewPath);
        }
        ZUVLCErrSet(0);
        const int walk = ::nftw(szOldPath, ShareNftwLongNameCheck, 20, FTW_ACTIONRETVAL | FTW_PHYS);
        if (walk == FTW_STOP) {
            ZUVLC_ERR_SET(kErrLongName);
            return -1;
        }
        if (walk != 0) {
            Log(LOG_ERR, "%s:%d nftw failed", __FILE_NAME__, __LINE__);
            ZUVLC_ERR_SET(kErrWalk);
            return -1;
        }
        if (bForeignMount) {
            ZUVLC_ERR_SET(kErrFolderInTheWay);
            return -1;
        }
        pOld->flags = (pOld->flags & ~uint32_t{ZUVO_SHARE_ENC_MASK}) | ZUVO_SHARE_ENC_LOCKED;
        *pDbChanged = true;
        if (ShareDBSetAndDump(pDb, pOld, szOldName) != 0) {
            return -1;
        }
        char szBkp[4200];
        std::snprintf(szBkp, sizeof szBkp, "%s_bkp%ld", szOldPath, static_cast<long>(std::time(nullptr)));
        if (::rename(szOldPath, szBkp) != 0) {
            const int err = errno;
            ZUVLC_ERR_SET(err == EROFS ? ZUVLC_ERR_READ_ONLY_FS : ZUVLC_ERR_RENAME);
            errno = err;
            Log(LOG_ERR, "%s:%d Failed to rename[%s]->[%s], errno=%m", __FILE_NAME__, __LINE__, szOldPath, szBkp);
            return failEncrypting();
        }
        bkpPath = szBkp;
        pNew->flags = (pNew->flags & ~uint32_t{ZUVO_SHARE_ENC_MASK}) | ZUVO_SHARE_ENC_LOCKED;
        if (ZUVOEARename(szOldPath, szBkp, -1, nullptr) < 0) {
            return failEncrypting();
        }
        ZUVOSHAREENC enc;
        if (EncAction(ZUVO_SHARE_ENC_MOUNT, pNew->szName, pNew, ZUVO_SHARE_ENC_MODE_RECOVER,
                      static_cast<int16_t>(pNew->lenEncKey), &enc) != 0) {
            Log(LOG_ERR, "%s:%d decrypt share [%s] failed.", __FILE_NAME__, __LINE__, pNew->szName);
            return failEncrypting();
        }
        c.workPath = szBkp;
        c.step = 8;
    } else if (IsEncrypted(pNew->flags)) {
        pNew->lenEncKey = pOld->lenEncKey;
    }

    if (c.workPath != szNewPath || c.bDecrypt) {
        if (bForeignMount) {
            ZUVLC_ERR_SET(kErrFolderInTheWay);
            return -1;
        }
        if (ShareWriteBioCheckAndSet(szNewPath) != 0) {
            Log(LOG_ERR, "%s:%d Failed to Check and Set write bio of share[%s]", __FILE_NAME__, __LINE__, szNewPath);
        }
        char szWorkVol[64] = {};
        char szNewVol[64] = {};
        if (ZUVOShareNamePathGet(c.workPath.c_str(), szWorkVol, sizeof szWorkVol) != 0 ||
            ZUVOShareNamePathGet(szNewPath, szNewVol, sizeof szNewVol) != 0) {
            Log(LOG_ERR, "%s:%d Illegal path old:[%s], new:[%s]", __FILE_NAME__, __LINE__, c.workPath.c_str(),
                szNewPath);
            return -1;
        }
        if (std::strcmp(szWorkVol, szNewVol) == 0 && c.step == 1 && !c.bDecrypt) {
            c.bSameVolume = true;
        } else if (IsEncrypted(pOld->flags) && ZUVOShareCheckFolderState(c.workPath.c_str()) != 1) {
            c.bMoved = true;
        } else {
            // The copy may take long and a decryption removes the key files before placing it: a target that
            // holds data is found now, while nothing has changed.
            if (c.step == 1 && c.workPath != szNewPath && zuvo::shares::copy::FolderEmptiness(szNewPath) == 0) {
                Log(LOG_ERR, "%s:%d Failed to clean share at path : %s, zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__,
                    szNewPath, static_cast<unsigned>(ZUVO_ERR_COPY_CLEAN));
                ZUVLC_ERR_SET(ZUVO_ERR_COPY_CLEAN);
                return -1;
            }
            if (!c.bEncrypt) {
                *pDbChanged = true;
                if (ShareDBSetAndDump(pDb, pOld, szOldName) != 0) {
                    return -1;
                }
            }
            if (ZUVOShareMove(c.workPath.c_str(), szNewPath, c.step, pCopyOpt) != 0) {
                Log(LOG_ERR, "%s:%d Failed to Copy share's data: step=0x%X, oldpath=%s, newpath=%s", __FILE_NAME__,
                    __LINE__, static_cast<unsigned>(c.step), c.workPath.c_str(), szNewPath);
                if (c.bEncrypt && ZUVLCErrGet() == ZUVO_ERR_COPY_CLEAN) {
                    // The copy stands whole in the view; only the clear backup could not be taken away (logged):
                    // the record names the encrypted share, locked.
                    int code;
                    const char *file;
                    int line;
                    SaveError(&code, &file, &line);
                    lockView();
                    StoreBlockedAt(pDb, pOld, pNew, szNewPath);
                    ZUVLCErrSetEx(code, file, line);
                    return -1;
                }
                return c.bEncrypt ? failEncrypting() : -1;
            }
            c.bMoved = true;
            c.bStaged = c.step == 1;
        }
    }

    // From here on a failure must not leave a staged copy behind, and once the new record is stored it must
    // name the place where the data is whole. Once a decryption has taken the key files away, the staged
    // copy is the only readable one: it stays, and the record names it.
    bool bKeyFilesGone = false;
    const std::string stagedCopy = zuvo::shares::move::StagedCopyOf(szNewPath);
    auto dropStaged = [&]() {
        if (c.bStaged && bKeyFilesGone) {
            Log(LOG_ERR, "%s:%d The clear data of share %s is kept in %s", __FILE_NAME__, __LINE__, pNew->szName,
                stagedCopy.c_str());
        } else if (c.bStaged) {
            int code;
            const char *file;
            int line;
            SaveError(&code, &file, &line);
            ZUVOShareMove(nullptr, szNewPath, 4, nullptr);
            ZUVLCErrSetEx(code, file, line);
            c.bStaged = false;
        }
    };
    *pDbChanged = true;
    if (ZUVOShareDBSet(pDb, szOldName, pNew) != 0) {
        dropStaged();
        return -1;
    }
    NameFollowUps(pOld, pNew, c.bMoved || (c.bSameVolume && bPathChanged));

    // A failure of the encryption follow-up: the staged copy goes (unless it is the only clear one, which the
    // record then names), and the record names the data's folder.
    auto failAfterStore = [&](const char *szDataPath) {
        if (c.bStaged && bKeyFilesGone && ZUVOShareCheckFolderState(stagedCopy.c_str()) == 1) {
            szDataPath = stagedCopy.c_str();
        }
        dropStaged();
        StoreBlockedAt(pDb, pOld, pNew, szDataPath);
        return -1;
    };
    ZUVOSHAREENC enc;
    if (c.bDecrypt) {
        pOld->flags &= ~uint32_t{0x1};
        bKeyFilesGone = true;
        if (EncAction(ZUVO_SHARE_ENC_KEY_REMOVE, pNew->szName, pOld, 0, 0, &enc) != 0) {
            Log(LOG_ERR, "%s:%d Delete old data failed.", __FILE_NAME__, __LINE__);
            return failAfterStore(c.workPath.c_str());
        }
    } else if (c.bEncrypt) {
        if ((pNew->flags & ZUVO_SHARE_AUTODECRYPT) == 0 &&
            EncAction(ZUVO_SHARE_ENC_KEY_WRAP, pNew->szName, nullptr, ZUVO_SHARE_ENC_MODE_RECOVER, 0, &enc) != 0) {
            Log(LOG_ERR, "%s:%d Key re-encrypt failed.", __FILE_NAME__, __LINE__);
            return failAfterStore(szNewPath);
        }
    } else if (IsEncrypted(pNew->flags) && (c.bMoved || (c.bSameVolume && bPathChanged))) {
        ZUVOSHAREENC encNew;
        ZUVOSHAREENC encOld;
        if (EncAction(ZUVO_SHARE_ENC_PATH_GET, nullptr, pNew, 0, 0, &encNew) != 0) {
            Log(LOG_ERR, "%s:%d get encpath [%s] failed.", __FILE_NAME__, __LINE__, szNewPath);
            return failAfterStore(szOldPath);
        }
        if (EncAction(ZUVO_SHARE_ENC_PATH_GET, nullptr, pOld, 0, 0, &encOld) != 0) {
            Log(LOG_ERR, "%s:%d get encpath [%s] failed.", __FILE_NAME__, __LINE__, szOldPath);
            return failAfterStore(szOldPath);
        }
        if (c.bSameVolume) {
            if (ZUVLCFileRename(encOld.szEncPath, encNew.szEncPath) != 0) {
                Log(LOG_ERR, "%s:%d Failed to move data: old path: %s, new path: %s", __FILE_NAME__, __LINE__,
                    encOld.szEncPath, encNew.szEncPath);
                ZUVLC_ERR_SET(ZUVLC_ERR_RENAME);
                return failAfterStore(szOldPath);
            }
        } else if (ZUVOShareMove(encOld.szEncPath, encNew.szEncPath, 3, pCopyOpt) != 0) {
            Log(LOG_ERR, "%s:%d Failed to move data: old path: %s, new path: %s", __FILE_NAME__, __LINE__,
                encOld.szEncPath, encNew.szEncPath);
            return failAfterStore(szOldPath);
        }
        if (EncAction(ZUVO_SHARE_ENC_KEY_REWRAP, pNew->szName, pOld, 0, 0, &enc) != 0) {
            Log(LOG_ERR, "%s:%d Failed to rename encrypted key [%s] -> [%s].", __FILE_NAME__, __LINE__, pOld->szName,
                pNew->szName);
            return failAfterStore(szNewPath);
        }
    }

    if (c.bStaged) {
        c.bStaged = false;
        if (ZUVOShareMove(c.workPath.c_str(), szNewPath, 2, nullptr) != 0) {
            Log(LOG_ERR, "%s:%d Failed to Move tmp data to new share: old path: %s, new path: %s", __FILE_NAME__,
                __LINE__, c.workPath.c_str(), szNewPath);
            // The old folder goes only after the copy is in place, so while it stands the data is there.
            const char *szAt = ZUVOShareCheckFolderState(c.workPath.c_str()) == 1 ? c.workPath.c_str() : szNewPath;
            c.bStaged = true;
            return failAfterStore(szAt);
        }
    } else if (c.bSameVolume && bPathChanged) {
        // A locked share may have no mount point at its path: its data, the lower folder, moved above.
        const bool bLowerMoved = IsEncrypted(pNew->flags);
        if (bLowerMoved && ZUVOShareCheckFolderState(szOldPath) != 1) {
        } else if (ZUVLCFileRename(szOldPath, szNewPath) != 0) {
            const int err = errno;
            ZUVLC_ERR_SET(err == EROFS ? ZUVLC_ERR_READ_ONLY_FS : ZUVLC_ERR_RENAME);
            errno = err;
            Log(LOG_ERR, "%s:%d Failed to rename[%s]->[%s], errno=%m", __FILE_NAME__, __LINE__, szOldPath, szNewPath);
            return failAfterStore(bLowerMoved ? szNewPath : szOldPath);
        } else {
            ZUVOEARename(szOldPath, szNewPath, -1, nullptr);
        }
    }
    return 0;
}

// The checks of a share set that end the call before the plug-ins run: the arguments, the name, the old
// record, the volumes and the file index.
int Prepare(const char *szOldName, ZUVOSHARE *pNew, ZUVOSHARE **ppOld, bool *pIndexOff, bool *pIndexNotified)
{
    if (pNew == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (!BlZUVLIsShareName(pNew->szName)) {
        Log(LOG_ERR, "%s:%d Bad BlZUVLIsShareName with %s", __FILE_NAME__, __LINE__, Str(pNew->szName));
        ZUVLC_ERR_SET(ZUVO_ERR_SHARE_NAME);
        return -1;
    }
    if (szOldName != nullptr) {
        if (ZUVOShareGet(szOldName, ppOld) != 0) {
            return -1;
        }
    }
    if (InputCheck(pNew, *ppOld) != 0) {
        return -1;
    }
    // A share that keeps its path (most changes) has its volume looked at once: the look reads the whole
    // volume and space listing.
    if (szOldName != nullptr &&
        (ShareVolumeStatusCheck(pNew->szPath) != 1 ||
         (!Same(pNew->szPath, (*ppOld)->szPath) && ShareVolumeStatusCheck((*ppOld)->szPath) != 1))) {
        return -1;
    }
    const bool bNewIndexed = (pNew->flags & ZUVO_SHARE_FILEINDEX) != 0;
    const bool bOldIndexed = *ppOld != nullptr && ((*ppOld)->flags & ZUVO_SHARE_FILEINDEX) != 0;
    if (bNewIndexed && !bOldIndexed) {
        const int enough = ZUVOIndexFindexIsSpaceEnough(pNew->szPath);
        if (enough < 0) {
            return -1;
        }
        if (enough == 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
            return -1;
        }
    }
    if (bOldIndexed && !bNewIndexed) {
        if (ZUVOShareFindexSet(2, szOldName) != 0) {
            return -1;
        }
        *pIndexOff = true;
    } else if (bOldIndexed && StatusOf((*ppOld)->flags) != ZUVO_SHARE_ENC_LOCKED) {
        if (ZUVOIndexFindexNotify(szOldName, 1) != 0) {
            return -1;
        }
        *pIndexNotified = true;
    }
    return 0;
}

// The work under the exclusive smb lock: the name checked against the stored records, the change itself and
// smb.conf.
int LockedWork(const char *szOldName, ZUVOSHARE **ppNew, const ZUVO_COPY_OPT *pCopyOpt, const FlagGuard *pGuard)
{
    if (ZUVLCFileLock(kSmbLockExclusive, 5) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_LOCK_TIMEOUT);
        return -1;
    }
    ZUVOSHAREDB *pDb = ZUVOShareDBOpenDefault();
    int rc = -1;
    bool bDbChanged = false;
    if (pDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
    } else {
        rc = 0;
        if (pGuard != nullptr) {
            // The flag change is made on the record as stored now, and only while it still is the share
            // that was read: its name and path unchanged.
            ZUVOSHARE *pStored = nullptr;
            if (ZUVOShareDBGet(pDb, szOldName, &pStored) != 0 || !Same(pStored->szName, pGuard->pRead->szName) ||
                !Same(pStored->szPath, pGuard->pRead->szPath)) {
                Log(LOG_ERR, "%s:%d Share %s changed meanwhile, not stored", __FILE_NAME__, __LINE__, szOldName);
                ZUVLC_ERR_SET(ZUVO_ERR_SHARE_NOT_FOUND);
                ZUVOShareFree(pStored);
                rc = -1;
            } else {
                pStored->flags = (pStored->flags & ~pGuard->mask) | (pGuard->bits & pGuard->mask);
                ZUVOShareFree(*ppNew);
                *ppNew = pStored;
            }
        }
        ZUVOSHARE *pNew = *ppNew;
        char szUpper[492];
        const int cchUpper = rc == 0 ? ZUVLCUnicodeUTF8StrUpper(pNew->szName, szUpper, sizeof szUpper) : 0;
        if (rc != 0) {
        } else if (cchUpper < 0) {
            rc = -1;
        } else if (cchUpper == 0 || cchUpper >= static_cast<int>(sizeof szUpper)) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            rc = -1;
        } else if (szOldName != nullptr && ZUVLCUnicodeUTF8StrCaseCmp(szOldName, pNew->szName) == 0) {
            if (ZUVOShareDBCheckExists(pDb, szUpper, cchUpper, nullptr, 0) != 1) {
                ZUVLC_ERR_SET(ZUVO_ERR_SHARE_NOT_FOUND);
                rc = -1;
            }
        } else if (ZUVOShareDBCheckExists(pDb, szUpper, cchUpper, nullptr, 0) == 1) {
            ZUVLC_ERR_SET(ZUVO_ERR_SHARE_EXISTS);
            rc = -1;
        } else if (szOldName != nullptr) {
            char szOldUpper[492];
            const int cchOld = ZUVLCUnicodeUTF8StrUpper(szOldName, szOldUpper, sizeof szOldUpper);
            if (cchOld <= 0 || cchOld >= static_cast<int>(sizeof szOldUpper) ||
                ZUVOShareDBCheckExists(pDb, szOldUpper, cchOld, nullptr, 0) != 1) {
                ZUVLC_ERR_SET(cchOld < 0 ? int{ZUVLC_ERR_UNICODE} : int{ZUVO_ERR_SHARE_NOT_FOUND});
                rc = -1;
            }
        }
        if (rc == 0) {
            pNew->flags |= ZUVOShareDefaultFlagGet(pNew->szName);
            if (szOldName == nullptr) {
                rc = ShareCreate(pDb, pNew);
                bDbChanged = rc == 0;
            } else {
                rc = ShareModify(pDb, szOldName, pNew, pCopyOpt, &bDbChanged);
            }
        }
        // smb.conf follows every change the cache received, also that of a failed change, so that the next
        // open does not find a cache that disagrees with it.
        if (bDbChanged) {
            int code;
            const char *file;
            int line;
            SaveError(&code, &file, &line);
            if (ZUVOShareDBDump(pDb) != 0) {
                rc = -1;
            } else if (rc != 0) {
                ZUVLCErrSetEx(code, file, line);
            }
        }
        if (rc == 0) {
            if (szOldName == nullptr) {
                if (ZUVOShareMapSet(pNew->szName, pNew, nullptr) != 0) {
                    Log(LOG_ERR, "%s:%d Failed to set share right map: [%s], errno=0x%04X", __FILE_NAME__, __LINE__,
                        pNew->szName, ZUVLCErrGet());
                }
            } else {
                if (ZUVOShareMapSet(szOldName, pNew, nullptr) != 0) {
                    Log(LOG_ERR, "%s:%d Failed to set share right map: old name: %s, new name: %s, errno=0x%04X",
                        __FILE_NAME__, __LINE__, szOldName, pNew->szName, ZUVLCErrGet());
                }
                if (ZUVOAfpTimeMachineSet(szOldName, pNew->szName) != 0) {
                    Log(LOG_ERR, "%s:%d Failed to rename time machine share: old: %s, new name: %s, errno=0x%04X",
                        __FILE_NAME__, __LINE__, szOldName, pNew->szName, ZUVLCErrGet());
                }
            }
        }
    }
    int code;
    const char *file;
    int line;
    SaveError(&code, &file, &line);
    if (pDb != nullptr) {
        ZUVOShareDBClose(pDb);
    }
    if (ZUVLCFileUnlock(kSmbLock) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_UNLOCK);
        return -1;
    }
    ZUVLCErrSetEx(code, file, line);
    return rc;
}

void AclDefaultPerm(const char *szPath)
{
    ZUVLCProcExec(kAclTool, "-set-share-default-perm", szPath, nullptr, nullptr);
}

// After a success, the follow-ups outside the lock, each only logged.
void UnlockedFollowUps(const ZUVOSHARE *pOld, const ZUVOSHARE *pNew)
{
    const bool bIndexed = (pNew->flags & ZUVO_SHARE_FILEINDEX) != 0 && StatusOf(pNew->flags) != ZUVO_SHARE_ENC_LOCKED;
    if (pOld == nullptr) {
        if (bIndexed) {
            ZUVOShareFindexSet(1, pNew->szName);
        }
        if ((pNew->flags & ZUVO_SHARE_EDIT_ACL) != 0) {
            AclDefaultPerm(pNew->szPath);
        }
        return;
    }
    if (ZUVOBackupS2SWatchedShareUpdate(pOld, pNew) != 0) {
        Log(LOG_ERR, "%s:%d Failed to update S2S watched share. remove share:[%s], add share:[%s]", __FILE_NAME__,
            __LINE__, pOld->szName, pNew->szName);
    }
    if (bIndexed) {
        if ((pOld->flags & ZUVO_SHARE_FILEINDEX) != 0) {
            ZUVOIndexFindexNotify(pNew->szName, 0);
        } else {
            ZUVOShareFindexSet(1, pNew->szName);
        }
    }
    if ((pNew->flags & ZUVO_SHARE_EDIT_ACL) != 0 && (pOld->flags & ZUVO_SHARE_EDIT_ACL) == 0) {
        AclDefaultPerm(pNew->szPath);
    }
    if ((pNew->flags & ZUVO_SHARE_MEDIAINDEX) != 0 && !Same(pOld->szPath, pNew->szPath)) {
        char szOldVol[64] = {};
        char szNewVol[64] = {};
        if (ZUVOShareNamePathGet(pOld->szPath, szOldVol, sizeof szOldVol) != 0 ||
            ZUVOShareNamePathGet(pNew->szPath, szNewVol, sizeof szNewVol) != 0) {
            Log(LOG_ERR, "%s:%d Illegal path old:[%s], new:[%s]", __FILE_NAME__, __LINE__, pOld->szPath, pNew->szPath);
        } else if (std::strcmp(szOldVol, szNewVol) != 0) {
            ZUVOIndexAdd(pNew->szPath, nullptr, 3);
        }
    }
}

int ShareSetRun(const char *szOldName, ZUVOSHARE **ppNew, const ZUVO_COPY_OPT *pCopyOpt, const FlagGuard *pGuard)
{
    ZUVOSHARE *pOld = nullptr;
    bool bIndexOff = false;
    bool bIndexNotified = false;
    if (Prepare(szOldName, *ppNew, &pOld, &bIndexOff, &bIndexNotified) != 0) {
        ZUVOShareFree(pOld);
        return -1;
    }
    int rc = -1;
    zuvo::core::UniqueMalloc<ZUVO_SHARE_PLUGIN_CTX> ctx(
        static_cast<ZUVO_SHARE_PLUGIN_CTX *>(std::calloc(1, sizeof(ZUVO_SHARE_PLUGIN_CTX))));
    if (!ctx) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
    } else {
        ctx->pOldShare = pOld;
        ctx->pNewShare = *ppNew;
        if (ZUVOPluginInit("share", "share_set", &ctx->plugin) != 0) {
            Log(LOG_ERR, "%s:%d Fail to do plugin init[0x%04X %s:%d]", __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
            std::memset(&ctx->plugin, 0, sizeof ctx->plugin);
        } else {
            if (ShareSetPluginArgsSet(ZUVO_PLUGIN_PHASE_PRE, ctx.get()) != 0) {
                Log(LOG_ERR, "%s:%d Fail to execute share plugin (PRE)", __FILE_NAME__, __LINE__);
            }
            rc = LockedWork(szOldName, ppNew, pCopyOpt, pGuard);
            ctx->pNewShare = *ppNew;
            if (rc == 0) {
                int code;
                const char *file;
                int line;
                SaveError(&code, &file, &line);
                UnlockedFollowUps(pOld, *ppNew);
                ZUVLCErrSetEx(code, file, line);
            }
        }
    }
    int code;
    const char *file;
    int line;
    SaveError(&code, &file, &line);
    if (ctx) {
        ctx->result = rc;
        if (ShareSetPluginArgsSet(ZUVO_PLUGIN_PHASE_POST, ctx.get()) != 0) {
            Log(LOG_ERR, "%s:%d Fail to execute share plugin (POST)", __FILE_NAME__, __LINE__);
        }
        if (ctx->plugin.initialised == 1 && ZUVOPluginExit(&ctx->plugin) != 0) {
            Log(LOG_ERR, "%s:%d Fail to do plugin exit[0x%04X %s:%d]", __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        }
    }
    if (rc != 0) {
        // With the old record: a change that failed because another process holds the share database could
        // not look the share up now.
        if (bIndexOff) {
            zuvo::shares::index::ShareFindexSetRecord(1, szOldName, pOld);
        } else if (bIndexNotified) {
            ZUVOIndexFindexNotify(szOldName, 0);
        }
    }
    ZUVOShareFree(pOld);
    ZUVLCErrSetEx(code, file, line);
    return rc;
}

} // namespace

namespace zuvo::shares::set {

int ShareSetFlags(const ZUVOSHARE *pRead, uint32_t mask, uint32_t bits)
{
    if (pRead == nullptr || pRead->szName == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // The store works on its own copy, which the locked part replaces by the record stored now.
    ZUVOSHARE *pCopy = ZUVOShareAlloc(pRead);
    if (pCopy == nullptr) {
        return -1;
    }
    pCopy->flags = (pCopy->flags & ~mask) | (bits & mask);
    const std::string name(pRead->szName);
    const FlagGuard guard{pRead, mask, bits};
    const int rc = ShareSetRun(name.c_str(), &pCopy, nullptr, &guard);
    ZUVOShareFree(pCopy);
    return rc;
}

} // namespace zuvo::shares::set

int ZUVOShareSet(const char *szOldName, ZUVOSHARE *pShare, const ZUVO_COPY_OPT *pCopyOpt)
{
    ZUVOSHARE *pNew = pShare;
    return ShareSetRun(szOldName, &pNew, pCopyOpt, nullptr);
}
