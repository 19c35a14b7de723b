// Moves every chosen copy over its live path; the first failure ends the commit, later areas staying as they
// were. Returns 0; -1 (0x0D00 for a bad request, else the mover's code).
#include <vector>

#include "services/servicedef/service_conf_stage.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;

int ZUVOServiceConfStageCommit(const ZUVO_SERVICE_CONF_SET_REQ *pReq)
{
    std::vector<StageArea> areas;
    if (!StageAreas(pReq, &areas)) {
        return -1;
    }
    for (const StageArea &area : areas) {
        if (ZUVOServiceConfPathCopy(area.copy.c_str(), area.live.c_str(), 1) != 0) {
            return -1;
        }
    }
    return 0;
}
