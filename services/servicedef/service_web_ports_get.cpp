// For each skipped name: the virtual-host step for the HTTP and the HTTPS virtual-host file, then the ports of
// the known service of that name cleared from the in-use array when it uses the protocol. Returns 1 when a
// virtual-host port lies in the range, 0; -1 (0x0D00 for a missing list or array).
#include <syslog.h>

#include "platform/platform.h"
#include "services/servicedef/servicedef_internal.h"
#include "zuvocore/err.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;

int ZUVOServiceWebPortsGet(const ZUVLSZLIST *pSkip, ZUVO_FW_SERVICE *pKnown, int *pInUse, int count, int low,
                           int high, int protocol)
{
    if (pSkip == nullptr || pKnown == nullptr || pInUse == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        zuvo::platform::Log(LOG_ERR, "%s:%d Invalid Argument!!" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    for (int i = 0; i < pSkip->nItem; ++i) {
        const char *name = ZUVLCSzListGet(pSkip, i);
        // Both files are read before either answer counts, so that the clearing of the first is not lost.
        const int http = ZUVOServiceVHostPortsGet(name, "http", kVHostHttp, low, high, pInUse, count);
        const int https = ZUVOServiceVHostPortsGet(name, "https", kVHostHttps, low, high, pInUse, count);
        if (http < 0 || https < 0) {
            return -1;
        }
        if (http > 0 || https > 0) {
            return 1;
        }
        const ZUVO_FW_SERVICE *service = ZUVOFirewallServiceFind(pKnown, name);
        if (service != nullptr && (service->dstProtocol & protocol) != 0 && service->pDstPorts != nullptr &&
            ZUVOServiceUsedPortsClear(service, pInUse, count) != 0) {
            return -1;
        }
    }
    return 0;
}
