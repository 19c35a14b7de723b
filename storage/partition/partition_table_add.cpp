// Writes an MS-DOS partition-table signature on a disk. Returns 0, or -1 when the tool fails.
#include <syslog.h>

#include "platform/platform.h"
#include "storage/partition/partition_internal.h"

extern "C" int ZUVOPartitionTableAdd(const char *szDiskPath)
{
    if (szDiskPath == nullptr) {
        return -1;
    }
    int rc = zuvo::storage::detail::PartitionToolRun("/sbin/sfdisk", {"-M1", szDiskPath}, nullptr);
    if (rc != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to add ms-dos signature to %s, err=%d", __FILE_NAME__, __LINE__,
                            szDiskPath, rc);
        return -1;
    }
    return 0;
}
