// Writes the copy destination of kind into the buffer. A destination that is missing, or names a share
// that no longer exists, is first set back to the default; an empty one (none chosen) stays. Returns 0; -1
// (0x0D00 for bad arguments).
#include <syslog.h>

#include "core/internal.h"
#include "shares/copydest/copydest_internal.h"
#include "zuvocore/file.h"
#include "zuvoshares/copydest.h"
#include "zuvoshares/share_lookup.h"

int USBCopyGetDestFolder(int kind, char *szBuf, int cbBuf)
{
    using zuvo::platform::Log;
    namespace cd = zuvo::shares::copydest;
    if (szBuf == nullptr || kind == 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const cd::Keys *keys = cd::KeysOf(kind);
    if (keys == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to get destination folder of USB device copy", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int got = ZUVLCFileGetKeyValue(cd::kInfo, keys->dest, szBuf, cbBuf, 0);
    if (got < 0) {
        Log(LOG_ERR, "%s:%d Failed to get destination folder of USB device copy", __FILE_NAME__, __LINE__);
        return -1;
    }
    bool repair = got == 0;
    if (got > 1) {
        ZUVOSHARE *pShare = nullptr;
        repair = ZUVOShareGet(szBuf, &pShare) != 0;
        ZUVOShareFree(pShare);
    }
    if (!repair) {
        return 0;
    }
    if (USBCopySetUsbCopyFolderToDefault(kind) != 0) {
        Log(LOG_ERR, "%s:%d Failed to set destination folder of USB device copy", __FILE_NAME__, __LINE__);
        return -1;
    }
    got = ZUVLCFileGetKeyValue(cd::kInfo, keys->dest, szBuf, cbBuf, 0);
    if (got < 0) {
        Log(LOG_ERR, "%s:%d Failed to get destination folder of USB device copy", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (got == 0 && cbBuf > 0) {
        szBuf[0] = '\0';
    }
    return 0;
}
