#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/race_point.h"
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

// The walk of one folder copy: each folder is opened and made, its entries copied (files with
// ZUVOCopyFileCopy, folders by the walk itself), its own attributes carried, and, in a move, the emptied source
// removed. A cancel anywhere ends the whole walk with 0.
class Walker {
public:
    Walker(const ZUVO_COPY_OPT &opt, int fsSrc, int fsDst, int blFileIndex)
        : opt_(opt), fsSrc_(fsSrc), fsDst_(fsDst), blFileIndex_(blFileIndex)
    {
    }

    int Walk(const char *szSrc, const char *szDst);

private:
    // One folder on the way: its source, open, and its destination, made or merged into.
    struct Folder {
        const char *src = nullptr;
        UniqueDir dir;
        char dst[kPathMax] = {};
        ZUVOSTAT st = {};
        bool mayCleanUp = false; // a move may remove the source once every entry moved
        bool allMoved = true;
    };

    int Open(Folder &f, const char *szDst);
    int DestinationName(Folder &f, const char *szDst);
    int CopyEntries(Folder &f);
    int CopyEntry(Folder &f, const char *name, unsigned char type);
    int EntryType(const char *entrySrc, unsigned char *pType);
    int CarryAttributes(Folder &f);
    void RemoveMovedSource(Folder &f);

    const ZUVO_COPY_OPT &opt_;
    int fsSrc_;
    int fsDst_;
    int blFileIndex_;
    bool cancelled_ = false;
};

int Walker::Walk(const char *szSrc, const char *szDst)
{
    if (szSrc == nullptr || szDst == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (opt_.move != 0) {
        int rc = MoveByRename(szSrc, szDst, opt_, fsSrc_, fsDst_, blFileIndex_);
        if (rc <= 0) {
            return rc;
        }
    }
    Folder f;
    f.src = szSrc;
    if (Open(f, szDst) != 0 || CopyEntries(f) != 0) {
        return -1;
    }
    if (cancelled_) {
        return 0;
    }
    if (CarryAttributes(f) != 0) {
        return -1;
    }
    if (opt_.move != 0 && f.mayCleanUp && f.allMoved) {
        RemoveMovedSource(f);
    }
    return 0;
}

// Opens the source folder, reads its attributes and makes (or finds, to merge into) the destination folder.
int Walker::Open(Folder &f, const char *szDst)
{
    f.dir.reset(::opendir(f.src));
    if (!f.dir) {
        int err = errno;
        int code = StatCode(err, ZUVLC_ERR_UNICODE);
        if (code == ZUVLC_ERR_UNICODE) {
            Log(LOG_ERR, "%s:%d failed to opendir: source dir name = %s, reason=[(%d)%m]", __FILE_NAME__, __LINE__,
                f.src, err);
        }
        return COPY_FAIL(opt_, f.src, code);
    }
    if (DestinationName(f, szDst) != 0) {
        return -1;
    }
    if (ZUVLCFileStat(f.src, ZUVOST_FLAG_STAT | ZUVOST_FLAG_CREATE_TIME, &f.st) != 0) {
        int err = errno;
        Log(LOG_ERR, "%s:%d ZUVLCFileStat: (%s), %s, zuvoerr=%x.", __FILE_NAME__, __LINE__, f.src, std::strerror(err),
            static_cast<unsigned>(ZUVLCErrGet()));
        ZUVLC_ERR_SET(StatCode(err, ZUVLC_ERR_STAT));
        return -1;
    }
    int made = MakeDestination(f.dst, f.st.st_mode & 07777, opt_);
    if (made < 0) {
        return -1;
    }
    if (made == 0) {
        zuvo::platform::RacePoint(zuvo::platform::kRaceCopyDirMade, f.dst);
    }
    f.mayCleanUp = made == 0 || opt_.overwrite == 1;
    return 0;
}

// The destination's path: on FAT with this level's reserved characters replaced.
int Walker::DestinationName(Folder &f, const char *szDst)
{
    if (fsDst_ == kFsFat) {
        if (ZUVOCopyStrReplaceFatReservedChar(szDst, f.dst, sizeof(f.dst)) != 0) {
            Log(LOG_ERR, "%s:%d failed to replace FAT filename=[%s], reason=[0x%04X]", __FILE_NAME__, __LINE__, szDst,
                ZUVLCErrGet());
            ZUVLC_ERR_SET(ZUVLC_ERR_UNICODE);
            return -1;
        }
    } else if (std::snprintf(f.dst, sizeof(f.dst), "%s", szDst) >= static_cast<int>(sizeof(f.dst))) {
        return COPY_FAIL(opt_, szDst, ZUVO_ERR_COPY_NAME_TOO_LONG);
    }
    return 0;
}

// Copies every entry but the metadata, which travels with its entry. 0 (also when cancelled); -1 when an entry
// failed and the options stop on errors.
int Walker::CopyEntries(Folder &f)
{
    while (struct dirent *e = ::readdir(f.dir.get())) {
        const char *name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || ZUVOEAIsHiddenDirName(name) != 0 ||
            std::strncmp(name, "._", 2) == 0) {
            continue;
        }
        if (opt_.isCancelled != nullptr && opt_.isCancelled() != 0) {
            cancelled_ = true;
            NoteCancelled(f.src);
            return 0;
        }
        int rc = CopyEntry(f, name, e->d_type);
        if (cancelled_) {
            return 0;
        }
        if (rc < 0) {
            f.allMoved = false;
            if (opt_.stopOnError != 0) {
                return -1;
            }
            continue;
        }
        if (rc == 0 && opt_.clearArchiveBit != 0 && ZUVOBackupCleanDirArchiveBit(f.src) != 0) {
            Log(LOG_ERR, "%s:%d ZUVOBackupCleanDirArchiveBit() failed!! szDir=[%s], zuvoerr=[0x%04X]", __FILE_NAME__,
                __LINE__, f.src, ZUVLCErrGet());
        }
    }
    return 0;
}

