// The device path of partition partNum of a disk ("/dev/sda3"). Returns 0 or -1.
#include <cstdio>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"

// Has ZUVODiskDevicePartitionNameGet build the bare name in a local buffer, then writes it behind
// "/dev/". That call also turns down a NULL disk, partition 0 and "zuvoboot" names, so these cases
// are not tested again here.
extern "C" int ZUVODiskDevicePartitionPathGet(const char *szDisk, int partNum, char *szPartitionPath,
                                              int cbPartitionPath)
{
    char name[128];
    if (ZUVODiskDevicePartitionNameGet(szDisk, partNum, name, sizeof(name)) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d fail to get device partition name", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (szPartitionPath == nullptr || cbPartitionPath <= 0) {
        return -1;
    }
    // "/dev/sda3" needs 10 bytes with its terminator.
    int n = std::snprintf(szPartitionPath, cbPartitionPath, "/dev/%s", name);
    if (n < 0 || n >= cbPartitionPath) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    return 0;
}
