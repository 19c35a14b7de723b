// Tells whether a volume may take a new service folder: an internal or expansion-unit volume must lie wholly in
// the main unit, unless the model supports spaces across units. Returns 1 or 0.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/info.h"
#include "zuvoservices/service.h"
#include "zuvostorage/space.h"
#include "zuvostorage/volume.h"

int ZUVOServiceNewVolumeCheck(const ZUVOVOLINFOLIST *pVol)
{
    using zuvo::platform::Log;
    if (pVol == nullptr) {
        return 0;
    }
    if ((pVol->kind != ZUVO_VOLUME_INTERNAL && pVol->kind != ZUVO_VOLUME_EUNIT) ||
        ZUVLCConfSupportCheck("supportraidcross") == 1) {
        return 1;
    }
    SPACE_FILTER filter = {};
    filter.szReference = pVol->szVolPath;
    SPACE_INFO *pList = nullptr;
    if (ZUVOSpaceInfoEnum(&filter, &pList) <= 0 || pList == nullptr) {
        Log(LOG_DEBUG, "%s:%d Failed to get space %s info", __FILE_NAME__, __LINE__, pVol->szVolPath);
        ZUVOSpaceInfoListFree(pList);
        return 0;
    }
    int type = pList->containerType;
    ZUVOSpaceInfoListFree(pList);
    if (type != ZUVO_SPACE_CONTAINER_INTERNAL) {
        Log(LOG_DEBUG, "%s:%d Space container type is %d", __FILE_NAME__, __LINE__, type);
        return 0;
    }
    return 1;
}
