#include <cerrno>
#include <fcntl.h>

#include "platform/platform.h"
#include "shares/ea/ea_copy_internal.h"

// Merges the attributes of szSrc's AppleDouble file into szDst's stream file (created when missing).
// Returns 0; -1 (no AppleDouble file to read), -2 (a file did not open or the copy failed).
extern "C" int EACopyStreamMerge(const char *szSrc, const char *szDst)
{
    using namespace zuvo::shares::ea;
    if (szSrc == nullptr || szDst == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char ad[ZUVO_EA_MAXPATH + 1];
    if (ZUVOEAADPath(szSrc, ad, sizeof(ad)) != 0) {
        return -1;
    }
    zuvo::core::UniqueFd fdSrc(OpenPlainForRead(ad));
    if (!fdSrc) {
        return errno == ENOENT ? -1 : -2;
    }
    char side[ZUVO_EA_MAXPATH + 1];
    if (EAPath(ZUVO_EA_TYPE_FLAT, szDst, ZUVO_EA_STREAM_NAME, side, sizeof(side)) != 0) {
        return -2;
    }
    ClearWriteTarget(side);
    zuvo::core::UniqueFd fdDst(
        ZUVOEAOpen(ZUVO_EA_TYPE_FLAT, szDst, ZUVO_EA_STREAM_NAME, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK));
    if (!fdDst) {
        return -2;
    }
    return ZUVOEASWriteToFd(fdSrc.get(), fdDst.get()) == 0 ? 0 : -2;
}
