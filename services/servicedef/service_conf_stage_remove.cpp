// Removes every chosen copy, trying all of them. Returns 0; -1 when the request is bad (0x0D00) or any
// removal failed.
#include <vector>

#include "services/servicedef/service_conf_stage.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;

int ZUVOServiceConfStageRemove(const ZUVO_SERVICE_CONF_SET_REQ *pReq)
{
    std::vector<StageArea> areas;
    if (!StageAreas(pReq, &areas)) {
        return -1;
    }
    int ret = 0;
    for (const StageArea &area : areas) {
        if (ZUVOServiceConfDirRemove(area.copy.c_str()) != 0) {
            ret = -1;
        }
    }
    return ret;
}
