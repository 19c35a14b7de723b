// Moves a share's folder to another volume in steps, so that the share never points at half-copied data: the
// tree is copied into "@tmp" of the target volume, and only once the share database holds the new path is the
// copy put in place and the old folder removed. Returns 0; -1 (the error record tells which step failed).
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "shares/copy/copy_internal.h"
#include "shares/move/move_internal.h"
#include "zuvocore/info.h"
#include "zuvoshares/ea.h"
#include "zuvoshares/share_move.h"
#include "zuvostorage/mount_vol.h"

namespace {

using namespace zuvo::shares::copy;
using zuvo::platform::Log;

constexpr size_t kMaxPath = 4095;

// The volume part of a path: up to the second '/' ("/volume2" of "/volume2/docs"), or the third on models
// whose shares live on USB volumes ("/volumeUSB1/usbshare1-1").
int ShareMoveVolumePathGet(const char *szPath, std::string &volume)
{
    int cut = ZUVLCConfSupportCheck("support_usb_volume") == 1 ? 3 : 2;
    const char *p = szPath;
    for (int seen = 0; *p != '\0'; ++p) {
        if (*p == '/' && ++seen == cut) {
            break;
        }
    }
    if (*p == '\0' || p == szPath) {
        Log(LOG_ERR, "%s:%d Bad parameters: %s", __FILE_NAME__, __LINE__, szPath);
        return -1;
    }
    volume.assign(szPath, static_cast<size_t>(p - szPath));
    return 0;
}

// The part after the last '/'.
int ShareMoveFolderNameGet(const char *szPath, std::string &name)
{
    const char *slash = std::strrchr(szPath, '/');
    if (slash == nullptr || slash[1] == '\0') {
        Log(LOG_ERR, "%s:%d Bad parameters: %s", __FILE_NAME__, __LINE__, szPath);
        return -1;
    }
    name = slash + 1;
    return 0;
}

// "<volume part>/@tmp" and "<volume part>/@tmp/<last component>" of the target: a function of the target
// alone, so that a later call (or a rerun after a crash) finds the same staged copy.
bool StagingOf(const char *szDst, std::string &staging, std::string &stagedCopy)
{
    std::string volume;
    std::string name;
    if (ShareMoveVolumePathGet(szDst, volume) != 0 || ShareMoveFolderNameGet(szDst, name) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return false;
    }
    staging = volume + "/@tmp";
    stagedCopy = staging + "/" + name;
    return true;
}

// Every step writes, replaces or removes at its target: it must be a share folder's path, never a volume
// root or a path that leads out of one.
bool TargetOk(const char *szDst)
{
    if (!zuvo::shares::move::PathIsBelowVolumeRoot(szDst)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        Log(LOG_ERR, "%s:%d Bad parameters: %s", __FILE_NAME__, __LINE__, szDst);
        return false;
    }
    return true;
}

bool ArgsOk(const char *szSrc, const char *szDst)
{
    if (szSrc == nullptr || szDst == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        Log(LOG_ERR, "%s:%d Parameters error.", __FILE_NAME__, __LINE__);
        return false;
    }
    if (std::strncmp(szSrc, "/volume", 7) != 0 || std::strncmp(szDst, "/volume", 7) != 0 ||
        std::strlen(szSrc) > kMaxPath || std::strlen(szDst) > kMaxPath) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return false;
    }
    if (zuvo::shares::move::PathsNest(szSrc, szDst)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        Log(LOG_ERR, "%s:%d Bad parameters: %s inside or above %s", __FILE_NAME__, __LINE__, szDst, szSrc);
        return false;
    }
    return TargetOk(szDst);
}

