#include <cerrno>
#include <fcntl.h>

#include "platform/platform.h"
#include "shares/ea/ea_copy_internal.h"

// Writes the attributes of szSrc's stream file into the AppleDouble file of szDst (which must exist).
// Returns 0; -1 (nothing to read, or no AppleDouble file), -2 (a file did not open or the copy failed).
extern "C" int EACopyStreamToStream(const char *szSrc, const char *szDst)
{
    using namespace zuvo::shares::ea;
    if (szSrc == nullptr || szDst == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueFd fdSrc(
        ZUVOEAOpen(ZUVO_EA_TYPE_FLAT, szSrc, ZUVO_EA_STREAM_NAME, O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
    if (!fdSrc) {
        return errno == ENOENT ? -1 : -2;
    }
    char ad[ZUVO_EA_MAXPATH + 1];
    if (ZUVOEAADPath(szDst, ad, sizeof(ad)) != 0) {
        return -2;
    }
    zuvo::core::UniqueFd fdDst(OpenPlainForRead(ad));
    if (!fdDst) {
        return errno == ENOENT ? -1 : -2;
    }
    // The stream code writes through the descriptor: reopen the checked file for writing.
    fdDst.reset(::open(ad, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fdDst) {
        return -2;
    }
    return ZUVOEASWriteToFd(fdSrc.get(), fdDst.get()) == 0 ? 0 : -2;
}
