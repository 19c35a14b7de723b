// The areas that a service-definition request chooses for staging, with their live and copy paths.
#pragma once

#include <string>
#include <vector>

#include "zuvoservices/servicedef.h"

namespace zuvo::services::servicedef {

struct StageArea {
    std::string live;
    std::string copy;
};

// Checks the request (0x0D00): given, area flags holding 1, 2, 4 or 8, and for flag 4 a location with bit 1
// or 2. The chosen areas in their fixed order; false for a bad request.
bool StageAreas(const ZUVO_SERVICE_CONF_SET_REQ *pReq, std::vector<StageArea> *pAreas);
// Every area a request may choose, for the clean-up after a failed copy.
std::vector<StageArea> AllStageAreas();

} // namespace zuvo::services::servicedef
