// Reads the SFTP settings (flag 1) and the users confined to their homes (flag 2) into the caller's record.
// Returns 0; -1 for a NULL record or unreadable settings. A user list that cannot be had leaves the record's
// list NULL and is no failure.
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/err.h"
#include "zuvoservices/ftp.h"

using zuvo::platform::Log;

int ZUVOSftpConfigGet(int flags, ZUVO_SFTP_CONF *pConf)
{
    if (pConf == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if ((flags & ZUVO_SFTP_CONF_SETTINGS) && ZUVOSftpConfigRead(pConf) != 0) {
        return -1;
    }
    if (flags & ZUVO_SFTP_CONF_CHROOT_USERS) {
        ZUVLCSzListFree(pConf->pChrootUsers);
        pConf->pChrootUsers = ZUVLCSzListAlloc(1024);
        if (pConf->pChrootUsers == nullptr) {
            Log(LOG_ERR, "%s:%d Failed to malloc for list. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        } else if (ZUVOFtpChrootUserEnum(&pConf->pChrootUsers) < 0) {
            Log(LOG_ERR, "%s:%d Failed to get chroot user list. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                ZUVLC_ERR_ARGS);
            ZUVLCSzListFree(pConf->pChrootUsers);
            pConf->pChrootUsers = nullptr;
        }
    }
    return 0;
}
