// Writes the path of a share into the buffer. A path that does not fit is refused rather than cut, since a
// cut path names another folder. Returns 0; -1 (0x0D00, 0x0100, or the lookup's code).
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "zuvoshares/share_lookup.h"

int ZUVOSharePathGet(const char *szShareName, char *szPath, int cbPath)
{
    ZUVLC_CHECK_ARG_TEXT(szShareName != nullptr, "((void *)0) != szShareName", -1);
    ZUVLC_CHECK_ARG_TEXT(szPath != nullptr, "((void *)0) != szPath", -1);
    ZUVLC_CHECK_ARG_TEXT(cbPath > 0, "0 < cbPath", -1);
    ZUVOSHARE *share = nullptr;
    zuvo::core::UniqueMalloc<ZUVOSHARE> holder;
    const int r = ZUVOShareGet(szShareName, &share);
    holder.reset(share);
    if (r != 0) {
        return -1;
    }
    if (share->szPath == nullptr || share->szPath[0] == '\0') {
        zuvo::platform::Log(LOG_ERR, "%s:%d Cannot get the path of %s.", __FILE_NAME__, __LINE__, szShareName);
        ZUVLC_ERR_SET(ZUVO_ERR_SHARE_PATH);
        return -1;
    }
    const size_t len = std::strlen(share->szPath);
    if (len >= static_cast<size_t>(cbPath)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    std::memcpy(szPath, share->szPath, len + 1);
    return 0;
}
