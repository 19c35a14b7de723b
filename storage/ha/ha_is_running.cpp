// Whether the high-availability service runs. A negative answer is kept in "/tmp/.ha.not.running", so that
// later questions in any process need not read the configuration. Returns 1 or 0.
#include <unistd.h>

#include "zuvocore/file.h"
#include "zuvocore/stat.h"
#include "zuvostorage/ha.h"

extern "C" int ZUVOHAIsRunning(void)
{
    if (access("/tmp/.ha.running", F_OK) == 0) {
        return 1;
    }
    if (access("/tmp/.ha.not.running", F_OK) == 0) {
        return 0;
    }
    if (ZUVLCFileCheckKeyValue("/etc.defaults/zuvoinfo.conf", "support_ha", "yes", 0) == 1 &&
        ZUVLCFileCheckKeyValue("/etc/zuvoinfo.conf", "runha", "yes", 0) == 1) {
        return 1;
    }
    ZUVLCFileTouch("/tmp/.ha.not.running");
    return 0;
}
