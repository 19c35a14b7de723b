// Copies every area the request chooses to its copy; at the first failure every copy is removed again.
// Returns 0; -1 (0x0D00 for a bad request, else the copier's code).
#include <vector>

#include "services/servicedef/service_conf_stage.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;

int ZUVOServiceConfStageCreate(const ZUVO_SERVICE_CONF_SET_REQ *pReq)
{
    std::vector<StageArea> areas;
    if (!StageAreas(pReq, &areas)) {
        return -1;
    }
    for (const StageArea &area : areas) {
        if (ZUVOServiceConfPathCopy(area.live.c_str(), area.copy.c_str(), 0) != 0) {
            for (const StageArea &any : AllStageAreas()) {
                (void)ZUVOServiceConfDirRemove(any.copy.c_str());
            }
            return -1;
        }
    }
    return 0;
}
