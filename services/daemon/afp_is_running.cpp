// Whether the AFP server is switched on ("runafp" present and not "no") and its process is alive. Returns 1
// or 0.
#include <strings.h>

#include "services/daemon/daemon_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/proc.h"
#include "zuvoservices/daemon.h"

using namespace zuvo::services::daemon;

int ZUVOAfpIsRunning(void)
{
    char value[20];
    if (ZUVLCFileGetKeyValue(kInfoConf, "runafp", value, sizeof value, 0) <= 0 || ::strcasecmp(value, "no") == 0) {
        return 0;
    }
    return ZUVLCProcIsAliveByPidFile("/var/run/afpd.pid") == 1 ? 1 : 0;
}
