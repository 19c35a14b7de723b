#include <cstdio>
#include <string>

#include "shares/copy/copy_internal.h"
#include "zuvoshares/share_move.h"

// The copy step of the two-step move: szSrc is copied into a staging folder of this call's own below the
// "@tmp" beside szDst, so that a half-made copy never stands at the destination and no other move's staged
// copy is touched. The staged copy's path goes into szStaged. A copy that left anything out fails, and its
// staged entries are removed, unless the caller's move option made them the only copy. Returns 0; -1 (0x0D00,
// 0x3B00, 0xA600, 0x3C00, 0x0100).
extern "C" int CopyDirToTmp(const char *szSrc, const char *szDst, const ZUVO_COPY_OPT *pOpt, char *szStaged,
                            int cbStaged)
{
    using namespace zuvo::shares::copy;
    using zuvo::platform::Log;
    if (szSrc == nullptr || szDst == nullptr || szSrc[0] == '\0' || szDst[0] == '\0' || szStaged == nullptr ||
        cbStaged <= 0) {
        Log(LOG_ERR, "%s:%d Parameters error.", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    szStaged[0] = '\0';
    std::string tmp = Dirname(szDst) + "/@tmp";
    std::string name = Basename(szDst);
    std::string own;
    if (ZUVOShareSetDestFolder(tmp.c_str(), 1, 0777) != 0 || (own = MakeStagingDir(tmp, name)).empty()) {
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_STAGING);
        Log(LOG_ERR, "%s:%d Failed to mkdir = %s, zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__, tmp.c_str(),
            ZUVLCErrGet());
        return -1;
    }
    std::string stagedCopy = own + "/" + name;
    if (std::snprintf(szStaged, static_cast<size_t>(cbStaged), "%s", stagedCopy.c_str()) >= cbStaged) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        RemoveShareDir(own.c_str());
        szStaged[0] = '\0';
        return -1;
    }
    if (CopyTreeWhole(szSrc, stagedCopy.c_str(), pOpt) != 0) {
        int code = ZUVLCErrGet() == ZUVO_ERR_COPY_CANCELLED ? ZUVO_ERR_COPY_CANCELLED : ZUVO_ERR_COPY_COPY;
        if (pOpt != nullptr && pOpt->move != 0) {
            // The entries renamed into the staging folder exist nowhere else now.
            Log(LOG_ERR, "%s:%d Partly moved data of %s is kept in %s", __FILE_NAME__, __LINE__, szSrc, own.c_str());
        } else if (RemoveShareDir(own.c_str()) != 0) {
            Log(LOG_ERR, "%s:%d Failed to remove the dir which path = %s and type = [0]", __FILE_NAME__, __LINE__,
                own.c_str());
        }
        ZUVLC_ERR_SET(code);
        Log(LOG_ERR, "%s:%d Failed to copy share to other volume:%s, szDestPath:%s, zuvoerr=[0x%04X]", __FILE_NAME__,
            __LINE__, szSrc, stagedCopy.c_str(), ZUVLCErrGet());
        return -1;
    }
    return 0;
}
