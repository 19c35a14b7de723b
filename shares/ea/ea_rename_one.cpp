#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "shares/ea/ea_internal.h"
#include "zuvocore/proc.h"

// Moves one side file of szOldPath to the name of szNewPath: the flat side file of a stream (layout 1,
// converting old side files of that stream first) or the per-file folder (layout 0, replacing another
// folder that holds the new name). An "@eaDir" folder left empty behind goes.
// Returns 0 (also when there is nothing to move); -1 (0x0D00, 0x2800 not moved, or the conversion's code).
extern "C" int EARenameOne(int layout, const char *szOldPath, const char *szNewPath, const char *szStream)
{
    char src[ZUVO_EA_MAXPATH + 1];
    char dst[ZUVO_EA_MAXPATH + 1];
    struct stat st;
    if (layout == ZUVO_EA_TYPE_FOLDER) {
        if (ZUVOEADirPath(ZUVO_EA_TYPE_FOLDER, szOldPath, src, sizeof(src)) != 0 ||
            ZUVOEADirPath(ZUVO_EA_TYPE_FOLDER, szNewPath, dst, sizeof(dst)) != 0) {
            return -1;
        }
        if (::lstat(src, &st) != 0) {
            return 0;
        }
    } else if (layout == ZUVO_EA_TYPE_FLAT && szStream != nullptr) {
        int upgraded = ZUVOEAUpgrade(szOldPath, szStream);
        if (upgraded == ZUVO_EA_UPGRADE_NOTHING) {
            return 0;
        }
        if (upgraded < 0 || EAPath(ZUVO_EA_TYPE_FLAT, szOldPath, szStream, src, sizeof(src)) != 0 ||
            EAPath(ZUVO_EA_TYPE_FLAT, szNewPath, szStream, dst, sizeof(dst)) != 0) {
            return -1;
        }
    } else {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat dstSt;
    if (layout == ZUVO_EA_TYPE_FOLDER && ::lstat(dst, &dstSt) == 0 &&
        (dstSt.st_dev != st.st_dev || dstSt.st_ino != st.st_ino)) {
        EARemoveOne(ZUVO_EA_TYPE_FOLDER, szNewPath);
    } else {
        const char *slash = std::strrchr(dst, '/');
        if (slash == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return -1;
        }
        std::string parent(dst, static_cast<size_t>(slash - dst));
        if (ZUVOEAMkdir(0, parent.c_str()) != 0) {
            return -1;
        }
    }
    if (::rename(src, dst) != 0) {
        // Across file systems the tool copies: a link to a folder standing at the new name in the folder every
        // user writes is replaced (-T), never taken for the folder to move the side file into.
        if (errno != EXDEV || ZUVLCProcExec("/bin/mv", "-T", src, dst, nullptr) != 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_RENAME);
            return -1;
        }
    }
    EARemoveCover(src);
    return 0;
}
