// Removes a service's data: its share with the share's data, or its own hidden or database folder. A link
// target is removed only when it is that folder on a volume. Returns 0; -1.
#include <cerrno>
#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "services/service/service_internal.h"
#include "shares/copy/copy_internal.h"
#include "zuvocore/plugin.h"
#include "zuvoservices/daemon.h"
#include "zuvoshares/share.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/share_set.h"

using namespace zuvo::services::service;

// A share is deleted through the share library and the file servers are then reloaded; a hidden or
// database folder is deleted with rm at linkTarget. The record must therefore already carry its
// linkTarget, as ZUVOServiceSettingGet fills it in. The service's link itself is not touched here.
int ZUVOServiceShareRemove(ZUVO_SERVICE_INFO *pInfo)
{
    using zuvo::platform::Log;
    if (pInfo == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (pInfo->shareType == ZUVO_SERVICE_TYPE_SHARE) {
        ZUVOSHARE *pShare = nullptr;
        if (ZUVOShareGet(pInfo->name, &pShare) != 0) {
            ZUVOShareFree(pShare);
            Log(LOG_ERR, "%s:%d [%X]ZUVOShareGetCaseLess , ShareName=%s", __FILE_NAME__, __LINE__,
                static_cast<unsigned>(ZUVLCErrGet()), pInfo->name);
            ZUVLC_ERR_SET(ZUVO_ERR_SHARE_NOT_FOUND);
            return -1;
        }
        // The name points into pShare, so pShare may be freed only after the delete and the error
        // log below.
        char *names[] = {pShare->szName};
        ZUVLMRESULT *pResult = ZUVLCMResultAlloc();
        // Without a result record nothing is deleted, and the call fails like a refused delete.
        int rc = pResult != nullptr ? ZUVOShareDelete(names, 1, 1, &pResult) : -1;
        ZUVLCMResultFree(pResult);
        if (rc != 0) {
            Log(LOG_ERR, "%s:%d [%X] Failed to remove share %s", __FILE_NAME__, __LINE__,
                static_cast<unsigned>(ZUVLCErrGet()), pShare->szName);
            ZUVOShareFree(pShare);
            return -1;
        }
        ZUVOShareFree(pShare);
        ZUVOServiceFileServerReload();
        return 0;
    }
    if (pInfo->shareType != ZUVO_SERVICE_TYPE_HIDDEN && pInfo->shareType != ZUVO_SERVICE_TYPE_DATABASE) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    // A target that cannot be read or is no folder counts as already removed.
    if (::stat(pInfo->linkTarget, &st) != 0 || !S_ISDIR(st.st_mode)) {
        return 0;
    }
    // linkTarget was read from a link, which can name any folder, so this check must stay ahead of
    // the recursive delete.
    if (!IsServiceDataPath(*pInfo, pInfo->linkTarget)) {
        Log(LOG_ERR, "%s:%d Refused to remove %s: not the data folder of %s", __FILE_NAME__, __LINE__,
            pInfo->linkTarget, pInfo->name);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // Only a negative result of Run counts as failure by itself; lstat then decides whether the
    // folder is really gone.
    if (zuvo::shares::copy::Run("/bin/rm", "-Rf", pInfo->linkTarget) < 0 || ::lstat(pInfo->linkTarget, &st) == 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_CLEAN);
        Log(LOG_ERR, "%s:%d Failed to rmdir : %s", __FILE_NAME__, __LINE__, pInfo->linkTarget);
        return -1;
    }
    return 0;
}
