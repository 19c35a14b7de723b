// Sets the copy destination of kind to the default share "public" when it exists, else clears it.
// Returns 0 or -1.
#include <syslog.h>

#include "core/internal.h"
#include "zuvoshares/copydest.h"
#include "zuvoshares/share_lookup.h"

// Looks the default share up twice: the existence check gives its stored name, and that name
// fetches the whole record, whose path the setter needs to measure free room. A kind other than 1
// or 2 fails in the check, before anything is written.
int USBCopySetUsbCopyFolderToDefault(int kind)
{
    using zuvo::platform::Log;
    char szName[492];
    const int exists = CheckUsbDefaultFolderExist(kind, szName, sizeof szName);
    if (exists < 0) {
        Log(LOG_ERR, "%s:%d Failed to CheckUsbDefaultFolderExist", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (exists == 0) {
        // The null record makes the setter store an empty value, the "none chosen" state.
        if (USBCopySetDestFolder(kind, nullptr) != 0) {
            Log(LOG_ERR, "%s:%d USBCopySetDestFolder(SZK_EMPTY_FOLDER_DEFAULT) fail", __FILE_NAME__, __LINE__);
            return -1;
        }
        return 0;
    }
    ZUVOSHARE *pShare = nullptr;
    const int got = ZUVOShareGet(szName, &pShare);
    zuvo::core::UniqueMalloc<ZUVOSHARE> holder(pShare);
    // A share deleted since the check fails here, leaving the stored destination unchanged.
    if (got != 0) {
        Log(LOG_ERR, "%s:%d Failed to get share naming: %s", __FILE_NAME__, __LINE__, szName);
        return -1;
    }
    if (USBCopySetDestFolder(kind, pShare) != 0) {
        Log(LOG_ERR, "%s:%d USBCopySetDestFolder(SZK_USBCOPY_FOLDER_DEFAULT) fail", __FILE_NAME__, __LINE__);
        return -1;
    }
    return 0;
}
