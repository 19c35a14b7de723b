#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "shares/ea/ea_copy_internal.h"
#include "zuvoshares/copy.h"
#include "zuvoshares/index.h"
#include "zuvostorage/fs.h"

namespace {

using namespace zuvo::shares::ea;
using zuvo::platform::Log;

struct DirCloser {
    void operator()(DIR *d) const { ::closedir(d); }
};

// Reports a side-file path that could not be built: a name too long for it ends the copy with 0 (the
// metadata cannot exist), any other failure with -1.
int PathFailure(const char *path)
{
    if (ZUVLCErrGet() == ZUVO_ERR_EA_NAME_TOO_LONG) {
        Log(LOG_ERR, "%s:%d filename too long: [%s].", __FILE_NAME__, __LINE__, path);
        return 0;
    }
    Log(LOG_ERR, "%s:%d Fail to generate path." ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
    return -1;
}

// Opens the moved side file at path to everyone, through a descriptor: the name lies in a folder every user
// writes, so what stands there now may be a link to a file of root's, a second name of one, or a pipe planted
// since the move. Only a regular file with this one name and the owner the moved entry had is changed.
void OpenAllToMoved(const char *path, uid_t owner)
{
    zuvo::core::UniqueFd fd(::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != owner) {
        Log(LOG_ERR, "%s:%d The mode of %s is left as it is: not the side file that was moved", __FILE_NAME__, __LINE__,
            path);
        return;
    }
    ::fchmod(fd.get(), 0777);
}

void RemoveFolder(const char *path)
{
    if (RunTool("/bin/rm", "-rf", path) != 0) {
        Log(LOG_ERR, "%s:%d Failed to rm -rf %s. %m", __FILE_NAME__, __LINE__, path);
    }
}

// The entries of the source's per-file folder copied (or moved) into the destination's fresh one.
int CopyPerFileFolder(const char *srcFolder, const char *dstFolder, int blMove, int fsSrc)
{
    std::unique_ptr<DIR, DirCloser> dir(::opendir(srcFolder));
    if (!dir) {
        int err = errno;
        Log(LOG_ERR, "%s:%d Failed to opendir %s, reason = %s.", __FILE_NAME__, __LINE__, srcFolder,
            std::strerror(err));
        return -1;
    }
    bool failed = false;
    while (struct dirent *e = ::readdir(dir.get())) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) {
            continue;
        }
        std::string entry = std::string(srcFolder) + "/" + e->d_name;
        std::string target = std::string(dstFolder) + "/" + e->d_name;
        bool regular = e->d_type == DT_REG;
        struct stat st;
        st.st_uid = static_cast<uid_t>(-1);
        if (fsSrc == 0 || e->d_type == DT_UNKNOWN || (regular && blMove != 0)) {
            if (::lstat(entry.c_str(), &st) != 0) {
                int err = errno;
                Log(LOG_ERR, "%s:%d failed to stat src path = %s, reason=%s", __FILE_NAME__, __LINE__, entry.c_str(),
                    std::strerror(err));
                continue;
            }
            regular = S_ISREG(st.st_mode);
        }
        if (regular && blMove != 0) {
            ClearWriteTarget(target.c_str());
            zuvo::platform::RacePoint(zuvo::platform::kRaceEaSideCopy, target.c_str());
            // The name lies in a folder every user writes: a link to a folder planted there since it was cleared
            // is replaced (-T), never taken for the folder to move the entry into.
            if (RunTool("/bin/mv", "-fT", entry.c_str(), target.c_str()) != 0) {
                Log(LOG_ERR, "%s:%d Failed to cp -f %s. %m", __FILE_NAME__, __LINE__, entry.c_str());
                // The entry that did not move is the only copy of that metadata: it stays where it is.
                failed = true;
                continue;
            }
            zuvo::platform::RacePoint(zuvo::platform::kRaceEaSideMoved, target.c_str());
            OpenAllToMoved(target.c_str(), st.st_uid);
        } else if (regular) {
            // A copy that failed leaves the destination without that entry, as a failing cp did.
            CopyFileOver(entry.c_str(), target.c_str(), 0777);
        }
        struct stat left;
        if (blMove != 0 && ::lstat(entry.c_str(), &left) == 0) {
            RemoveFolder(entry.c_str());
        }
    }
    return failed ? -1 : 0;
}

} // namespace