// The target volume must be known and writable.
bool TargetVolumeOk(const char *szDst)
{
    std::string volume;
    if (ShareMoveVolumePathGet(szDst, volume) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return false;
    }
    ZUVOVOLINFOLIST info = {};
    if (ZUVOMountVolInfoGet(volume.c_str(), &info) != 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_SHARE_MOVE_VOLINFO);
        Log(LOG_ERR, "%s:%d Failed to get volume info = %s, zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__,
            volume.c_str(), ZUVLCErrGet());
        return false;
    }
    if (info.writable == 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ_ONLY_FS);
        Log(LOG_ERR, "%s:%d %s is crashed", __FILE_NAME__, __LINE__, volume.c_str());
        return false;
    }
    return true;
}

// The caller's options (or the move's own), with the two fields every move sets.
ZUVO_COPY_OPT StepOptions(const ZUVO_COPY_OPT *pOpt)
{
    ZUVO_COPY_OPT opt = MoveOptions(pOpt);
    opt.move = 0;
    opt.copyAcl = 1;
    return opt;
}

// A whole copy, or the copy's failure with the staged entries it made removed again by the caller.
bool CopyAll(const char *szSrc, const char *szDst, const ZUVO_COPY_OPT *pOpt)
{
    ZUVO_COPY_OPT opt = StepOptions(pOpt);
    if (CopyTreeWhole(szSrc, szDst, &opt) == 0) {
        return true;
    }
    // A cancel keeps its own code; every other failure is the copy's.
    if (ZUVLCErrGet() != ZUVO_ERR_COPY_CANCELLED) {
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_COPY);
    }
    Log(LOG_ERR, "%s:%d Failed to copy share to other volume:%s, szDestPath:%s, zuvoerr=[0x%04X]", __FILE_NAME__,
        __LINE__, szSrc, szDst, ZUVLCErrGet());
    return false;
}

// Keeps the error code of a failed copy across the clean-up after it.
void RemoveKeepingCode(const char *szPath)
{
    int code = ZUVLCErrGet();
    if (RemoveShareDir(szPath) != 0) {
        Log(LOG_ERR, "%s:%d Failed to remove the dir which path=%s and type = [0]", __FILE_NAME__, __LINE__, szPath);
    }
    ZUVLCErrSetEx(code, __FILE_NAME__, __LINE__);
}

int ShareMoveCopyToTmp(const char *szSrc, const char *szDst, const ZUVO_COPY_OPT *pOpt)
{
    std::string staging;
    std::string stagedCopy;
    if (!StagingOf(szDst, staging, stagedCopy) || !TargetVolumeOk(szDst)) {
        return -1;
    }
    if (ZUVOShareSetDestFolder(staging.c_str(), 1, 0777) != 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_STAGING);
        Log(LOG_ERR, "%s:%d Failed to mkdir = %s, zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__, staging.c_str(),
            ZUVLCErrGet());
        return -1;
    }
    if (RemoveShareDir(stagedCopy.c_str()) != 0) {
        Log(LOG_ERR, "%s:%d Failed to clean share at path : %s, zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__,
            stagedCopy.c_str(), ZUVLCErrGet());
        return -1;
    }
    if (!CopyAll(szSrc, stagedCopy.c_str(), pOpt)) {
        RemoveKeepingCode(stagedCopy.c_str());
        return -1;
    }
    return 0;
}

bool IsDatabaseFolder(const char *szDst)
{
    const char *slash = std::strrchr(szDst, '/');
    return slash != nullptr && std::strcmp(slash + 1, "mysql") == 0 && std::strstr(szDst, "@database") != nullptr;
}

