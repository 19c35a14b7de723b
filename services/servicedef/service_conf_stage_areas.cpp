// The staging areas of a request: the service definition directory of its location, the firewall rules and
// the port-forwarding rule file, each with a copy named after the calling process.
#include <unistd.h>

#include "services/servicedef/service_conf_stage.h"
#include "services/servicedef/servicedef_internal.h"
#include "zuvocore/err.h"

namespace zuvo::services::servicedef {

namespace {

StageArea Area(const char *live)
{
    return {live, std::string(live) + ".tmp." + std::to_string(getpid())};
}

} // namespace

bool StageAreas(const ZUVO_SERVICE_CONF_SET_REQ *pReq, std::vector<StageArea> *pAreas)
{
    if (pReq == nullptr || (pReq->area & 0xF) == 0 || ((pReq->area & 4) != 0 && (pReq->location & 3) == 0)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return false;
    }
    pAreas->clear();
    if ((pReq->area & 4) != 0 && pReq->location == 1) {
        pAreas->push_back(Area(kZuvoServicesDir));
    }
    if ((pReq->area & 4) != 0 && pReq->location == 2) {
        pAreas->push_back(Area(kLocalServicesDir));
    }
    if ((pReq->area & 1) != 0) {
        pAreas->push_back(Area(kFirewallDir));
    }
    if ((pReq->area & 2) != 0) {
        pAreas->push_back(Area(ZUVOPortForwardRuleFileGet()));
    }
    return true;
}

std::vector<StageArea> AllStageAreas()
{
    return {Area(kZuvoServicesDir), Area(kLocalServicesDir), Area(kFirewallDir), Area(ZUVOPortForwardRuleFileGet())};
}

} // namespace zuvo::services::servicedef
