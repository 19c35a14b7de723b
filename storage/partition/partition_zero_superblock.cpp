// Wipes the md superblock of one partition of a disk. Returns 0 or -1.
#include <syslog.h>

#include "platform/platform.h"
#include "storage/partition/partition_internal.h"
#include "zuvostorage/disk.h"

extern "C" int ZUVOPartitionZeroSuperblock(const char *szDisk, int num)
{
    char path[128];
    if (szDisk == nullptr || num <= 0 || ZUVODiskDevicePartitionPathGet(szDisk, num, path, sizeof(path)) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    return zuvo::storage::detail::PartitionToolRun("/sbin/mdadm", {"--zero-superblock", path}, nullptr) == 0 ? 0 : -1;
}