// One entry of the folder: 0 copied, 1 passed over (neither file nor folder), -1 failed (noted as left out
// when the walk goes on past it).
int Walker::CopyEntry(Folder &f, const char *name, unsigned char type)
{
    char entrySrc[kPathMax];
    char entryDst[kPathMax];
    if (std::snprintf(entrySrc, sizeof(entrySrc), "%s/%s", f.src, name) >= static_cast<int>(sizeof(entrySrc)) ||
        std::snprintf(entryDst, sizeof(entryDst), "%s/%s", f.dst, name) >= static_cast<int>(sizeof(entryDst))) {
        // An entry whose path does not fit is refused like any failing entry.
        NoteLeftOut(entrySrc, "path too long");
        return COPY_FAIL(opt_, entrySrc, ZUVO_ERR_COPY_NAME_TOO_LONG);
    }
    if ((fsSrc_ == kFsEncrypted || type == DT_UNKNOWN) && EntryType(entrySrc, &type) != 0) {
        return -1;
    }
    int rc;
    if (type == DT_REG) {
        rc = ZUVOCopyFileCopy(entrySrc, entryDst, &opt_, fsDst_, blFileIndex_);
    } else if (type == DT_DIR) {
        rc = Walk(entrySrc, entryDst);
    } else {
        NoteLeftOut(entrySrc, "not a file or folder");
        return 1;
    }
    if (rc != 0 && opt_.stopOnError == 0) {
        NoteLeftOut(entrySrc, "copy failed");
    }
    return rc != 0 ? -1 : 0;
}

// The entry's type by lstat, where the folder listing does not tell it (or, on an encrypted share, tells it
// wrong): DT_REG, DT_DIR or DT_UNKNOWN for anything else. -1 when the stat failed.
int Walker::EntryType(const char *entrySrc, unsigned char *pType)
{
    ZUVOSTAT est = {};
    if (ZUVLCFileLStat(entrySrc, ZUVOST_FLAG_STAT, &est) != 0) {
        int err = errno;
        if (opt_.stopOnError == 0) {
            NoteLeftOut(entrySrc, "stat failed");
            return -1;
        }
        int code = StatCode(err, ZUVLC_ERR_UNICODE);
        if (code == ZUVLC_ERR_UNICODE) {
            Log(LOG_ERR, "%s:%d failed to stat source path = %s, reason=[(%d)%m]", __FILE_NAME__, __LINE__, entrySrc,
                err);
        }
        ZUVLC_ERR_SET(code);
        return -1;
    }
    *pType = S_ISREG(est.st_mode) ? DT_REG : S_ISDIR(est.st_mode) ? DT_DIR : DT_UNKNOWN;
    return 0;
}

