#include <string>

#include "shares/copy/copy_internal.h"

// The copy step of the two-step move: szSrc is copied to "@tmp/<name>" beside szDst, in a "@tmp" folder made
// afresh, so that a half-made copy never stands at the destination. Returns 0; -1 (0x0D00, 0x3900, 0x3B00,
// 0x3C00).
extern "C" int CopyDirToTmp(const char *szSrc, const char *szDst, const ZUVO_COPY_OPT *pOpt)
{
    using namespace zuvo::shares::copy;
    using zuvo::platform::Log;
    if (szSrc == nullptr || szDst == nullptr || szSrc[0] == '\0' || szDst[0] == '\0') {
        Log(LOG_ERR, "%s:%d Parameters error.", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string staging = Dirname(szDst) + "/@tmp";
    std::string stagedCopy = staging + "/" + Basename(szDst);
    if (MakeFreshFolder(staging.c_str(), 0777) != 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_STAGING);
        Log(LOG_ERR, "%s:%d Failed to mkdir = %s, zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__, staging.c_str(),
            ZUVLCErrGet());
        return -1;
    }
    if (RemoveTree(stagedCopy.c_str()) != 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_CLEAN);
        Log(LOG_ERR, "%s:%d Failed to clean share at path : %s, zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__,
            stagedCopy.c_str(), ZUVLCErrGet());
        return -1;
    }
    if (ZUVOCopyFileCopyDirectory(szSrc, stagedCopy.c_str(), pOpt) != 0) {
        RemoveTree(stagedCopy.c_str());
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_COPY);
        Log(LOG_ERR, "%s:%d Failed to copy share to other volume:%s, szDestPath:%s, zuvoerr=[0x%04X]", __FILE_NAME__,
            __LINE__, szSrc, stagedCopy.c_str(), ZUVLCErrGet());
        return -1;
    }
    return 0;
}
