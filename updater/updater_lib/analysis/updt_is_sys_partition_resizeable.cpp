#include <climits>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/analysis/analysis.h"
#include "zuvostorage/partition.h"

// The two system-partition sizes of the old disk layouts that can grow, once partition 3 starts far enough
// into the disk to leave the room. Returns 1 or 0.
int UPDTIsSysPartitionResizeable(uint64_t ullSectors)
{
    unsigned long long start = 0;
    unsigned int type = 0;
    if (ZUVOPartitionInfoGet(3, "/dev/hda", &start, &type) == ULLONG_MAX) {
        zuvo::platform::Log(LOG_ERR, "%s:%d RCPartitionConfigs(/dev/hda3) failed", __FILE_NAME__, __LINE__);
        return 0;
    }
    if (start <= 1333331) {
        zuvo::platform::Log(LOG_ERR, "%s:%d System Partition is not resizeable. (%llu)", __FILE_NAME__, __LINE__,
                            start);
        return 0;
    }
    return ullSectors == 273042 || ullSectors == 530082;
}
