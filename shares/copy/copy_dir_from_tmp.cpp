#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "shares/copy/copy_internal.h"

// The place step of the two-step move: the staged copy szStaged (made by CopyDirToTmp) is moved into the
// destination's place, and unless blKeepSrc the source folder goes afterwards. The destination must be free:
// nothing, an empty folder or the source itself, which is set aside below "@tmp" and goes only once the copy
// stands in its place. The staging folder is gone afterwards, except after a failure that may have left it
// the only whole copy: the source set aside, or emptied into it by the caller's move option (bOnlyCopy); it is
// then kept and logged. Returns 0; -1 (0x0D00, 0x3900, 0x3A00).
int zuvo::shares::copy::CopyDirPlace(const char *szSrc, const char *szDst, const char *szStaged, int blKeepSrc,
                                     bool bOnlyCopy)
{
    using zuvo::platform::Log;
    if (szSrc == nullptr || szDst == nullptr || szStaged == nullptr || szSrc[0] == '\0' || szDst[0] == '\0' ||
        szStaged[0] == '\0') {
        Log(LOG_ERR, "%s:%d Parameters error.", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string own = Dirname(szStaged);
    SetAside aside;
    bool ok = false;
    bool keep = bOnlyCopy;
    if (ClearMoveTarget(szSrc, szDst, own, aside) != 0) {
        Log(LOG_ERR, "%s:%d Failed to clean share at path : %s, zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__, szDst,
            ZUVLCErrGet());
    } else if (Run("/bin/mv", "-f", szStaged, szDst) != 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_PLACE);
        Log(LOG_ERR, "%s:%d Failed to change share to other volume:%s, szDestPath:%s, zuvoerr=[0x%04X]", __FILE_NAME__,
            __LINE__, szStaged, szDst, ZUVLCErrGet());
        keep = keep || !aside.folder.empty();
        SetAsideRestore(aside, szDst);
    } else {
        ok = true;
    }
    if (!ok) {
        int code = ZUVLCErrGet();
        if (keep) {
            Log(LOG_ERR, "%s:%d The copy of %s is kept in %s", __FILE_NAME__, __LINE__, szSrc, own.c_str());
        } else if (RemoveShareDir(own.c_str()) != 0) {
            Log(LOG_ERR, "%s:%d Failed to remove the dir which path = %s and type = [0]", __FILE_NAME__, __LINE__,
                own.c_str());
        }
        ZUVLC_ERR_SET(code);
        return -1;
    }
    SetAsideDrop(aside);
    ::rmdir(own.c_str());
    ::chmod(szDst, 0777);
    if (blKeepSrc == 0 && std::strcmp(szSrc, szDst) != 0 && RemoveShareDir(szSrc) != 0) {
        Log(LOG_ERR, "%s:%d Failed to remove the dir which path =%s and type = [0]", __FILE_NAME__, __LINE__, szSrc);
    }
    return 0;
}

extern "C" int CopyDirFromTmp(const char *szSrc, const char *szDst, const char *szStaged, int blKeepSrc)
{
    using zuvo::shares::copy::FolderEmptiness;
    using zuvo::shares::copy::HoldsNothing;
    // This caller does not say whether its copy step moved: what stands decides. A source gone or emptied
    // while its staged copy holds data left that copy the only one.
    const bool bOnlyCopy = szSrc != nullptr && szStaged != nullptr && HoldsNothing(FolderEmptiness(szSrc)) &&
                           !HoldsNothing(FolderEmptiness(szStaged));
    return zuvo::shares::copy::CopyDirPlace(szSrc, szDst, szStaged, blKeepSrc, bOnlyCopy);
}
