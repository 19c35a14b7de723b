// The road of a move to another volume: the data is staged in "@tmp" of the target volume while the old record,
// blocked, names the old folder. A plain share's copy is then put in place and the old folder removed before the
// new record is stored, so that the record names the new path only once the data stands whole there and nowhere
// else; a run that finds a move killed between the two takes it up from what stands. An encrypted share's record
// goes first, then its lower folder.
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "shares/copy/copy_internal.h"
#include "shares/set/share_change_internal.h"
#include "zuvocore/err.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/share_move.h"

namespace zuvo::shares::set {

namespace {

using zuvo::platform::Log;

// The folder the walk compares against, and how many files of the old folder the walk met.
std::string gPlaced;
size_t gRootLength = 0;
size_t gFiles = 0;

// True when both regular files hold the same bytes: a copy of the same size that differs (an older backup of
// the share in a folder of the same name) is no placed copy, and the old file is all that holds its content.
bool SameContent(const char *szA, const char *szB)
{
    zuvo::core::UniqueFd a(::open(szA, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    zuvo::core::UniqueFd b(::open(szB, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (a.get() < 0 || b.get() < 0) {
        return false;
    }
    char bufA[8192];
    char bufB[sizeof bufA];
    for (;;) {
        const ssize_t n = ::read(a.get(), bufA, sizeof bufA);
        if (n < 0) {
            return false;
        }
        ssize_t got = 0;
        while (got < n) {
            const ssize_t m = ::read(b.get(), bufB + got, static_cast<size_t>(n - got));
            if (m <= 0) {
                return false;
            }
            got += m;
        }
        if (n == 0) {
            return ::read(b.get(), bufB, 1) == 0;
        }
        if (std::memcmp(bufA, bufB, static_cast<size_t>(n)) != 0) {
            return false;
        }
    }
}

int FileStandsPlaced(const char *szPath, const struct stat *pStat, int type, struct FTW *)
{
    if (type != FTW_F) {
        return 0;
    }
    ++gFiles;
    struct stat placed;
    const std::string there = gPlaced + (szPath + gRootLength);
    return ::lstat(there.c_str(), &placed) == 0 && S_ISREG(placed.st_mode) && S_ISREG(pStat->st_mode) &&
                   placed.st_size == pStat->st_size && SameContent(szPath, there.c_str())
               ? 0
               : 1;
}

// True when what is left of the old folder (maybe nothing) stands, byte for byte, in the placed folder: a move
// killed after it put its copy in place, while the old record still names the old folder. An old folder that
// stands without a file tells nothing: any folder would hold all of it.
bool OldFolderPlaced(const char *szOld, const char *szPlaced)
{
    struct stat st;
    if (::lstat(szOld, &st) != 0) {
        return true;
    }
    gPlaced = szPlaced;
    gRootLength = std::string(szOld).size();
    gFiles = 0;
    return ::nftw(szOld, FileStandsPlaced, 20, FTW_PHYS) == 0 && gFiles > 0;
}

} // namespace

int ShareMoveAcrossVolumes(ShareChange &c)
{
    if (IsEncrypted(c.pOld->flags)) {
        // A locked share whose folder is gone keeps all its data in the lower folder, which moves below.
        const bool bNothingAtPath = ZUVOShareCheckFolderState(c.szOldPath) != 1;
        if (!bNothingAtPath && StageCopy(c, c.szOldPath) != 0) {
            return -1;
        }
        if (StoreChanged(c, true) != 0) {
            return -1;
        }
        if (IsEncrypted(c.pNew->flags) && LowerFolderMove(c, false) != 0) {
            return -1;
        }
        return c.bStaged ? PlaceStaged(c, c.szOldPath) : 0;
    }
    // A move begins only onto a target that holds nothing: a copy standing there that no other share's record
    // names, with no staged copy left and nothing of the old folder that it lacks, is this move's, put in
    // place by a run that did not end. (The blocked bit the move stored is no sign: a cache rebuilt from
    // smb.conf drops it.)
    const bool bPlaced = zuvo::shares::copy::FolderEmptiness(c.szNewPath) == 0 &&
                         ZUVOShareCheckFolderState(c.stagedCopy.c_str()) != 1 &&
                         OldFolderPlaced(c.szOldPath, c.szNewPath) && !RecordNames(c.pDb, c.szNewPath);
    if (bPlaced) {
        Log(LOG_WARNING, "%s:%d The move of share %s to %s did not end: it is taken up from what stands", __FILE_NAME__,
            __LINE__, c.szOldName, c.szNewPath);
        if (ZUVOShareCheckFolderState(c.szOldPath) == 1 && SHAREIRemoveDir(c.szOldPath, 0) == -1) {
            Log(LOG_ERR, "%s:%d Failed to remove the dir which path=%s and type=[0]", __FILE_NAME__, __LINE__,
                c.szOldPath);
        }
    } else if (StageCopy(c, c.szOldPath) != 0 || PlaceStaged(c, c.szOldPath) != 0) {
        return -1;
    }
    if (StoreChanged(c, true) != 0) {
        StoreBlockedAt(c.pDb, c.pOld, c.pNew, c.szNewPath);
        return -1;
    }
    return 0;
}

} // namespace zuvo::shares::set
