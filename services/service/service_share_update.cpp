// Follows a share rename: the link of a service whose share had the old name goes, the link of a service whose
// share has the new name points at the new path. Returns 0 (-1 only for NULL arguments, 0x0D00).
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "zuvoservices/service.h"

int ZUVOServiceShareUpdate(const char *szOldName, const char *szNewName, const char *szNewPath)
{
    using zuvo::platform::Log;
    if (szOldName == nullptr || szNewName == nullptr || szNewPath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int oldId = ZUVOServiceIdGet(szOldName);
    if (oldId > 0 && ZUVOServiceLinkRemove(oldId) != 0) {
        Log(LOG_ERR, "%s:%d(%s) Failed to execute ZUVOServiceLinkRemove , SERV_SHARE_ID : %d.\n", __FILE_NAME__,
            __LINE__, "ZUVOServiceShareUpdate", oldId);
    }
    int newId = ZUVOServiceIdGet(szNewName);
    if (newId > 0 && ZUVOServiceLinkSet(newId, szNewPath) != 0) {
        Log(LOG_ERR,
            "%s:%d(%s) Failed to execute ZUVOServiceLinkSet , SERV_SHARE_ID : %d, share name : %s, volume : %s.\n",
            __FILE_NAME__, __LINE__, "ZUVOServiceShareUpdate", newId, szNewName, szNewPath);
    }
    return 0;
}
