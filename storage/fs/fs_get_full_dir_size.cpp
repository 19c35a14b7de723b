// The bytes of the regular files in a directory tree. Names beginning '.' are left out with everything below
// them; a link to a regular file counts its target, a link to a folder is never entered, so a loop of links
// ends and a link to "/" does not sum the disk. The walk changes no working directory and takes relative
// paths as they are. Returns the sum, 0 on failure (0x0D00 for no path, 0xBE00 for a path that is not a
// folder).
#include <ftw.h>
#include <string>
#include <sys/stat.h>

#include "zuvocore/err.h"
#include "zuvostorage/fs_util.h"

namespace {

unsigned long long gSum;

int AddEntry(const char *szPath, const struct stat *pStat, int flag, struct FTW *pFtw)
{
    if (pFtw->level > 0 && szPath[pFtw->base] == '.') {
        return flag == FTW_D ? FTW_SKIP_SUBTREE : FTW_CONTINUE;
    }
    if (flag == FTW_F && S_ISREG(pStat->st_mode)) {
        gSum += static_cast<unsigned long long>(pStat->st_size);
    } else if (flag == FTW_SL) {
        struct stat target;
        if (stat(szPath, &target) == 0 && S_ISREG(target.st_mode)) {
            gSum += static_cast<unsigned long long>(target.st_size);
        }
    }
    return FTW_CONTINUE;
}

}  // namespace

extern "C" unsigned long long ZUVOFSGetFullDirSize(const char *szDirPath)
{
    if (szDirPath == nullptr || *szDirPath == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    struct stat st;
    if (stat(szDirPath, &st) != 0 || !S_ISDIR(st.st_mode)) {
        ZUVLC_ERR_SET(0xBE00);
        return 0;
    }
    // The folder itself may be reached through a link; "path/." makes the walk start at its target.
    struct stat lst;
    std::string start = szDirPath;
    if (lstat(szDirPath, &lst) == 0 && S_ISLNK(lst.st_mode)) {
        start += "/.";
    }
    gSum = 0;
    nftw(start.c_str(), AddEntry, 16, FTW_PHYS | FTW_ACTIONRETVAL);
    return gSum;
}
