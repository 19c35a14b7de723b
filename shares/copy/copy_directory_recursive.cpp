#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "shares/copy/copy_internal.h"
#include "zuvoservices/backup.h"
#include "zuvoshares/ea.h"
#include "zuvostorage/fs_util.h"

namespace {

using namespace zuvo::shares::copy;
using zuvo::platform::Log;

struct DirCloser {
    void operator()(DIR *d) const { ::closedir(d); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

// 1 when the copy must go on with the content (the rename was refused for a reason a copy overcomes), else
// the move's result.
int MoveByRename(const char *src, const char *dst, const ZUVO_COPY_OPT &opt, int fsSrc, int fsDst, int blFileIndex)
{
    if (::rename(src, dst) != 0) {
        int err = errno;
        switch (err) {
        case EXDEV:
        case EBUSY:
        case ENOTEMPTY:
        case EEXIST:
            return 1;
        case EACCES:
        case EROFS:
        case EPERM:
        case ENOENT:
            Log(LOG_ERR, "%s:%d rename fail from(%s) to(%s) reason[(%d)%m]", __FILE_NAME__, __LINE__, src, dst, err);
            ZUVLC_ERR_SET(err == ENOENT ? ZUVLC_ERR_NO_SUCH_FILE : ZUVLC_ERR_DB_PERMISSION);
            return -1;
        default:
            Log(LOG_ERR, "%s:%d rename [%s] to [%s] fail reason[(%d)%m]", __FILE_NAME__, __LINE__, src, dst, err);
            ZUVLC_ERR_SET(ZUVLC_ERR_UNICODE);
            return -1;
        }
    }
    struct stat st;
    if (::lstat(dst, &st) != 0) {
        int err = errno;
        Log(LOG_ERR, "%s:%d failed to get size of [%s], reason=[(%d)%m]", __FILE_NAME__, __LINE__, dst, err);
        return -1;
    }
    if (opt.progress != nullptr) {
        opt.progress(static_cast<int64_t>(ZUVOFSGetFullDirSize(dst)), 0);
    }
    ZUVOEACopy(src, dst, 1, opt.eaFlag, fsSrc, fsDst, blFileIndex, MediaIndexFlag(opt));
    return 0;
}

int StatCode(int err, int other)
{
    return err == EACCES ? ZUVLC_ERR_DB_PERMISSION : err == ENOENT ? ZUVLC_ERR_NO_SUCH_FILE : other;
}

// Makes the destination folder, or checks that an existing entry is a folder to merge into. A link planted
// where the folder belongs is not a folder: the copy never writes through it. 0 made, 1 merged; -1.
int MakeDestination(const char *dst, mode_t mode, const ZUVO_COPY_OPT &opt)
{
    if (::mkdir(dst, mode) == 0) {
        return 0;
    }
    int err = errno;
    int code;
    if (err == EEXIST) {
        struct stat st;
        if (::lstat(dst, &st) != 0) {
            int e = errno;
            code = e == ENOENT   ? static_cast<int>(ZUVO_ERR_COPY_IO)
                   : e == EACCES ? ZUVLC_ERR_DB_PERMISSION
                                 : ZUVLC_ERR_STAT;
            if (code == ZUVLC_ERR_STAT) {
                Log(LOG_ERR, "%s:%d failed to stat destination path = %s, reason=[(%d)%m]", __FILE_NAME__, __LINE__,
                    dst, e);
            }
        } else if (!S_ISDIR(st.st_mode)) {
            code = ZUVLC_ERR_NOT_DIRECTORY;
        } else {
            return 1;
        }
    } else {
        switch (err) {
        case EPERM:
        case EACCES:
            code = ZUVLC_ERR_DB_PERMISSION;
            break;
        case ENOENT:
            code = ZUVO_ERR_COPY_IO;
            break;
        case ENOSPC:
            code = ZUVLC_ERR_NO_SPACE;
            break;
        case EROFS:
            code = ZUVLC_ERR_READ_ONLY_FS;
            break;
        case ENAMETOOLONG:
            code = ZUVO_ERR_COPY_NAME_TOO_LONG;
            break;
        case EDQUOT:
            code = ZUVO_ERR_COPY_QUOTA;
            break;
        default:
            Log(LOG_ERR, "%s:%d failed to mkdir path = %s, reason=[(%d)/%m]", __FILE_NAME__, __LINE__, dst, err);
            code = ZUVLC_ERR_UNICODE;
            break;
        }
    }
    return COPY_FAIL(opt, dst, code);
}

// True when the folder holds nothing but metadata (hidden folders and "._" files).
bool OnlyMetadataLeft(const char *dir)
{
    UniqueDir d(::opendir(dir));
    if (!d) {
        return false;
    }
    while (struct dirent *e = ::readdir(d.get())) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0 ||
            std::strncmp(e->d_name, "._", 2) == 0 || ZUVOEAIsHiddenDirName(e->d_name) == 1) {
            continue;
        }
        return false;
    }
    return true;
}

int Walk(const char *szSrc, const char *szDstIn, const ZUVO_COPY_OPT &opt, int fsSrc, int fsDst, int blFileIndex,
         bool *cancelled)
{
    if (szSrc == nullptr || szDstIn == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (opt.move != 0) {
        int rc = MoveByRename(szSrc, szDstIn, opt, fsSrc, fsDst, blFileIndex);
        if (rc <= 0) {
            return rc;
        }
    }
    UniqueDir dir(::opendir(szSrc));
    if (!dir) {
        int err = errno;
        int code = StatCode(err, ZUVLC_ERR_UNICODE);
        if (code == ZUVLC_ERR_UNICODE) {
            Log(LOG_ERR, "%s:%d failed to opendir: source dir name = %s, reason=[(%d)%m]", __FILE_NAME__, __LINE__,
                szSrc, err);
        }
        return COPY_FAIL(opt, szSrc, code);
    }
    char dst[kPathMax];
    if (fsDst == kFsFat) {
        if (ZUVOCopyStrReplaceFatReservedChar(szDstIn, dst, sizeof(dst)) != 0) {
            Log(LOG_ERR, "%s:%d failed to replace FAT filename=[%s], reason=[0x%04X]", __FILE_NAME__, __LINE__, szDstIn,
                ZUVLCErrGet());
            ZUVLC_ERR_SET(ZUVLC_ERR_UNICODE);
            return -1;
        }
    } else if (std::snprintf(dst, sizeof(dst), "%s", szDstIn) >= static_cast<int>(sizeof(dst))) {
        return COPY_FAIL(opt, szDstIn, ZUVO_ERR_COPY_NAME_TOO_LONG);
    }
    ZUVOSTAT srcSt = {};
    if (ZUVLCFileStat(szSrc, ZUVOST_FLAG_STAT | ZUVOST_FLAG_CREATE_TIME, &srcSt) != 0) {
        int err = errno;
        Log(LOG_ERR, "%s:%d ZUVLCFileStat: (%s), %s, zuvoerr=%x.", __FILE_NAME__, __LINE__, szSrc, std::strerror(err),
            static_cast<unsigned>(ZUVLCErrGet()));
        ZUVLC_ERR_SET(StatCode(err, ZUVLC_ERR_STAT));
        return -1;
    }
    int made = MakeDestination(dst, srcSt.st_mode & 07777, opt);
    if (made < 0) {
        return -1;
    }
    bool mayCleanUp = made == 0 || opt.overwrite == 1;
    bool allMoved = true;

    while (struct dirent *e = ::readdir(dir.get())) {
        const char *name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || ZUVOEAIsHiddenDirName(name) != 0 ||
            std::strncmp(name, "._", 2) == 0) {
            continue;
        }
        if (opt.isCancelled != nullptr && opt.isCancelled() != 0) {
            *cancelled = true;
            NoteCancelled(szSrc);
            return 0;
        }
        char entrySrc[kPathMax];
        char entryDst[kPathMax];
        if (std::snprintf(entrySrc, sizeof(entrySrc), "%s/%s", szSrc, name) >= static_cast<int>(sizeof(entrySrc)) ||
            std::snprintf(entryDst, sizeof(entryDst), "%s/%s", dst, name) >= static_cast<int>(sizeof(entryDst))) {
            // An entry whose path does not fit is refused like any failing entry.
            allMoved = false;
            NoteLeftOut(entrySrc, "path too long");
            int rc = COPY_FAIL(opt, entrySrc, ZUVO_ERR_COPY_NAME_TOO_LONG);
            if (opt.stopOnError != 0) {
                return rc;
            }
            continue;
        }
        unsigned char type = e->d_type;
        if (fsSrc == kFsEncrypted || type == DT_UNKNOWN) {
            ZUVOSTAT est = {};
            if (ZUVLCFileLStat(entrySrc, ZUVOST_FLAG_STAT, &est) != 0) {
                int err = errno;
                allMoved = false;
                if (opt.stopOnError == 0) {
                    NoteLeftOut(entrySrc, "stat failed");
                    continue;
                }
                int code = StatCode(err, ZUVLC_ERR_UNICODE);
                if (code == ZUVLC_ERR_UNICODE) {
                    Log(LOG_ERR, "%s:%d failed to stat source path = %s, reason=[(%d)%m]", __FILE_NAME__, __LINE__,
                        entrySrc, err);
                }
                ZUVLC_ERR_SET(code);
                return -1;
            }
            type = S_ISREG(est.st_mode) ? DT_REG : S_ISDIR(est.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        int rc;
        if (type == DT_REG) {
            rc = ZUVOCopyFileCopy(entrySrc, entryDst, &opt, fsDst, blFileIndex);
        } else if (type == DT_DIR) {
            rc = Walk(entrySrc, entryDst, opt, fsSrc, fsDst, blFileIndex, cancelled);
            if (*cancelled) {
                return 0;
            }
        } else {
            NoteLeftOut(entrySrc, "not a file or folder");
            continue;
        }
        if (rc != 0) {
            allMoved = false;
            if (opt.stopOnError != 0) {
                return rc;
            }
            NoteLeftOut(entrySrc, "copy failed");
            continue;
        }
        if (opt.clearArchiveBit != 0 && ZUVOBackupCleanDirArchiveBit(szSrc) != 0) {
            Log(LOG_ERR, "%s:%d ZUVOBackupCleanDirArchiveBit() failed!! szDir=[%s], zuvoerr=[0x%04X]", __FILE_NAME__,
                __LINE__, szSrc, ZUVLCErrGet());
        }
    }

    ZUVOSTAT own = {};
    if (ZUVLCFileFStat(::dirfd(dir.get()), ZUVOST_FLAG_STAT | ZUVOST_FLAG_DOS_ATTR, &own) != 0) {
        int err = errno;
        int code = StatCode(err, ZUVLC_ERR_STAT);
        if (code == ZUVLC_ERR_STAT) {
            Log(LOG_ERR, "%s:%d failed to stat source path = %s, reason=[(%d)%m]", __FILE_NAME__, __LINE__, szSrc, err);
        }
        ZUVLC_ERR_SET(code);
        return -1;
    }
    zuvo::core::UniqueFd fdDst(::open(dst, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fdDst) {
        int err = errno;
        int code = err == EACCES   ? ZUVLC_ERR_DB_PERMISSION
                   : err == ENOENT ? static_cast<int>(ZUVO_ERR_COPY_IO)
                                   : ZUVLC_ERR_UNICODE;
        if (code == ZUVLC_ERR_UNICODE) {
            Log(LOG_ERR, "%s:%d failed to open dest path = %s, reason=[(%d)%m]", __FILE_NAME__, __LINE__, dst, err);
        }
        ZUVLC_ERR_SET(code);
        return -1;
    }
    SetDosBits(fdDst.get(), own.st_dosattr, dst, LOG_ERR);
    if (opt.copyAcl != 0) {
        CopyAcl(szSrc, dst);
    }
    ZUVOEACopy(szSrc, dst, opt.move, opt.eaFlag, fsSrc, fsDst, blFileIndex, MediaIndexFlag(opt));
    if (fsDst != kFsFat) {
        uid_t uid = 0;
        gid_t gid = 0;
        bool set = true;
        if (opt.keepOwner == 1) {
            uid = own.st_uid;
            gid = own.st_gid;
        } else if (::geteuid() == 0) {
            uid = OwnerUid(opt);
            gid = OwnerGid(opt);
        } else {
            set = false;
        }
        if (set && ::fchown(fdDst.get(), uid, gid) != 0) {
            int err = errno;
            Log(LOG_ERR, "%s:%d failed to fchown destination to uid=%u, gid=%u, errno=%d/%m", __FILE_NAME__, __LINE__,
                static_cast<unsigned>(uid), static_cast<unsigned>(gid), err);
        }
    }
    {
        EuidZero root;
        SetTimes(dst, srcSt);
    }
    if (opt.move != 0 && mayCleanUp && allMoved) {
        // The metadata folder goes only with the last entry it describes: entries left behind (a link, a file
        // skipped because its destination existed) keep theirs.
        char eaDir[kPathMax];
        if (OnlyMetadataLeft(szSrc) &&
            std::snprintf(eaDir, sizeof(eaDir), "%s/@eaDir", szSrc) < static_cast<int>(sizeof(eaDir))) {
            Run("/bin/rm", "-rf", eaDir);
        }
        dir.reset();
        if (::remove(szSrc) != 0 && errno != ENOENT && errno != EBUSY) {
            int err = errno;
            Log(LOG_ERR, "%s:%d failed to remove(%s), reason=[(%d)%m]", __FILE_NAME__, __LINE__, szSrc, err);
        }
    }
    return 0;
}

} // namespace

// Copies the folder szSrc into szDst (made, or merged into), entry by entry: regular files with
// ZUVOCopyFileCopy, folders recursively; links, devices, pipes and sockets are passed over, and metadata
// folders and "._" files travel with the entries they belong to. A move renames first and copies only across
// file systems, removing each source folder after its content. Returns 0 (also when cancelled); -1.
extern "C" int CopyDirectoryRecursive(const char *szSrc, const char *szDst, const ZUVO_COPY_OPT *pOpt, int fsTypeSrc,
                                      int fsTypeDst, int blFileIndex)
{
    bool cancelled = false;
    return Walk(szSrc, szDst, zuvo::shares::copy::Options(pOpt), fsTypeSrc, fsTypeDst, blFileIndex, &cancelled);
}
