// Stops the running whole-disk copy of a disk by killing its process.
// Returns 0 when no copy runs or it was killed, -1 on failure.
#include <csignal>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/disk.h"

extern "C" int ZUVODiskDDStatusGet(const char *szDiskPath)
{
    if (szDiskPath == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    int pid = -1;
    if (DiskDDProgressFileFind(szDiskPath, nullptr, 0, &pid) != 0) {
        return 0;
    }
    if (kill(pid, SIGKILL) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d failed to kill %d, errno=%m", __FILE_NAME__, __LINE__, pid);
        return -1;
    }
    return 0;
}
