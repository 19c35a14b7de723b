// Adds to *ppList the overlaps of every item of szPorts (ranges joined by sepPorts) with every item of
// szOther (ranges joined by sepOther). Returns 1 when there was any, 0 when none; -1 for bad arguments or a
// malformed item of either text.
#include <string>

#include "services/servicedef/servicedef_internal.h"
#include "zuvocore/err.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;

int ZUVOServicePortListParse(const char *szPorts, const char *szOther, char sepPorts, char sepOther,
                             ZUVO_SERVICE_CONF_PORT **ppList)
{
    if (szPorts == nullptr || szOther == nullptr || ppList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int found = 0;
    for (const std::string &item : SplitTrimmed(TrimBlanks(szPorts), ',')) {
        if (item.empty()) {
            continue;
        }
        unsigned low = 0, high = 0;
        bool range = false;
        if (!PortItemParse(item, sepPorts, &low, &high, &range)) {
            return -1;
        }
        const int r = ZUVOServicePortTextParse(static_cast<int>(low), range ? static_cast<int>(high) : -1, szOther,
                                               sepOther, ppList);
        if (r < 0) {
            return -1;
        }
        found |= r;
    }
    return found;
}
