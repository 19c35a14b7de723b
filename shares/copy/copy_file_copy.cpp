#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "shares/copy/copy_internal.h"
#include "zuvoshares/ea.h"
#include "zuvostorage/fs.h"

namespace {

using namespace zuvo::shares::copy;
using zuvo::platform::Log;

constexpr int64_t kFatMaxSize = 4294967296LL;
constexpr int64_t kSpaceCheckSize = 134217728LL;

// Owner of a new copy: the source's with keepOwner 1, else, for a root process, the options' owner.
void SetOwner(int fd, const ZUVO_COPY_OPT &opt, const ZUVOSTAT &src)
{
    uid_t uid;
    gid_t gid;
    if (opt.keepOwner == 1) {
        uid = src.st_uid;
        gid = src.st_gid;
    } else if (::geteuid() == 0) {
        uid = OwnerUid(opt);
        gid = OwnerGid(opt);
    } else {
        return;
    }
    if (::fchown(fd, uid, gid) != 0) {
        int err = errno;
        Log(LOG_ERR, "%s:%d failed to fchown destination to uid=%u, gid=%u, errno=%d/%m", __FILE_NAME__, __LINE__,
            static_cast<unsigned>(uid), static_cast<unsigned>(gid), err);
    }
}

// The move by rename: 1 when the copy below must do the work (another file system), else the result.
int MoveByRename(const char *src, const char *dst, const ZUVO_COPY_OPT &opt, int fsSrc, int fsDst, int blFileIndex)
{
    struct stat st;
    if (::lstat(dst, &st) == 0) {
        if (opt.overwrite == -1) {
            return COPY_FAIL(opt, src, ZUVO_ERR_COPY_EXISTS);
        }
        if (opt.overwrite == 0) {
            return 0;
        }
    }
    if (::rename(src, dst) != 0) {
        int err = errno;
        switch (err) {
        case EXDEV:
            return 1;
        case EISDIR:
            return COPY_FAIL(opt, src, ZUVO_ERR_COPY_IS_DIR);
        case EACCES:
        case EROFS:
        case EPERM:
            return COPY_FAIL(opt, src, ZUVLC_ERR_DB_PERMISSION);
        case ENOENT:
            return COPY_FAIL(opt, src, ZUVLC_ERR_NO_SUCH_FILE);
        case ENAMETOOLONG:
            return COPY_FAIL(opt, src, ZUVO_ERR_COPY_NAME_TOO_LONG);
        default:
            Log(LOG_ERR, "%s:%d rename [%s] to [%s] fail (%d)%m", __FILE_NAME__, __LINE__, src, dst, err);
            return COPY_FAIL(opt, src, ZUVLC_ERR_UNICODE);
        }
    }
    ZUVOSTAT moved = {};
    if (ZUVLCFileLStat(dst, ZUVOST_FLAG_STAT, &moved) != 0) {
        int err = errno;
        Log(LOG_ERR, "%s:%d failed to get size of [%s], reason=[(%d)%m]", __FILE_NAME__, __LINE__, dst, err);
        return COPY_FAIL(opt, src, 0);
    }
    if (fsSrc != kFsFat && opt.keepOwner == 0 && ::geteuid() == 0 && ::lchown(dst, OwnerUid(opt), OwnerGid(opt)) != 0) {
        int err = errno;
        Log(LOG_ERR, "%s:%d failed to chown destination to uid=%u, gid=%u, errno=%d/%m", __FILE_NAME__, __LINE__,
            OwnerUid(opt), OwnerGid(opt), err);
    }
    if (opt.progress != nullptr) {
        opt.progress(moved.st_size, 0);
    }
    ZUVOEACopy(src, dst, 1, opt.eaFlag, fsSrc, fsDst, blFileIndex, MediaIndexFlag(opt));
    return 0;
}

int OpenErrorCode(int err)
{
    switch (err) {
    case EISDIR:
        return ZUVO_ERR_COPY_IS_DIR;
    case EPERM:
    case EACCES:
        return ZUVLC_ERR_DB_PERMISSION;
    case ENAMETOOLONG:
        return ZUVO_ERR_COPY_NAME_TOO_LONG;
    case EROFS:
        return ZUVLC_ERR_READ_ONLY_FS;
    default:
        return ZUVLC_ERR_UNICODE;
    }
}

} // namespace

