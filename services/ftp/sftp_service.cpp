// Starts, stops, restarts or reloads the SFTP service (actions 1, 2, 3 and 0). A reload on port 22 goes
// through the SSH daemon's own tool, on any other port a SIGHUP reaches the SFTP server processes. Returns 0;
// -1.
#include <syslog.h>

#include "core/internal.h"
#include "services/ftp/ftp_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/proc.h"
#include "zuvoservices/ftp.h"

using namespace zuvo::services::ftp;
using zuvo::platform::Log;

int ZUVOSftpService(int action)
{
    const char *arg = nullptr;
    switch (action) {
    case ZUVO_SFTP_START:
        arg = "start";
        break;
    case ZUVO_SFTP_STOP:
        arg = "stop";
        break;
    case ZUVO_SFTP_RESTART:
        arg = "restart";
        break;
    case ZUVO_SFTP_RELOAD:
        break;
    default:
        Log(LOG_ERR, "%s:%d Unknown action: %d", __FILE_NAME__, __LINE__, action);
        return -1;
    }
    if (arg != nullptr) {
        // The script's exit status is not looked at: only a child that could not run counts.
        if (ZUVLCProcExec(kSftpScript, arg, nullptr, nullptr, nullptr) < 0) {
            Log(LOG_ERR, "%s:%d Failed restart SFTP. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
            return -1;
        }
        return 0;
    }
    ZUVO_SFTP_CONF conf{};
    if (ZUVOSftpConfigGet(ZUVO_SFTP_CONF_SETTINGS, &conf) != 0) {
        return -1;
    }
    int result = 0;
    if (conf.port == 22) {
        if (ZUVLCProcExec(kSshdUtils, "--hup", "sftpd", nullptr, nullptr) < 0) {
            Log(LOG_ERR, "%s:%d Failed hup SFTP. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
            result = -1;
        }
    } else {
        result = ZUVOSftpProcessHup();
    }
    ZUVOSftpConfFree(&conf);
    return result;
}
