#include <string>
#include <sys/stat.h>

#include "shares/copy/copy_internal.h"

// The place step of the two-step move: the destination is cleared and the staged copy "@tmp/<name>" beside it
// moved into its place; unless blKeepSrc, the source folder goes afterwards. Returns 0; -1 (0x0D00, 0x3900,
// 0x3A00).
extern "C" int CopyDirFromTmp(const char *szSrc, const char *szDst, int blKeepSrc)
{
    using namespace zuvo::shares::copy;
    using zuvo::platform::Log;
    if (szSrc == nullptr || szDst == nullptr || szSrc[0] == '\0' || szDst[0] == '\0') {
        Log(LOG_ERR, "%s:%d Parameters error.", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string stagedCopy = Dirname(szDst) + "/@tmp/" + Basename(szDst);
    bool ok = false;
    if (RemoveTree(szDst) != 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_CLEAN);
        Log(LOG_ERR, "%s:%d Failed to clean share at path : %s, zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__, szDst,
            ZUVLCErrGet());
    } else if (Run("/bin/mv", "-f", stagedCopy.c_str(), szDst) != 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_PLACE);
        Log(LOG_ERR, "%s:%d Failed to change share to other volume:%s, szDestPath:%s, zuvoerr=[0x%04X]", __FILE_NAME__,
            __LINE__, stagedCopy.c_str(), szDst, ZUVLCErrGet());
    } else {
        ok = true;
    }
    if (!ok) {
        if (RemoveTree(stagedCopy.c_str()) != 0) {
            Log(LOG_ERR, "%s:%d Failed to remove the dir which path = %s and type = [0]", __FILE_NAME__, __LINE__,
                stagedCopy.c_str());
        }
        return -1;
    }
    ::chmod(szDst, 0777);
    if (blKeepSrc == 0 && RemoveTree(szSrc) != 0) {
        Log(LOG_ERR, "%s:%d Failed to remove the dir which path =%s and type = [0]", __FILE_NAME__, __LINE__, szSrc);
    }
    return 0;
}