// The staged copy takes the target's place. A target that is the source itself is set aside below "@tmp"
// and goes only once the copy stands there; a failure puts it back. The staged copy is kept after a failure:
// whether it is the only clear copy only the caller knows.
int ShareMoveToVolume(const char *szSrc, const char *szDst)
{
    std::string staging;
    std::string stagedCopy;
    if (!StagingOf(szDst, staging, stagedCopy)) {
        return -1;
    }
    // Without a staged copy there is nothing to put in place, and the target (maybe the source) must stay.
    struct stat st;
    if (::lstat(stagedCopy.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        int err = ::lstat(stagedCopy.c_str(), &st) != 0 ? errno : ENOTDIR;
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_PLACE);
        Log(LOG_ERR, "%s:%d Failed to change share to other volume:%s, szDestPath:%s, errno=%d/%s", __FILE_NAME__,
            __LINE__, stagedCopy.c_str(), szDst, err, std::strerror(err));
        return -1;
    }
    SetAside aside;
    if (ClearMoveTarget(szSrc, szDst, staging, aside) != 0) {
        Log(LOG_ERR, "%s:%d Failed to clean share at path : %s, zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__, szDst,
            ZUVLCErrGet());
        return -1;
    }
    auto failKeepingCopy = [&]() {
        SetAsideRestore(aside, szDst);
        Log(LOG_ERR, "%s:%d The copy of %s is kept in %s", __FILE_NAME__, __LINE__, szSrc, stagedCopy.c_str());
        return -1;
    };
    bool database = IsDatabaseFolder(szDst);
    if (database) {
        std::string parent = Dirname(szDst);
        if (::lstat(parent.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            ::unlink(parent.c_str());
        }
        if (::lstat(parent.c_str(), &st) != 0 && ::mkdir(parent.c_str(), 0700) != 0) {
            int err = errno;
            ZUVLC_ERR_SET(err == ENOSPC ? ZUVLC_ERR_NO_SPACE : static_cast<int>(ZUVO_ERR_COPY_STAGING));
            errno = err;
            Log(LOG_ERR, "%s:%d Failed to mkdir : %s , reason=%m", __FILE_NAME__, __LINE__, parent.c_str());
            ZUVLC_ERR_SET(ZUVO_ERR_COPY_CLEAN);
            Log(LOG_ERR, "%s:%d Failed to clean share at path : %s, zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__,
                szDst, ZUVLCErrGet());
            return failKeepingCopy();
        }
    }
    if (::rename(stagedCopy.c_str(), szDst) != 0) {
        int err = errno;
        errno = err;
        Log(LOG_ERR, "%s:%d Failed to change share to other volume:%s, szDestPath:%s, errno=%d/%m", __FILE_NAME__,
            __LINE__, stagedCopy.c_str(), szDst, err);
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_PLACE);
        return failKeepingCopy();
    }
    SetAsideDrop(aside);
    if (ZUVOEARename(stagedCopy.c_str(), szDst, -1, nullptr) != 0) {
        return -1;
    }
    if (database) {
        ::chmod(szDst, 0700);
    } else {
        ::chmod(szDst, 0777);
        CopyAcl(szSrc, szDst);
    }
    Log(LOG_DEBUG, "%s:%d [%s][%s]", __FILE_NAME__, __LINE__, szSrc, szDst);
    // Left, the old folder would stand as a second copy that no record names.
    if (std::strcmp(szSrc, szDst) != 0 && RemoveShareDir(szSrc) != 0) {
        Log(LOG_ERR, "%s:%d Failed to remove the dir which path=%s and type=[0]", __FILE_NAME__, __LINE__, szSrc);
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    return 0;
}

int ShareMoveRemoveTmp(const char *szDst)
{
    std::string staging;
    std::string stagedCopy;
    if (!StagingOf(szDst, staging, stagedCopy)) {
        return -1;
    }
    if (SHAREIRemoveDir(stagedCopy.c_str(), 0) == -1) {
        Log(LOG_ERR, "%s:%d Failed to remove the dir which path =%s and type = [0]", __FILE_NAME__, __LINE__,
            stagedCopy.c_str());
        return -1;
    }
    return 0;
}

int ShareMoveCopyDirect(const char *szSrc, const char *szDst, const ZUVO_COPY_OPT *pOpt)
{
    if (!TargetVolumeOk(szDst)) {
        return -1;
    }
    // What stood at the target before the copy decides whether a failed copy may be taken away again.
    const Found before = FolderEmptiness(szDst);
    struct stat old;
    bool hadFolder = before == Found::EmptyFolder && ::lstat(szDst, &old) == 0;
    if (!CopyAll(szSrc, szDst, pOpt)) {
        if (!HoldsNothing(before)) {
            Log(LOG_ERR, "%s:%d %s held data before the copy and is left as it is", __FILE_NAME__, __LINE__, szDst);
            return -1;
        }
        RemoveKeepingCode(szDst);
        if (hadFolder) {
            int code = ZUVLCErrGet();
            if (::mkdir(szDst, old.st_mode & 07777) == 0) {
                ::chmod(szDst, old.st_mode & 07777);
            }
            ZUVLCErrSetEx(code, __FILE_NAME__, __LINE__);
        }
        return -1;
    }
    // The source is an encryption's clear backup: left standing, it would keep the clear text beside the share
    // that was encrypted. It goes where it stands when it cannot be parked, and the step fails while it stays.
    char parked[kMaxPath + 1];
    const char *szLeft = szSrc;
    if (ZUVOShareMove2Tmp(szSrc, parked, sizeof(parked)) != 0) {
        Log(LOG_ERR, "%s:%d Move %s to @tmp failed. zuvoerr=0x%04x", __FILE_NAME__, __LINE__, szSrc, ZUVLCErrGet());
    } else {
        szLeft = parked;
    }
    if (RemoveShareDir(szLeft) != 0) {
        Log(LOG_ERR, "%s:%d Failed to remove the dir which path=%s and type = [0]", __FILE_NAME__, __LINE__, szLeft);
        return -1;
    }
    return 0;
}

} // namespace

