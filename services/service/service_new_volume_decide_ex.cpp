// ZUVOServiceNewVolumeDecide over the mounted volumes.
#include "zuvoservices/service.h"

int ZUVOServiceNewVolumeDecideEx(const ZUVO_SERVICE_INFO *pInfo, char *szVolume, int cbVolume)
{
    return ZUVOServiceNewVolumeDecide(nullptr, pInfo, szVolume, cbVolume);
}
