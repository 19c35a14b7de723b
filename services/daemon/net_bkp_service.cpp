// Stops (action 1) or starts (action 2) the network-backup daemons. On models with SSH the SSH daemon, which
// carries backups over SSH, follows: started after a start, restarted after a stop. Returns 0; -1 (0x0D00,
// a script that cannot be run, 0x0A00 when the model's "supportssh" cannot be read).
#include <cstring>

#include "core/internal.h"
#include "services/daemon/daemon_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoservices/daemon.h"

using namespace zuvo::services::daemon;

int ZUVONetBkpService(int action)
{
    if (action != 1 && action != 2) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const char *arg = action == 1 ? "stop" : "start";
    if (RunScript("S84rsyncd.sh", arg) < 0 || RunScript("S85zuvonetbkpd.sh", arg) < 0) {
        return -1;
    }
    char value[16];
    if (ZUVLCFileGetKeyValue(kDefaultsConf, "supportssh", value, sizeof value, 0) <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    if (std::strcmp(value, "yes") != 0) {
        return 0;
    }
    return RunScript("S95sshd.sh", action == 2 ? "start" : "restart") < 0 ? -1 : 0;
}
