// The common layout version of a list of disks. Returns the number of disks, or -1 when a layout is not
// recognised or differs from the disk before it.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvocore/info.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/partition.h"

extern "C" int ZUVOPartitionLayoutGetByDisk(ZUVLSZLIST *pDiskList, int *pVersion)
{
    if (pDiskList == nullptr || pDiskList->nItem <= 0 || pVersion == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d BAD PARAMETERS", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int raid = ZUVLCConfSupportRaid();
    int last = -1;
    for (int i = 0; i < pDiskList->nItem; ++i) {
        const char *disk = ZUVLCSzListGet(pDiskList, i);
        int version = 0;
        if (disk == nullptr || ZUVOPartitionCheckLayout(disk, raid, &version) != 1) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Partition layout is not recognized on disk '%s'", __FILE_NAME__,
                                __LINE__, disk ? disk : "");
            return -1;
        }
        if (i > 0 && version != last) {
            zuvo::platform::Log(LOG_ERR,
                                "%s:%d Partition layout is not the same of disk '%s' (layout version: %d), last "
                                "version layout is '%d'",
                                __FILE_NAME__, __LINE__, disk, version, last);
            return -1;
        }
        last = version;
    }
    *pVersion = last;
    return pDiskList->nItem;
}
