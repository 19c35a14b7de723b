// The name of partition partNum of a disk ("sda" and 3 give "sda3"). Returns 0 or -1.
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/disk/disk_internal.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"

// Drops a leading "/dev/" and puts the decimal number straight behind the rest, so "/dev/sda" and
// 3 also give "sda3". Names that begin with "zuvoboot" are refused before the output buffer is
// written.
extern "C" int ZUVODiskDevicePartitionNameGet(const char *szDisk, int partNum, char *szPartitionPath,
                                              int cbPartitionPath)
{
    if (szDisk == nullptr || partNum == 0 || szPartitionPath == nullptr || cbPartitionPath <= 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d out put szPartitionPath can not be NULL and path length can't be zero",
                            __FILE_NAME__, __LINE__);
        return -1;
    }
    const char *name = zuvo::storage::detail::DiskWithoutDev(szDisk);
    if (std::strncmp(name, "zuvoboot", 8) == 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d we don't generate zuvoboot partition name here", __FILE_NAME__, __LINE__);
        return -1;
    }
    // snprintf returns the length without the terminator, so a result equal to the buffer size
    // already means a cut name: "sda3" needs 5 bytes.
    int n = std::snprintf(szPartitionPath, cbPartitionPath, "%s%d", name, partNum);
    if (n < 0 || n >= cbPartitionPath) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    return 0;
}