// Carries the Mac metadata of one path after its data was copied or moved, translating between the
// AppleDouble files of FAT and NTFS, the flat side files and per-file folders in "@eaDir", and the extended
// attributes of HFS+; a move takes the source's metadata away. The chosen index queues hear of the new path
// and the destination gets its archive attribute. fsSrc or fsDst -1 is found out (the destination's from its
// folder). Returns 0; -1 (logged).
extern "C" int ZUVOEACopy(const char *szSrc, const char *szDst, int blMove, int blSideFile, int fsSrc, int fsDst,
                          int blFileIndex, int blMediaIndex)
{
    if (szSrc == nullptr || szDst == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (fsSrc == -1) {
        fsSrc = ZUVOGetFSType(szSrc, 0);
        if (fsSrc == -1) {
            Log(LOG_ERR, "%s:%d(%s) Failed to get fs type of %s.\n", __FILE_NAME__, __LINE__, __func__, szSrc);
            return -1;
        }
    }
    if (fsDst == -1) {
        const char *slash = std::strrchr(szDst, '/');
        if (slash == nullptr) {
            Log(LOG_ERR, "%s:%d(%s) Failed to strrchr '/' of %s, reason=%s.\n", __FILE_NAME__, __LINE__, __func__,
                szDst, std::strerror(errno));
            return -1;
        }
        std::string dir(szDst, static_cast<size_t>(slash - szDst));
        fsDst = ZUVOGetFSType(dir.empty() ? "/" : dir.c_str(), 0);
        if (fsDst == -1) {
            Log(LOG_ERR, "%s:%d(%s) Failed to get fs type of %s.\n", __FILE_NAME__, __LINE__, __func__, dir.c_str());
            return -1;
        }
    }

    char srcSide[ZUVO_EA_MAXPATH + 1] = ""; // the source's side file that the copy took: a move removes it
    bool srcSideUsed = false;
    bool resourceConverted = false;
    bool adSrc = IsAdoubleFs(fsSrc);
    bool adDst = IsAdoubleFs(fsDst);
    if (adSrc && adDst) {
        char dst[ZUVO_EA_MAXPATH + 1];
        if (ZUVOEAADPath(szSrc, srcSide, sizeof(srcSide)) != 0) {
            return PathFailure(szSrc);
        }
        if (ZUVOEAADPath(szDst, dst, sizeof(dst)) != 0) {
            return PathFailure(szDst);
        }
        // A copy that failed leaves the source's file where it is: a move must not delete the only one.
        srcSideUsed = CopySideFile(srcSide, dst) == 0;
    } else if (adSrc && fsDst == kFsExt) {
        char dir[ZUVO_EA_MAXPATH + 1];
        char res[ZUVO_EA_MAXPATH + 1];
        if (ZUVOEAADPath(szSrc, srcSide, sizeof(srcSide)) != 0) {
            return PathFailure(szSrc);
        }
        if (IsPlainFile(srcSide)) {
            if (EACopyRemoveTarget(1, szDst, dir, sizeof(dir)) != 0 ||
                EAPath(ZUVO_EA_TYPE_FLAT, szDst, ZUVO_EA_RESOURCE_NAME, res, sizeof(res)) != 0) {
                return PathFailure(szDst);
            }
            int rc = EACopyAdoubleV2(srcSide, res, 1);
            if (rc != 0) {
                Log(LOG_ERR, "%s:%d Failed to copy %s to %s, reason = %d.\n", __FILE_NAME__, __LINE__, srcSide, res,
                    rc);
                return -1;
            }
            srcSideUsed = true;
        }
    } else if (fsSrc == kFsExt && adDst) {
        int up = ZUVOEAUpgrade(szSrc, ZUVO_EA_RESOURCE_NAME);
        if (up == ZUVO_EA_UPGRADE_NOTHING) {
            return 0;
        }
        if (up < 0) {
            Log(LOG_ERR, "%s:%d Fail to upgrade %s. ZuvoErr=" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, szSrc,
                ZUVLC_ERR_ARGS);
            return -1;
        }
        char ad[ZUVO_EA_MAXPATH + 1];
        char fatAd[ZUVO_EA_MAXPATH + 1];
        if (EAPath(ZUVO_EA_TYPE_FLAT, szSrc, ZUVO_EA_RESOURCE_NAME, srcSide, sizeof(srcSide)) != 0) {
            return PathFailure(szSrc);
        }
        if (ZUVOEAADPath(szDst, ad, sizeof(ad)) != 0) {
            return PathFailure(szDst);
        }
        if (ZUVOCopyStrReplaceFatReservedChar(ad, fatAd, sizeof(fatAd)) != 0) {
            Log(LOG_ERR, "%s:%d Fail to generate path of %s.", __FILE_NAME__, __LINE__, ad);
            return -1;
        }
        int rc = EACopyAdoubleV2(srcSide, fatAd, 0);
        if (rc != 0) {
            Log(LOG_ERR, "%s:%d Failed to copy %s to %s, reason = %d.", __FILE_NAME__, __LINE__, srcSide, fatAd, rc);
            return -1;
        }
        srcSideUsed = true;
        resourceConverted = true;
    } else if (!adSrc && !adDst) {
        blSideFile = 1;
    }

    const int upgraded = EACopyUpgrade(szSrc, szDst, blMove, fsSrc, fsDst);

    // The source's stream and per-file folder go only once their content reached the destination.
    if (blMove != 0 && fsSrc == kFsExt && adDst && upgraded == 0) {
        char stream[ZUVO_EA_MAXPATH + 1];
        if (EAPath(ZUVO_EA_TYPE_FLAT, szSrc, ZUVO_EA_STREAM_NAME, stream, sizeof(stream)) == 0) {
            ::unlink(stream);
        }
        char folder[ZUVO_EA_MAXPATH + 1];
        if (blSideFile == 0 && ZUVOEADirPath(ZUVO_EA_TYPE_FOLDER, szSrc, folder, sizeof(folder)) == 0 &&
            IsPlainDir(folder)) {
            RemoveFolder(folder);
        }
    }
    if (blMove != 0 && srcSideUsed && ::unlink(srcSide) != 0 && errno != ENOENT) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
    }

    char srcFolder[ZUVO_EA_MAXPATH + 1];
    bool hasFolder = blSideFile != 0 && ZUVOEADirPath(ZUVO_EA_TYPE_FOLDER, szSrc, srcFolder, sizeof(srcFolder)) == 0 &&
                     IsPlainDir(srcFolder);
    if (hasFolder) {
        char dstFolder[ZUVO_EA_MAXPATH + 1];
        // With nowhere to go, the source's per-file folder keeps its metadata: it stays, and nothing was removed.
        if (EACopyRemoveTarget(0, szDst, dstFolder, sizeof(dstFolder)) != 0) {
            return -1;
        }
        if (CopyPerFileFolder(srcFolder, dstFolder, blMove, fsSrc) != 0) {
            return -1;
        }
        if (blMove != 0) {
            RemoveFolder(srcFolder);
            EARemoveCover(srcFolder);
        }
    } else if (blMove != 0 && (blSideFile != 0 || resourceConverted)) {
        char eaDir[ZUVO_EA_MAXPATH + 1];
        if (ZUVOEADirPath(1, szSrc, eaDir, sizeof(eaDir)) == 0) {
            EARemoveCover(eaDir);
        }
    }

    if (blMove != 0) {
        if (blMediaIndex != 0) {
            ZUVOIndexAdd(szDst, szSrc, 4);
        }
        if (blFileIndex != 0) {
            ZUVOIndexFindexAdd(szSrc, nullptr, 6);
            ZUVOIndexFindexAdd(szDst, nullptr, 3);
        }
    } else {
        if (blMediaIndex != 0) {
            struct stat st;
            bool isDir = ::lstat(szDst, &st) == 0 && S_ISDIR(st.st_mode);
            ZUVOIndexAdd(szDst, nullptr, isDir ? 3 : 1);
        }
        if (blFileIndex != 0) {
            ZUVOIndexFindexAdd(szDst, nullptr, 1);
        }
    }
    EASetArchiveBit(szDst);
    return 0;
}
