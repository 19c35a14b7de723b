// Pools live on md arrays, so only models with RAID support have them. Returns 1 or 0.
#include "zuvocore/info.h"
#include "zuvostorage/lvm.h"

extern "C" int ZUVOLVMSupportRAIDCheck(void)
{
    return ZUVLCConfSupportRaid();
}
