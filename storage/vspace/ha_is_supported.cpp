// HA layers exist only while the cluster runs. Returns 1 or 0.
#include "storage/vspace/vspace_ha_fcache.h"
#include "zuvostorage/ha.h"

extern "C" int HA_IsSupported(void)
{
    return ZUVOHAIsRunning();
}
