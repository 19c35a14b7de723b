// Adds every item of a comma list of ports and "first:last" ranges to the set (numbers read as leading
// decimal digits, empty items skipped, ranges taken as written). Returns 0; -1 (logged; no error code).
#include <string>
#include <syslog.h>

#include "platform/platform.h"
#include "services/servicedef/servicedef_internal.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;
using zuvo::platform::Log;

int ZUVLPortRangeImport(ZUVO_PORT_RANGE *pSet, const char *szText)
{
    if (pSet == nullptr || szText == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters.", __FILE_NAME__, __LINE__);
        return -1;
    }
    for (const std::string &item : SplitTrimmed(szText, ',')) {
        if (item.empty()) {
            continue;
        }
        ZUVO_SERVICE_CONF_PORT node{};
        const size_t colon = item.find(':');
        node.firstPort = static_cast<unsigned>(LeadingNumber(item));
        if (colon != std::string::npos) {
            node.range = 1;
            node.lastPort = static_cast<unsigned>(LeadingNumber(std::string_view(item).substr(colon + 1)));
        } else {
            node.lastPort = node.firstPort;
        }
        if (ZUVLPortRangeAdd(pSet, &node) != 0) {
            Log(LOG_ERR, "%s:%d Failed to ZUVLPortRangeAdd().", __FILE_NAME__, __LINE__);
            return -1;
        }
    }
    return 0;
}
