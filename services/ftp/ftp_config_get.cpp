// Reads the FTP settings of "/etc/zuvoinfo.conf" into a cleared record. Returns 0; -1 when a key cannot be
// read (for example a port text too long for its field); the fields read until then stay.
#include <cstring>
#include <strings.h>

#include "services/ftp/ftp_internal.h"
#include "zuvocore/err.h"
#include "zuvoservices/ftp.h"

using namespace zuvo::services::ftp;

namespace {

// Plain only, secure only, or both, as the daemon's start-up wants it.
int ReadSslMode(int *pMode)
{
    *pMode = 0;
    char buf[64];
    int r = ReadKey(kInfoConf, "runftpd", buf, sizeof buf);
    if (r < 0) {
        return -1;
    }
    if (::strcasecmp(buf, "yes") != 0) {
        return 0;
    }
    r = ReadKey(kInfoConf, "ftpenablessl", buf, sizeof buf);
    if (r < 0) {
        return -1;
    }
    if (r > 0) {
        if (::strcasecmp(buf, "nosecure") == 0) {
            *pMode = 1;
        } else if (::strcasecmp(buf, "onlysecure") == 0) {
            *pMode = 2;
        } else if (::strcasecmp(buf, "both") == 0) {
            *pMode = 3;
        }
        return 0;
    }
    int onlySsl = 0;
    if (ReadFlag("ftponlyssl", &onlySsl) != 0) {
        return -1;
    }
    *pMode = onlySsl ? 2 : 3;
    return 0;
}

} // namespace

int ZUVOFtpConfigGet(ZUVO_FTP_CONF *pConf)
{
    if (pConf == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::memset(pConf, 0, sizeof *pConf);
    int r = ReadKey(kInfoConf, "ftpport", pConf->szPort, sizeof pConf->szPort);
    if (r < 0) {
        return -1;
    }
    if (r == 0) {
        std::strcpy(pConf->szPort, "21");
    }
    if (ReadKey(kInfoConf, "ftpanonymousroot", pConf->szAnonymousRoot, sizeof pConf->szAnonymousRoot) < 0 ||
        ReadFlag("ftp_trans_ext_ip", &pConf->blExtIp) != 0 || ReadFlag("ftpflowcontrol", &pConf->blFlowControl) != 0 ||
        ReadNumber("ftpmaxuploadrate", &pConf->maxUploadRate) != 0 ||
        ReadNumber("ftpmaxdownloadrate", &pConf->maxDownloadRate) != 0 ||
        ReadFlag("ftpanonymouslogin", &pConf->blAnonymousLogin) != 0 ||
        ReadFlag("ftpanonymouschroot", &pConf->blAnonymousChroot) != 0 ||
        ReadNumber("ftplowport", &pConf->lowPort) != 0 || ReadNumber("ftphighport", &pConf->highPort) != 0 ||
        ReadSslMode(&pConf->sslMode) != 0 || ReadFlag("ftpsupportutf8", &pConf->blUtf8) != 0 ||
        ReadNumber("ftpmaxconnperip", &pConf->maxConnPerIp) != 0 || ReadFlag("ftpxferlog", &pConf->blXferLog) != 0 ||
        ReadFlag("ftp_enable_fxp", &pConf->blFxp) != 0 || ReadFlag("ftpUserChroot", &pConf->blUserChroot) != 0) {
        return -1;
    }
    return 0;
}