// Copies (or, with move, moves) one file: a rename when both lie on one file system, else the data in 8 MiB
// passes, then owner, DOS bits, times, ACL and Mac metadata; the source of a move goes last. Every failure is
// told to onError with the source path. Returns 0 (also for a file skipped by overwrite 0, a copy onto
// itself and a cancelled copy); -1.
extern "C" int ZUVOCopyFileCopy(const char *szSrc, const char *szDst, const ZUVO_COPY_OPT *pOpt, int fsTypeDst,
                                int blFileIndex)
{
    if (szSrc == nullptr || szDst == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const ZUVO_COPY_OPT &opt = Options(pOpt);
    int fsSrc = FsTypeOf(szSrc);
    if (fsSrc == -1) {
        return COPY_FAIL(opt, szSrc, 0);
    }
    if (opt.move != 0) {
        int rc = MoveByRename(szSrc, szDst, opt, fsSrc, fsTypeDst, blFileIndex);
        if (rc <= 0) {
            return rc;
        }
    }
    if (fsTypeDst == -1) {
        fsTypeDst = FsTypeOf(Dirname(szDst).c_str());
        if (fsTypeDst == -1) {
            return COPY_FAIL(opt, szSrc, 0);
        }
    }
    char dst[kPathMax];
    if (fsTypeDst == kFsFat) {
        if (ZUVOCopyStrReplaceFatReservedChar(szDst, dst, sizeof(dst)) != 0) {
            Log(LOG_ERR, "%s:%d failed to replace FAT filename = %s, reason=[0x%04X]", __FILE_NAME__, __LINE__, szDst,
                ZUVLCErrGet());
            return COPY_FAIL(opt, szSrc, ZUVLC_ERR_UNICODE);
        }
    } else if (std::snprintf(dst, sizeof(dst), "%s", szDst) >= static_cast<int>(sizeof(dst))) {
        return COPY_FAIL(opt, szSrc, ZUVO_ERR_COPY_NAME_TOO_LONG);
    }

    ZUVOSTAT srcSt = {};
    struct stat64 srcPlain;
    zuvo::core::UniqueFd fdSrc(ZUVOCopyOpenAndCheckIsRegular(szSrc, O_RDONLY, 0, &srcPlain, &srcSt));
    if (!fdSrc) {
        int err = errno;
        if (err == EACCES) {
            return COPY_FAIL(opt, szSrc, ZUVLC_ERR_DB_PERMISSION);
        }
        Log(LOG_ERR, "%s:%d failed to check [%s] [(%d)%m]", __FILE_NAME__, __LINE__, szSrc, err);
        return COPY_FAIL(opt, szSrc, ZUVLC_ERR_UNICODE);
    }
    struct stat64 existing;
    if (::lstat64(dst, &existing) == 0 && existing.st_dev == srcPlain.st_dev && existing.st_ino == srcPlain.st_ino) {
        return 0;
    }

    // The size checks come before the destination is opened: a rewrite (O_TRUNC) that then failed them
    // would have emptied the old file for nothing. A taken name that is not to be rewritten or renamed is
    // settled first, as the exclusive open below would settle it.
    if (opt.overwrite != 1 && opt.makeName == nullptr && ::lstat64(dst, &existing) == 0) {
        if (opt.overwrite == -1) {
            return COPY_FAIL(opt, szSrc, ZUVO_ERR_COPY_EXISTS);
        }
        NoteLeftOut(szSrc, "destination exists");
        return 0;
    }
    if (fsTypeDst == kFsFat && srcSt.st_size > kFatMaxSize) {
        return COPY_FAIL(opt, szSrc, ZUVO_ERR_COPY_FAT_SIZE);
    }
    if (srcSt.st_size > kSpaceCheckSize) {
        struct statfs sfs;
        if (::statfs(Dirname(dst).c_str(), &sfs) != 0) {
            int err = errno;
            Log(LOG_ERR, "%s:%d fstatfs failed. errno=%d/%m", __FILE_NAME__, __LINE__, err);
            return COPY_FAIL(opt, szSrc, 0);
        }
        if (static_cast<unsigned long long>(srcSt.st_size) >
            static_cast<unsigned long long>(sfs.f_bavail) * static_cast<unsigned long long>(sfs.f_bsize)) {
            return COPY_FAIL(opt, szSrc, ZUVLC_ERR_NO_SPACE);
        }
    }

    // A rewrite is cut to length only once the open file is known to have no second name: a hard link
    // planted in the destination folder would otherwise have another file emptied, rewritten and given away.
    int openFlags = O_WRONLY | O_CREAT | (opt.overwrite == 1 ? 0 : O_EXCL);
    mode_t mode = srcSt.st_mode & 07777;
    struct stat64 dstPlain;
    zuvo::core::UniqueFd fdDst(ZUVOCopyOpenAndCheckIsRegular(dst, openFlags, mode, &dstPlain, nullptr));
    if (fdDst && opt.overwrite == 1) {
        if (dstPlain.st_nlink > 1) {
            fdDst.reset();
            errno = EMLINK;
        } else if (::ftruncate64(fdDst.get(), 0) != 0) {
            int err = errno;
            fdDst.reset();
            errno = err;
        }
    }
    if (!fdDst && errno == EEXIST) {
        if (opt.makeName == nullptr) {
            if (opt.overwrite == -1) {
                return COPY_FAIL(opt, szSrc, ZUVO_ERR_COPY_EXISTS);
            }
            NoteLeftOut(szSrc, "destination exists");
            return 0;
        }
        char other[kPathMax];
        if (opt.makeName(dst, other, sizeof(other)) != 0) {
            return COPY_FAIL(opt, szSrc, ZUVO_ERR_COPY_NO_NAME);
        }
        std::snprintf(dst, sizeof(dst), "%s", other);
        fdDst.reset(ZUVOCopyOpenAndCheckIsRegular(dst, openFlags, mode, &dstPlain, nullptr));
        if (!fdDst && errno == EEXIST) {
            return COPY_FAIL(opt, szSrc, ZUVO_ERR_COPY_NO_NAME);
        }
    }
    if (!fdDst) {
        int err = errno;
        int code = OpenErrorCode(err);
        if (code == ZUVLC_ERR_UNICODE) {
            Log(LOG_ERR, "%s:%d open dst: [%s] is not a regular file [(%d)%m]", __FILE_NAME__, __LINE__, dst, err);
        }
        return COPY_FAIL(opt, szSrc, code);
    }

    if (ZUVOCopyFileCopyFd(fdSrc.get(), fdDst.get(), srcSt.st_size, opt.progress, opt.isCancelled) != 0) {
        bool cancelled = ZUVLCErrGet() == ZUVO_ERR_COPY_CANCELLED;
        // Only the file this copy made or rewrote goes, not one that took its place since.
        struct stat64 now;
        if (::lstat64(dst, &now) == 0 && now.st_dev == dstPlain.st_dev && now.st_ino == dstPlain.st_ino &&
            ::unlink(dst) != 0) {
            int err = errno;
            Log(LOG_ERR, "%s:%d remove dst: [%s] error(%d)%m", __FILE_NAME__, __LINE__, dst, err);
        }
        if (cancelled && opt.isCancelled != nullptr) {
            NoteCancelled(szSrc);
            return 0;
        }
        return COPY_FAIL(opt, szSrc, 0);
    }

    if (fsTypeDst != kFsFat) {
        SetOwner(fdDst.get(), opt, srcSt);
    }
    SetDosBits(fdDst.get(), srcSt.st_dosattr, dst, LOG_DEBUG);
    {
        EuidZero root;
        SetTimes(dst, srcSt);
    }
    if (opt.copyAcl != 0) {
        CopyAcl(szSrc, dst);
    }
    ZUVOEACopy(szSrc, dst, opt.move, opt.eaFlag, fsSrc, fsTypeDst, blFileIndex, MediaIndexFlag(opt));
    fdDst.reset();
    fdSrc.reset();
    if (opt.move != 0 && !(opt.isCancelled != nullptr && opt.isCancelled() != 0)) {
        ::unlink(szSrc);
    }
    return 0;
}
