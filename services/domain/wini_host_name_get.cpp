// The appliance's NetBIOS name: the first "netbios name" of smb.conf, else the host name. Returns 0; -1 (a
// buffer below 64 bytes; no name, logged, with the buffer emptied).
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/file.h"
#include "zuvoservices/domain.h"
#include "zuvoservices/net.h"

using namespace zuvo::services::domain;

int WINIHostNameGet(char *szBuf, int cbBuf)
{
    if (szBuf == nullptr || cbBuf < 64) {
        return -1;
    }
    if (ZUVLCFileGetKeyValue(kSmbConf, "netbios name", szBuf, cbBuf, 0) > 0) {
        return 0;
    }
    char host[64] = {};
    if (ZUVOILnxGetHostname(host) == 1) {
        CopyCut(host, szBuf, cbBuf);
        return 0;
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d can't get HostName", __FILE_NAME__, __LINE__);
    szBuf[0] = '\0';
    return -1;
}
