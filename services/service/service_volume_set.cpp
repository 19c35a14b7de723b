// Creates a service's data: its share (owned by the administrator, "System default shared folder"), or its
// hidden or database folder. A share that exists already counts as made. Returns 0; -1.
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "zuvoservices/daemon.h"
#include "zuvoservices/service.h"
#include "zuvoshares/share.h"
#include "zuvoshares/share_set.h"
#include "zuvostorage/fs_util.h"

// Checks the record and the path, then takes one of two routes by shareType. Types other than
// ZUVO_SERVICE_TYPE_SHARE only get the directory path made, and the call ends there without
// touching shares or the file server. For the share type a ZUVOSHARE is filled on the stack and
// passed to ZUVOShareSet, and the file server is reloaded afterwards.
int ZUVOServiceVolumeSet(ZUVO_SERVICE_INFO *pInfo, const char *szSharePath)
{
    using zuvo::platform::Log;
    ZUVLC_CHECK_ARG_TEXT(pInfo != nullptr, "((void *)0) != psInfo", -1);
    ZUVLC_CHECK_ARG_TEXT(szSharePath != nullptr, "((void *)0) != szSharePath", -1);
    ZUVLC_CHECK_ARG_TEXT(*szSharePath != '\0', "0 != *szSharePath", -1);
    if (pInfo->shareType < 0 || pInfo->shareType > ZUVO_SERVICE_TYPE_DATABASE) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (pInfo->shareType != ZUVO_SERVICE_TYPE_SHARE) {
        if (ZUVOFSMkdirP(szSharePath, nullptr, 1, 1024, 100, 0755) != 0) {
            Log(LOG_ERR, "%s:%d Failed to prepare path [%s] " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, szSharePath,
                ZUVLC_ERR_ARGS);
            return -1;
        }
        return 0;
    }
    bool surveillance = pInfo->id == ZUVO_SERVICE_SURVEILLANCE;
    char empty[] = "";
    // These are arrays rather than literals because the share's text fields take non-const
    // pointers; they must stay in scope until ZUVOShareSet returns.
    char admin[] = "admin";
    char comment[] = "System default shared folder";
    ZUVOSHARE share = {};
    share.szName = pInfo->name;
    share.szComment = comment;
    share.szPath = const_cast<char *>(szSharePath);
    share.szInvalidUsers = empty;
    // For surveillance, admin moves from the write list to the read list and the type turns
    // read-only; keep these three choices in step.
    share.szWriteList = surveillance ? empty : admin;
    share.szReadList = surveillance ? admin : empty;
    share.fType = surveillance ? ZUVO_SHARE_TYPE_READ : ZUVO_SHARE_TYPE_READ_WRITE;
    share.fBrowseable = 1;
    share.ftpFlags = 0;
    share.flags = ZUVOShareDefaultFlagGet(pInfo->name);
    // The error code is looked at only after a failure, and an existing share still goes on to the
    // reload.
    if (ZUVOShareSet(nullptr, &share, nullptr) != 0 && ZUVLCErrGet() != ZUVO_ERR_SHARE_EXISTS) {
        Log(LOG_ERR, "%s:%d [%X] failed to Set share", __FILE_NAME__, __LINE__, static_cast<unsigned>(ZUVLCErrGet()));
        return -1;
    }
    ZUVOServiceFileServerReload();
    return 0;
}
