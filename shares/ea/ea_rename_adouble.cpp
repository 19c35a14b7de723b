#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "shares/ea/ea_internal.h"

// The rename on FAT and NTFS, where a file's metadata is its "._" file: moves it (replacing an unrelated
// file that has the new "._" name) and, when that worked, an old per-file folder; queues the index events
// in every case. Returns 0; -1 for a missing path (no code).
extern "C" int EARenameAdouble(const char *szOldPath, const char *szNewPath, const ZUVOEAINDEXOPT *pOpt)
{
    if (szOldPath == nullptr || szNewPath == nullptr) {
        return -1;
    }
    char adOld[ZUVO_EA_MAXPATH + 1];
    char adNew[ZUVO_EA_MAXPATH + 1];
    struct stat oldSt;
    struct stat newSt;
    if (ZUVOEAADPath(szOldPath, adOld, sizeof(adOld)) == 0 && ::lstat(adOld, &oldSt) == 0 &&
        ZUVOEAADPath(szNewPath, adNew, sizeof(adNew)) == 0) {
        bool blocked = ::lstat(adNew, &newSt) == 0 &&
                       (newSt.st_dev != oldSt.st_dev || newSt.st_ino != oldSt.st_ino) && ::unlink(adNew) != 0;
        if (!blocked && ::rename(adOld, adNew) == 0) {
            EARenameOne(ZUVO_EA_TYPE_FOLDER, szOldPath, szNewPath, nullptr);
        }
    }
    zuvo::shares::ea::QueueIndexEvents(szNewPath, szOldPath, pOpt);
    return 0;
}
