// Switches the FTP server on (op 1) or off (op 0): the setting first, then its init script, whose exit
// status is not looked at. Returns 0; -1 (0x0D00 for another op).
#include "core/internal.h"
#include "services/daemon/daemon_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/info.h"
#include "zuvoservices/daemon.h"

using namespace zuvo::services::daemon;

int ZUVOServiceFtp(int op)
{
    ZUVLC_CHECK_ARG(op == 1 || op == 0, -1);
    if (ZUVLCINFOSetKeyValue("runftpd", op == 1 ? "yes" : "no") != 0) {
        return -1;
    }
    return RunScript("S99ftpd.sh", op == 1 ? "start" : "stop") < 0 ? -1 : 0;
}
