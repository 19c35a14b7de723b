// 1 when SCSI host number host is a port multiplier, else 0.
#include <cstdio>

#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxHostNumIsPortMultiplier(unsigned host)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/sys/class/scsi_host/host%u/", host);
    return ZUVOEBoxHostIsPortMultiplier(path);
}