std::string zuvo::shares::move::StagedCopyOf(const char *szDst)
{
    std::string staging;
    std::string stagedCopy;
    return StagingOf(szDst, staging, stagedCopy) ? stagedCopy : std::string();
}

int ZUVOShareMove(const char *szSrc, const char *szDst, int step, const ZUVO_COPY_OPT *pOpt)
{
    switch (step) {
    case ZUVO_SHARE_MOVE_TO_TMP:
        return ArgsOk(szSrc, szDst) ? ShareMoveCopyToTmp(szSrc, szDst, pOpt) : -1;
    case ZUVO_SHARE_MOVE_FROM_TMP:
        return ArgsOk(szSrc, szDst) ? ShareMoveToVolume(szSrc, szDst) : -1;
    case ZUVO_SHARE_MOVE_ALL:
        if (!ArgsOk(szSrc, szDst)) {
            return -1;
        }
        if (ShareMoveCopyToTmp(szSrc, szDst, pOpt) != 0) {
            Log(LOG_ERR, "%s:%d Failed to Copy share's data to @tmp: oldpath = %s , newpath = %s, errno=0x%X\n",
                __FILE_NAME__, __LINE__, szSrc, szDst, static_cast<unsigned>(ZUVLCErrGet()));
            return -1;
        }
        // The source is whole again after a failed placing: the staged copy goes.
        if (ShareMoveToVolume(szSrc, szDst) != 0) {
            int code = ZUVLCErrGet();
            Log(LOG_ERR, "%s:%d Failed to move share's data from @tmp: oldpath = %s , newpath = %s, errno=0x%X\n",
                __FILE_NAME__, __LINE__, szSrc, szDst, static_cast<unsigned>(code));
            ShareMoveRemoveTmp(szDst);
            ZUVLCErrSetEx(code, __FILE_NAME__, __LINE__);
            return -1;
        }
        return 0;
    case ZUVO_SHARE_MOVE_REMOVE_TMP:
        if (szDst == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            Log(LOG_ERR, "%s:%d Parameters error.", __FILE_NAME__, __LINE__);
            return -1;
        }
        return TargetOk(szDst) ? ShareMoveRemoveTmp(szDst) : -1;
    case ZUVO_SHARE_MOVE_COPY_DIRECT:
        return ArgsOk(szSrc, szDst) ? ShareMoveCopyDirect(szSrc, szDst, pOpt) : -1;
    default:
        return -1;
    }
}
