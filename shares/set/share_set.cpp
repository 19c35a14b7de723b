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
#include <unistd.h>

#include "core/internal.h"
#include "core/lock/run_dir.h"
#include "platform/mount.h"
#include "platform/platform.h"
#include "platform/share_perm.h"
#include "shares/copy/copy_internal.h"
#include "shares/index/index_internal.h"
#include "shares/move/move_internal.h"
#include "shares/set/share_change_internal.h"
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
using namespace zuvo::shares::set;

constexpr char kAclTool[] = "/usr/zuvo/bin/zuvoacltool";
constexpr unsigned kSmbLockExclusive = 0x46;
constexpr unsigned kSmbLock = 0x40;
constexpr int kErrVolumeNotMounted = 0x8300;

// A flag-only store: the bits to change and the share as its caller read it.
struct FlagGuard {
    const ZUVOSHARE *pRead;
    uint32_t mask;
    uint32_t bits;
    bool bAnyVolume; // a status store, which touches no folder, is not refused for the state of a volume
};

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

// True for "@tmp" of a volume or a path inside it.
bool InsideTmp(const char *szPath)
{
    char szVol[64] = {};
    if (szPath == nullptr || ZUVOShareNamePathGet(szPath, szVol, sizeof szVol) != 0) {
        return false;
    }
    const std::string tmp = std::string(szVol) + "/@tmp";
    return std::strncmp(szPath, tmp.c_str(), tmp.size()) == 0 &&
           (szPath[tmp.size()] == '\0' || szPath[tmp.size()] == '/');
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
    // A folder moved inside itself, or over a folder holding it, would be removed with the copy placed there;
    // "@tmp" holds the private copies of the changes and is emptied by a copy to an external volume.
    if ((bCreate || !Same(pNew->szPath, pOld->szPath)) &&
        (InsideTmp(pNew->szPath) ||
        (!PathAcceptable(pNew->szPath, bCreate) ||
         (!bCreate && zuvo::shares::move::PathsNest(pNew->szPath, pOld->szPath))))) {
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
            if (EncAction(ZUVO_SHARE_ENC_PATH_GET, nullptr, pShare, 0, static_cast<int16_t>(pShare->lenEncKey), &enc) !=
                0) {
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

// The checks of a share set that end the call before the plug-ins run: the arguments, the name, the old
// record, the volumes and the file index.
int Prepare(const char *szOldName, ZUVOSHARE *pNew, ZUVOSHARE **ppOld, bool *pIndexOff, bool *pIndexNotified,
            bool bAnyVolume)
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
    if (szOldName != nullptr && !bAnyVolume &&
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

// smb.conf could not follow the cache: the record that names the share's data now is logged, so that it can be
// found when a rebuild from smb.conf has taken it away.
void SmbConfBehind(ZUVOSHAREDB *pDb, const char *szOldName, const char *szName)
{
    ZUVOSHARE *pNow = nullptr;
    if (ZUVOShareDBGet(pDb, szName, &pNow) != 0 && szOldName != nullptr) {
        ZUVOShareFree(pNow);
        pNow = nullptr;
        ZUVOShareDBGet(pDb, szOldName, &pNow);
    }
    // An encrypted share's data is in its lower folder: the view at its path goes at a restart.
    ZUVOSHAREENC enc;
    if (pNow != nullptr && IsEncrypted(pNow->flags) &&
        EncAction(ZUVO_SHARE_ENC_PATH_GET, nullptr, pNow, 0, 0, &enc) == 0) {
        Log(LOG_ERR, "%s:%d smb.conf was not written: share %s has its data encrypted at %s", __FILE_NAME__, __LINE__,
            Str(szName), enc.szEncPath);
    } else {
        Log(LOG_ERR, "%s:%d smb.conf was not written: share %s has its data at %s", __FILE_NAME__, __LINE__,
            Str(szName), pNow != nullptr ? Str(pNow->szPath) : "?");
    }
    ZUVOShareFree(pNow);
}

// Stands while a share change may have written the cache ahead of smb.conf: a change killed before its dump
// leaves it, and the next change makes smb.conf follow the cache first, since the cache names what the killed
// change had done and the cache goes at a restart.
const std::string &SmbConfBehindMark()
{
    static const std::string mark = std::string(ZUVO_SHAREDB_PATH) + ".undumped";
    return mark;
}

// The mark lies in world-writable /tmp: only root's own file of one name counts, and it is made without
// opening whatever another user planted there (a FIFO would hang the change).
bool SmbConfMarkedBehind()
{
    return zuvo::core::RunFileCheck(SmbConfBehindMark().c_str()) == 1;
}

void SmbConfMarkBehind()
{
    if (zuvo::core::RunFileEnsure(SmbConfBehindMark().c_str(), 0600) < 0) {
        Log(LOG_ERR, "%s:%d Failed to create %s, errno=%m", __FILE_NAME__, __LINE__, SmbConfBehindMark().c_str());
    }
}

// The share cache reaches its file only when it is closed, smb.conf at each dump: after a change that was
// killed, smb.conf written after the cache holds the later record (a share blocked before its data moved, or
// the place of a copy made whole), and the cache follows it. Otherwise the cache is the later one: a change
// whose dump failed closed it.
bool SmbConfNewerThanCache()
{
    struct stat conf;
    struct stat cache;
    if (::stat(ZUVO_SMB_CONF_PATH, &conf) != 0 || ::stat(ZUVO_SHAREDB_PATH, &cache) != 0) {
        return false;
    }
    return conf.st_mtim.tv_sec != cache.st_mtim.tv_sec ? conf.st_mtim.tv_sec > cache.st_mtim.tv_sec
                                                       : conf.st_mtim.tv_nsec > cache.st_mtim.tv_nsec;
}

void SmbConfCaughtUp()
{
    if (::unlink(SmbConfBehindMark().c_str()) != 0 && errno != ENOENT) {
        Log(LOG_ERR, "%s:%d Failed to remove %s, errno=%m", __FILE_NAME__, __LINE__, SmbConfBehindMark().c_str());
    }
}

// A change cut short between the cache and smb.conf left the mark: the two are made to agree before this change
// reads either. True while they still disagree.
bool UndumpedMarkRecovery(ZUVOSHAREDB **ppDb)
{
    if (!SmbConfMarkedBehind()) {
        return false;
    }
    KeptError kept;
    if (SmbConfNewerThanCache()) {
        Log(LOG_WARNING, "%s:%d A share change did not end: the share cache follows smb.conf", __FILE_NAME__, __LINE__);
        return ZUVOShareDBRebuild() != 0 || ZUVOShareDBCheckAndRebuild(ppDb) < 0;
    }
    Log(LOG_WARNING, "%s:%d A share change did not end: smb.conf follows the share cache", __FILE_NAME__, __LINE__);
    return ZUVOShareDBDump(*ppDb) != 0;
}

// A flag change is made on the record as stored now, and only while it still is the share that was read: its
// name and path unchanged. *ppNew becomes that record. 0; -1.
int FlagsOnStoredRecord(ZUVOSHAREDB *pDb, const char *szOldName, const FlagGuard *pGuard, ZUVOSHARE **ppNew)
{
    ZUVOSHARE *pStored = nullptr;
    if (ZUVOShareDBGet(pDb, szOldName, &pStored) != 0 || !Same(pStored->szName, pGuard->pRead->szName) ||
        !Same(pStored->szPath, pGuard->pRead->szPath)) {
        Log(LOG_ERR, "%s:%d Share %s changed meanwhile, not stored", __FILE_NAME__, __LINE__, szOldName);
        ZUVLC_ERR_SET(ZUVO_ERR_SHARE_NOT_FOUND);
        ZUVOShareFree(pStored);
        return -1;
    }
    pStored->flags = (pStored->flags & ~pGuard->mask) | (pGuard->bits & pGuard->mask);
    ZUVOShareFree(*ppNew);
    *ppNew = pStored;
    return 0;
}

// Share names are one regardless of case: the new name must be free unless it is the old one, and the old one
// must be stored. 0; -1.
int NameChecks(ZUVOSHAREDB *pDb, const char *szOldName, const ZUVOSHARE *pNew)
{
    char szUpper[492];
    const int cchUpper = ZUVLCUnicodeUTF8StrUpper(pNew->szName, szUpper, sizeof szUpper);
    if (cchUpper < 0) {
        return -1;
    }
    if (cchUpper == 0 || cchUpper >= static_cast<int>(sizeof szUpper)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (szOldName != nullptr && ZUVLCUnicodeUTF8StrCaseCmp(szOldName, pNew->szName) == 0) {
        if (ZUVOShareDBCheckExists(pDb, szUpper, cchUpper, nullptr, 0) != 1) {
            ZUVLC_ERR_SET(ZUVO_ERR_SHARE_NOT_FOUND);
            return -1;
        }
        return 0;
    }
    if (ZUVOShareDBCheckExists(pDb, szUpper, cchUpper, nullptr, 0) == 1) {
        ZUVLC_ERR_SET(ZUVO_ERR_SHARE_EXISTS);
        return -1;
    }
    if (szOldName != nullptr) {
        char szOldUpper[492];
        const int cchOld = ZUVLCUnicodeUTF8StrUpper(szOldName, szOldUpper, sizeof szOldUpper);
        if (cchOld <= 0 || cchOld >= static_cast<int>(sizeof szOldUpper) ||
            ZUVOShareDBCheckExists(pDb, szOldUpper, cchOld, nullptr, 0) != 1) {
            ZUVLC_ERR_SET(cchOld < 0 ? int{ZUVLC_ERR_UNICODE} : int{ZUVO_ERR_SHARE_NOT_FOUND});
            return -1;
        }
    }
    return 0;
}

// A new share is created; an existing one takes the road its change needs. *pDbChanged tells whether the cache
// received a record. 0; -1.
int Dispatch(ZUVOSHAREDB *pDb, const char *szOldName, ZUVOSHARE *pNew, const ZUVO_COPY_OPT *pCopyOpt,
             const FlagGuard *pGuard, bool *pDbChanged)
{
    pNew->flags |= ZUVOShareDefaultFlagGet(pNew->szName);
    if (szOldName == nullptr) {
        const int rc = ShareCreate(pDb, pNew);
        *pDbChanged = rc == 0;
        return rc;
    }
    return ShareModify(pDb, szOldName, pNew, pCopyOpt, pDbChanged, pGuard != nullptr && pGuard->bAnyVolume);
}

// smb.conf follows every change the cache received, also that of a failed change, so that the next open does not
// find a cache that disagrees with it; the mark goes once the two agree. rc, or -1 while smb.conf stays behind.
int FinalDump(ZUVOSHAREDB *pDb, const char *szOldName, const char *szNewName, int rc, bool bDbChanged, bool bBehind)
{
    if (bDbChanged) {
        KeptError kept;
        // Steps behind the change may not be undone (a folder removed, the key files gone): smb.conf, which
        // the cache is rebuilt from after a restart, must name where the data is now, so a failed write is
        // tried again.
        if (ZUVOShareDBDump(pDb) != 0 && ZUVOShareDBDump(pDb) != 0) {
            kept.Drop();
            SmbConfBehind(pDb, szOldName, szNewName);
            return -1;
        }
        bBehind = false;
        if (rc == 0) {
            kept.Drop();
        }
    }
    if (!bBehind) {
        SmbConfCaughtUp();
    }
    return rc;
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
        const bool bBehind = UndumpedMarkRecovery(&pDb);
        SmbConfMarkBehind();
        // A change that was cut short is taken up before anything else: this share's own, or the refusal of a
        // name or path that another share's change still uses.
        std::string oldName = Str(szOldName);
        rc = JournalFirst(pDb, &oldName, *ppNew, &bDbChanged) != 0 ? -1 : 0;
        if (szOldName != nullptr) {
            szOldName = oldName.c_str();
        }
        if (rc == 0 && pGuard != nullptr) {
            rc = FlagsOnStoredRecord(pDb, szOldName, pGuard, ppNew);
        }
        ZUVOSHARE *pNew = *ppNew;
        if (rc == 0) {
            rc = NameChecks(pDb, szOldName, pNew);
        }
        if (rc == 0) {
            rc = Dispatch(pDb, szOldName, pNew, pCopyOpt, pGuard, &bDbChanged);
        }
        rc = FinalDump(pDb, szOldName, pNew->szName, rc, bDbChanged, bBehind);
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
    KeptError kept;
    if (pDb != nullptr) {
        ZUVOShareDBClose(pDb);
    }
    if (ZUVLCFileUnlock(kSmbLock) != 0) {
        kept.Drop();
        ZUVLC_ERR_SET(ZUVLC_ERR_UNLOCK);
        return -1;
    }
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
    if (Prepare(szOldName, *ppNew, &pOld, &bIndexOff, &bIndexNotified, pGuard != nullptr && pGuard->bAnyVolume) != 0) {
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
                KeptError kept;
                UnlockedFollowUps(pOld, *ppNew);
            }
        }
    }
    KeptError kept;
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
    return rc;
}

int FlagStore(const ZUVOSHARE *pRead, uint32_t mask, uint32_t bits, bool bAnyVolume)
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
    const FlagGuard guard{pRead, mask, bits, bAnyVolume};
    const int rc = ShareSetRun(name.c_str(), &pCopy, nullptr, &guard);
    ZUVOShareFree(pCopy);
    return rc;
}

} // namespace

namespace zuvo::shares::set {

int ShareSetFlags(const ZUVOSHARE *pRead, uint32_t mask, uint32_t bits)
{
    return FlagStore(pRead, mask, bits, false);
}

int ShareSetStatus(const ZUVOSHARE *pRead, uint32_t status)
{
    return FlagStore(pRead, ZUVO_SHARE_ENC_MASK, status, true);
}

} // namespace zuvo::shares::set

int ZUVOShareSet(const char *szOldName, ZUVOSHARE *pShare, const ZUVO_COPY_OPT *pCopyOpt)
{
    ZUVOSHARE *pNew = pShare;
    return ShareSetRun(szOldName, &pNew, pCopyOpt, nullptr);
}
