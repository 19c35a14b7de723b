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

// What a step tells the copy: go on with the next one, or end with 0 (a skip, a copy onto itself) or -1.
constexpr int kGoOn = 1;

// The copy of one file's data and attributes into a destination on another file system (or onto a name a
// rename would not take).
class FileCopy {
public:
    FileCopy(const char *szSrc, const ZUVO_COPY_OPT &opt, int fsSrc, int fsDst, int blFileIndex)
        : src_(szSrc), opt_(opt), fsSrc_(fsSrc), fsDst_(fsDst), blFileIndex_(blFileIndex)
    {
    }

    int Run(const char *szDst);

private:
    int DestinationName(const char *szDst);
    int OpenSource();
    int TakenNameSettled();
    int SizeFits();
    int OpenDestination();
    int Skipped();
    int CopyData();
    void CarryAttributes();

    const char *src_;
    const ZUVO_COPY_OPT &opt_;
    int fsSrc_;
    int fsDst_;
    int blFileIndex_;
    char dst_[kPathMax] = {};
    ZUVOSTAT srcSt_ = {};
    struct stat64 srcPlain_ = {};
    struct stat64 dstPlain_ = {};
    zuvo::core::UniqueFd fdSrc_;
    zuvo::core::UniqueFd fdDst_;
};

int FileCopy::Run(const char *szDst)
{
    int rc = DestinationName(szDst);
    if (rc == kGoOn) {
        rc = OpenSource();
    }
    if (rc == kGoOn) {
        rc = TakenNameSettled();
    }
    if (rc == kGoOn) {
        rc = SizeFits();
    }
    if (rc == kGoOn) {
        rc = OpenDestination();
    }
    if (rc == kGoOn) {
        rc = CopyData();
    }
    if (rc != kGoOn) {
        return rc;
    }
    CarryAttributes();
    fdDst_.reset();
    fdSrc_.reset();
    if (opt_.move != 0 && !(opt_.isCancelled != nullptr && opt_.isCancelled() != 0)) {
        ::unlink(src_);
    }
    return 0;
}

// The destination's file system (found from its folder when the caller gave -1) and its name, with the
// reserved characters of FAT replaced.
int FileCopy::DestinationName(const char *szDst)
{
    if (fsDst_ == -1) {
        fsDst_ = FsTypeOf(Dirname(szDst).c_str());
        if (fsDst_ == -1) {
            return COPY_FAIL(opt_, src_, 0);
        }
    }
    if (fsDst_ == kFsFat) {
        if (ZUVOCopyStrReplaceFatReservedChar(szDst, dst_, sizeof(dst_)) != 0) {
            Log(LOG_ERR, "%s:%d failed to replace FAT filename = %s, reason=[0x%04X]", __FILE_NAME__, __LINE__, szDst,
                ZUVLCErrGet());
            return COPY_FAIL(opt_, src_, ZUVLC_ERR_UNICODE);
        }
    } else if (std::snprintf(dst_, sizeof(dst_), "%s", szDst) >= static_cast<int>(sizeof(dst_))) {
        return COPY_FAIL(opt_, src_, ZUVO_ERR_COPY_NAME_TOO_LONG);
    }
    return kGoOn;
}

// Opens the source, a regular file; a destination that is the source itself ends the copy with 0.
int FileCopy::OpenSource()
{
    fdSrc_.reset(ZUVOCopyOpenAndCheckIsRegular(src_, O_RDONLY, 0, &srcPlain_, &srcSt_));
    if (!fdSrc_) {
        int err = errno;
        if (err == EACCES) {
            return COPY_FAIL(opt_, src_, ZUVLC_ERR_DB_PERMISSION);
        }
        Log(LOG_ERR, "%s:%d failed to check [%s] [(%d)%m]", __FILE_NAME__, __LINE__, src_, err);
        return COPY_FAIL(opt_, src_, ZUVLC_ERR_UNICODE);
    }
    struct stat64 existing;
    if (::lstat64(dst_, &existing) == 0 && existing.st_dev == srcPlain_.st_dev && existing.st_ino == srcPlain_.st_ino) {
        return 0;
    }
    return kGoOn;
}

// A taken name that is not to be rewritten or renamed is settled before the size checks, as the exclusive open
// would settle it.
int FileCopy::TakenNameSettled()
{
    struct stat64 existing;
    if (opt_.overwrite != 1 && opt_.makeName == nullptr && ::lstat64(dst_, &existing) == 0) {
        return Skipped();
    }
    return kGoOn;
}