// The folder's own DOS bits, ACL, Mac metadata, owner and times, once its content is in: copying the content
// would disturb the times.
int Walker::CarryAttributes(Folder &f)
{
    ZUVOSTAT own = {};
    if (ZUVLCFileFStat(::dirfd(f.dir.get()), ZUVOST_FLAG_STAT | ZUVOST_FLAG_DOS_ATTR, &own) != 0) {
        int err = errno;
        int code = StatCode(err, ZUVLC_ERR_STAT);
        if (code == ZUVLC_ERR_STAT) {
            Log(LOG_ERR, "%s:%d failed to stat source path = %s, reason=[(%d)%m]", __FILE_NAME__, __LINE__, f.src, err);
        }
        ZUVLC_ERR_SET(code);
        return -1;
    }
    zuvo::core::UniqueFd fdDst(::open(f.dst, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fdDst) {
        int err = errno;
        int code = err == EACCES   ? ZUVLC_ERR_DB_PERMISSION
                   : err == ENOENT ? static_cast<int>(ZUVO_ERR_COPY_IO)
                                   : ZUVLC_ERR_UNICODE;
        if (code == ZUVLC_ERR_UNICODE) {
            Log(LOG_ERR, "%s:%d failed to open dest path = %s, reason=[(%d)%m]", __FILE_NAME__, __LINE__, f.dst, err);
        }
        ZUVLC_ERR_SET(code);
        return -1;
    }
    SetDosBits(fdDst.get(), own.st_dosattr, f.dst, LOG_ERR);
    if (opt_.copyAcl != 0) {
        CopyAcl(f.src, f.dst);
    }
    ZUVOEACopy(f.src, f.dst, opt_.move, opt_.eaFlag, fsSrc_, fsDst_, blFileIndex_, MediaIndexFlag(opt_));
    if (fsDst_ != kFsFat) {
        SetOwner(fdDst.get(), opt_, own);
    }
    EuidZero root;
    SetTimes(f.dst, f.st);
    return 0;
}

// The source folder of a move, every entry of which moved.
void Walker::RemoveMovedSource(Folder &f)
{
    // The metadata folder goes only with the last entry it describes: entries left behind (a link, a file
    // skipped because its destination existed) keep theirs.
    char eaDir[kPathMax];
    if (OnlyMetadataLeft(f.src) &&
        std::snprintf(eaDir, sizeof(eaDir), "%s/@eaDir", f.src) < static_cast<int>(sizeof(eaDir))) {
        Run("/bin/rm", "-rf", eaDir);
    }
    f.dir.reset();
    if (::remove(f.src) != 0 && errno != ENOENT && errno != EBUSY) {
        int err = errno;
        Log(LOG_ERR, "%s:%d failed to remove(%s), reason=[(%d)%m]", __FILE_NAME__, __LINE__, f.src, err);
    }
}

} // namespace

// Copies the folder szSrc into szDst (made, or merged into), entry by entry: regular files with
// ZUVOCopyFileCopy, folders recursively; links, devices, pipes and sockets are passed over, and metadata
// folders and "._" files travel with the entries they belong to. A move renames first and copies only across
// file systems, removing each source folder after its content. Returns 0 (also when cancelled); -1.
extern "C" int CopyDirectoryRecursive(const char *szSrc, const char *szDst, const ZUVO_COPY_OPT *pOpt, int fsTypeSrc,
                                      int fsTypeDst, int blFileIndex)
{
    Walker walker(zuvo::shares::copy::Options(pOpt), fsTypeSrc, fsTypeDst, blFileIndex);
    return walker.Walk(szSrc, szDst);
}
