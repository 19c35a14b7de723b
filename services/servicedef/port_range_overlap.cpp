// Adds to pResult every port that lies in both sets (pResult is not emptied first). Returns 0; -1 (logged; no
// error code).
#include <syslog.h>

#include "platform/platform.h"
#include "zuvoservices/servicedef.h"

using zuvo::platform::Log;

int ZUVLPortRangeOverlap(const ZUVO_PORT_RANGE *pFirst, const ZUVO_PORT_RANGE *pSecond, ZUVO_PORT_RANGE *pResult)
{
    if (pFirst == nullptr || pSecond == nullptr || pResult == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters.", __FILE_NAME__, __LINE__);
        return -1;
    }
    const ZUVO_SERVICE_CONF_PORT *a = pFirst->pHead;
    const ZUVO_SERVICE_CONF_PORT *b = pSecond->pHead;
    while (a != nullptr && b != nullptr) {
        const unsigned lo = a->firstPort > b->firstPort ? a->firstPort : b->firstPort;
        const unsigned hi = a->lastPort < b->lastPort ? a->lastPort : b->lastPort;
        if (lo <= hi) {
            ZUVO_SERVICE_CONF_PORT node{};
            node.range = 1;
            node.firstPort = lo;
            node.lastPort = hi;
            if (ZUVLPortRangeAdd(pResult, &node) != 0) {
                Log(LOG_ERR, "%s:%d Failed to ZUVLPortRangeAdd().", __FILE_NAME__, __LINE__);
                return -1;
            }
        }
        // The node that ends first can share nothing more with the other list.
        if (a->lastPort < b->lastPort) {
            a = a->next;
        } else {
            b = b->next;
        }
    }
    return 0;
}
