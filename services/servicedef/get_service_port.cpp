// Adds the port that a settings key of "/etc/zuvoinfo.conf" gives to the set; "ftplowport" and
// "ftphighport" add the range between the two. An absent key (for the range: either end) adds nothing.
// Returns 0; -1 when the file cannot be read, a value is no port, or adding fails.
#include <cstdlib>
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "services/servicedef/servicedef_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;
using zuvo::platform::Log;

namespace {

// 1 with the port, 0 when the key is absent, -1 when it cannot be read or is no port.
int ReadPort(const char *szKey, unsigned *pPort)
{
    char value[64] = {};
    const int r = ZUVLCFileGetKeyValue(kInfoConf, szKey, value, sizeof value, 0);
    if (r == 0 || (r < 0 && ZUVLCErrGet() == ZUVLC_ERR_NOT_FOUND)) {
        return 0;
    }
    if (r < 0) {
        Log(LOG_ERR, "%s:%d Failed to get [%s] info from [%s].", __FILE_NAME__, __LINE__, szKey, kInfoConf);
        return -1;
    }
    if (!ZUVOServiceConfPortIsLegal(value)) {
        return -1;
    }
    *pPort = static_cast<unsigned>(std::atoi(value));
    return 1;
}

} // namespace

int GetServicePort(const char *szKey, ZUVO_PORT_RANGE *pSet)
{
    if (szKey == nullptr || pSet == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVO_SERVICE_CONF_PORT node{};
    if (std::strcmp(szKey, "ftplowport") == 0 || std::strcmp(szKey, "ftphighport") == 0) {
        const int high = ReadPort("ftphighport", &node.lastPort);
        if (high <= 0) {
            return high;
        }
        const int low = ReadPort("ftplowport", &node.firstPort);
        if (low <= 0) {
            return low;
        }
        node.range = 1;
        if (node.firstPort > node.lastPort) {
            const unsigned t = node.firstPort;
            node.firstPort = node.lastPort;
            node.lastPort = t;
        }
    } else {
        const int r = ReadPort(szKey, &node.firstPort);
        if (r <= 0) {
            return r;
        }
    }
    return ZUVLPortRangeAdd(pSet, &node) == 0 ? 0 : -1;
}
