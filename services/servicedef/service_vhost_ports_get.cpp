// The virtual-host step of the in-use check for one file of the web service szWebService: when szSkipped is
// that service ("http_extra" counts as "http"), its virtual-host ports are cleared from the in-use array;
// otherwise a virtual-host port between low and high is a collision. Returns 1 collision, 0; -1 (0x0D00 for a
// "maxvhost" outside 1..100, 0x2A00 when the file's ports cannot be read).
#include <cstdlib>
#include <cstring>
#include <syslog.h>
#include <vector>

#include "platform/platform.h"
#include "services/servicedef/servicedef_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoservices/servicedef.h"
#include "zuvoservices/vhost.h"

using namespace zuvo::services::servicedef;
using zuvo::platform::Log;

int ZUVOServiceVHostPortsGet(const char *szSkipped, const char *szWebService, const char *szFile, int low, int high,
                             int *pInUse, int count)
{
    if (szSkipped == nullptr || szWebService == nullptr || szFile == nullptr || (pInUse == nullptr && count > 0)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int maxVHost = 30;
    char value[32] = {};
    if (ZUVLCFileGetKeyValue(kInfoConf, "maxvhost", value, sizeof value, 0) > 0) {
        maxVHost = std::atoi(value);
    }
    if (maxVHost < 1 || maxVHost > 100) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        Log(LOG_ERR, "%s:%d wrong max vhost num: %d", __FILE_NAME__, __LINE__, maxVHost);
        return -1;
    }
    std::vector<int> ports(static_cast<size_t>(maxVHost));
    const int n = ZUVOVHostPortGet(szFile, ports.data(), maxVHost);
    if (n < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        Log(LOG_ERR, "%s:%d ZUVOVHostPortGet() failed!! file[%s]", __FILE_NAME__, __LINE__, szFile);
        return -1;
    }
    const bool own = std::strcmp(szSkipped, szWebService) == 0 ||
                     (std::strcmp(szWebService, "http") == 0 && std::strcmp(szSkipped, "http_extra") == 0);
    for (int i = 0; i < n; ++i) {
        if (own) {
            for (int j = 0; j < count; ++j) {
                if (pInUse[j] == ports[i]) {
                    pInUse[j] = 0;
                }
            }
        } else if (ports[i] >= low && ports[i] <= high) {
            return 1;
        }
    }
    return 0;
}
