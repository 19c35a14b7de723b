// Fills the settings part of an SFTP record: the switch, the FTP flags that SFTP shares, the port and the
// anonymous root. Returns 0; -1 with the record's contents released.
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <syslog.h>

#include "core/internal.h"
#include "services/ftp/ftp_internal.h"
#include "zuvocore/err.h"
#include "zuvoservices/ftp.h"

using namespace zuvo::services::ftp;
using zuvo::platform::Log;

// Builds the SFTP settings from the FTP record plus the SFTP keys for port and switch. Both reads
// that can fail the call come before the first write to the record. Each later failure path, like
// those two, frees the record's contents, including its user list, so the caller must pass a
// record that is zeroed or was filled before.
int ZUVOSftpConfigRead(ZUVO_SFTP_CONF *pConf)
{
    if (pConf == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVO_FTP_CONF ftp;
    if (ZUVOFtpConfigGet(&ftp) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get ftp config. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        ZUVOSftpConfFree(pConf);
        return -1;
    }
    char port[16];
    if (ReadKey(kInfoConf, "sftpPort", port, sizeof port) < 0) {
        Log(LOG_ERR, "%s:%d Failed to get sftpPort of zuvoinfo.conf. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
            ZUVLC_ERR_ARGS);
        ZUVOSftpConfFree(pConf);
        return -1;
    }
    char run[64];
    // An unreadable switch counts as off and does not fail the call.
    pConf->blEnabled = ReadKey(kInfoConf, "runsftp", run, sizeof run) > 0 && ::strcasecmp(run, "yes") == 0;
    pConf->blUserChroot = ftp.blUserChroot;
    pConf->blAnonymousLogin = ftp.blAnonymousLogin;
    pConf->blAnonymousChroot = ftp.blAnonymousChroot;
    pConf->blXferLog = ftp.blXferLog;
    pConf->port = static_cast<int>(std::strtol(port, nullptr, 10));
    // Empty or non-numeric text converts to 0 and so becomes 22, while "2222" stays 2222.
    if (pConf->port == 0) {
        pConf->port = 22;
    }
    // Frees the root of an earlier read, so a record can be refilled.
    std::free(pConf->szAnonymousRoot);
    pConf->szAnonymousRoot = nullptr;
    if (ftp.szAnonymousRoot[0] != '\0') {
        pConf->szAnonymousRoot = ::strdup(ftp.szAnonymousRoot);
        if (pConf->szAnonymousRoot == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            ZUVOSftpConfFree(pConf);
            return -1;
        }
    }
    return 0;
}