// The size checks come before the destination is opened: a rewrite (O_TRUNC) that then failed them would have
// emptied the old file for nothing.
int FileCopy::SizeFits()
{
    if (fsDst_ == kFsFat && srcSt_.st_size > kFatMaxSize) {
        return COPY_FAIL(opt_, src_, ZUVO_ERR_COPY_FAT_SIZE);
    }
    if (srcSt_.st_size <= kSpaceCheckSize) {
        return kGoOn;
    }
    struct statfs sfs;
    if (::statfs(Dirname(dst_).c_str(), &sfs) != 0) {
        int err = errno;
        Log(LOG_ERR, "%s:%d fstatfs failed. errno=%d/%m", __FILE_NAME__, __LINE__, err);
        return COPY_FAIL(opt_, src_, 0);
    }
    if (static_cast<unsigned long long>(srcSt_.st_size) >
        static_cast<unsigned long long>(sfs.f_bavail) * static_cast<unsigned long long>(sfs.f_bsize)) {
        return COPY_FAIL(opt_, src_, ZUVLC_ERR_NO_SPACE);
    }
    return kGoOn;
}

// Opens the destination: created with the source's mode, rewritten with overwrite 1, else new (a taken name is
// skipped, refused, or traded once for the caller's new name).
int FileCopy::OpenDestination()
{
    // A rewrite is cut to length only once the open file is known to have no second name: a hard link
    // planted in the destination folder would otherwise have another file emptied, rewritten and given away.
    int openFlags = O_WRONLY | O_CREAT | (opt_.overwrite == 1 ? 0 : O_EXCL);
    mode_t mode = srcSt_.st_mode & 07777;
    fdDst_.reset(ZUVOCopyOpenAndCheckIsRegular(dst_, openFlags, mode, &dstPlain_, nullptr));
    if (fdDst_ && opt_.overwrite == 1) {
        if (dstPlain_.st_nlink > 1) {
            fdDst_.reset();
            errno = EMLINK;
        } else if (::ftruncate64(fdDst_.get(), 0) != 0) {
            int err = errno;
            fdDst_.reset();
            errno = err;
        }
    }
    if (!fdDst_ && errno == EEXIST) {
        if (opt_.makeName == nullptr) {
            return Skipped();
        }
        char other[kPathMax];
        if (opt_.makeName(dst_, other, sizeof(other)) != 0) {
            return COPY_FAIL(opt_, src_, ZUVO_ERR_COPY_NO_NAME);
        }
        std::snprintf(dst_, sizeof(dst_), "%s", other);
        fdDst_.reset(ZUVOCopyOpenAndCheckIsRegular(dst_, openFlags, mode, &dstPlain_, nullptr));
        if (!fdDst_ && errno == EEXIST) {
            return COPY_FAIL(opt_, src_, ZUVO_ERR_COPY_NO_NAME);
        }
    }
    if (!fdDst_) {
        int err = errno;
        int code = OpenErrorCode(err);
        if (code == ZUVLC_ERR_UNICODE) {
            Log(LOG_ERR, "%s:%d open dst: [%s] is not a regular file [(%d)%m]", __FILE_NAME__, __LINE__, dst_, err);
        }
        return COPY_FAIL(opt_, src_, code);
    }
    return kGoOn;
}

// A destination that exists and is not to be rewritten: refused with overwrite -1, else passed over.
int FileCopy::Skipped()
{
    if (opt_.overwrite == -1) {
        return COPY_FAIL(opt_, src_, ZUVO_ERR_COPY_EXISTS);
    }
    NoteLeftOut(src_, "destination exists");
    return 0;
}

// The data, in 8 MiB passes. A copy that fails removes what it wrote; a cancelled one ends with 0.
int FileCopy::CopyData()
{
    if (ZUVOCopyFileCopyFd(fdSrc_.get(), fdDst_.get(), srcSt_.st_size, opt_.progress, opt_.isCancelled) == 0) {
        return kGoOn;
    }
    bool cancelled = ZUVLCErrGet() == ZUVO_ERR_COPY_CANCELLED;
    // Only the file this copy made or rewrote goes, not one that took its place since.
    struct stat64 now;
    if (::lstat64(dst_, &now) == 0 && now.st_dev == dstPlain_.st_dev && now.st_ino == dstPlain_.st_ino &&
        ::unlink(dst_) != 0) {
        int err = errno;
        Log(LOG_ERR, "%s:%d remove dst: [%s] error(%d)%m", __FILE_NAME__, __LINE__, dst_, err);
    }
    if (cancelled && opt_.isCancelled != nullptr) {
        NoteCancelled(src_);
        return 0;
    }
    return COPY_FAIL(opt_, src_, 0);
}

// Owner, DOS bits, times, ACL and Mac metadata of the copy; their failures are logged and never fail it.
void FileCopy::CarryAttributes()
{
    if (fsDst_ != kFsFat) {
        SetOwner(fdDst_.get(), opt_, srcSt_);
    }
    SetDosBits(fdDst_.get(), srcSt_.st_dosattr, dst_, LOG_DEBUG);
    {
        EuidZero root;
        SetTimes(dst_, srcSt_);
    }
    if (opt_.copyAcl != 0) {
        CopyAcl(src_, dst_);
    }
    ZUVOEACopy(src_, dst_, opt_.move, opt_.eaFlag, fsSrc_, fsDst_, blFileIndex_, MediaIndexFlag(opt_));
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
    FileCopy copy(szSrc, opt, fsSrc, fsTypeDst, blFileIndex);
    return copy.Run(szDst);
}
