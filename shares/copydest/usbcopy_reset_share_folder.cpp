// Follows the deletion of a share: when it was the copy destination of kind, the destination goes back to
// the default share, or is cleared when the deleted share was the default itself. Returns 1 reset, 0
// nothing to do, -1 failure.
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "shares/copydest/copydest_internal.h"
#include "zuvoshares/copydest.h"

int USBCopyResetShareFolder(int kind, const char *szShareName, const char *szCurrent)
{
    using zuvo::platform::Log;
    if (szShareName == nullptr || szCurrent == nullptr || kind == 0) {
        Log(LOG_ERR, "%s:%d Bad parameter", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (std::strcmp(szShareName, szCurrent) != 0) {
        return 0;
    }
    if (std::strcmp(szShareName, zuvo::shares::copydest::kDefaultShare) == 0) {
        if (USBCopySetDestFolder(kind, nullptr) != 0) {
            Log(LOG_ERR, "%s:%d USBCopySetDestFolder(SZK_EMPTY_FOLDER_DEFAULT) fail", __FILE_NAME__, __LINE__);
            return -1;
        }
    } else if (USBCopySetUsbCopyFolderToDefault(kind) != 0) {
        return -1;
    }
    return 1;
}
