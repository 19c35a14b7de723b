// Whether SFTP is switched on and its server runs: the SSH daemon serves it on port 22, a daemon of its own
// on any other port. Returns 1 or 0.
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/proc.h"
#include "zuvoservices/ftp.h"

using zuvo::platform::Log;

int ZUVOSftpIsRunning(void)
{
    ZUVO_SFTP_CONF conf{};
    if (ZUVOSftpConfigGet(ZUVO_SFTP_CONF_SETTINGS, &conf) != 0) {
        Log(LOG_ERR, "%s (%d) Failed to get SFTP original config.", __FILE_NAME__, __LINE__);
        return 0;
    }
    const int enabled = conf.blEnabled;
    const int port = conf.port;
    ZUVOSftpConfFree(&conf);
    if (!enabled) {
        return 0;
    }
    return ZUVLCProcIsProcAlive(port == 22 ? "sshd" : "sftpd") == 1 ? 1 : 0;
}
