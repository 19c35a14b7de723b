// Adds every node of pOther to the set. Returns 0; -1 (logged; no error code).
#include <syslog.h>

#include "platform/platform.h"
#include "zuvoservices/servicedef.h"

using zuvo::platform::Log;

int ZUVLPortRangeJoin(ZUVO_PORT_RANGE *pSet, const ZUVO_PORT_RANGE *pOther)
{
    if (pSet == nullptr || pOther == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters.", __FILE_NAME__, __LINE__);
        return -1;
    }
    for (const ZUVO_SERVICE_CONF_PORT *p = pOther->pHead; p != nullptr; p = p->next) {
        // ZUVLPortRangeAdd writes lastPort into the node it is given when range is 0, so it gets a
        // copy and pOther stays unchanged.
        ZUVO_SERVICE_CONF_PORT node = *p;
        // Nodes added before a failure stay in pSet; nothing is rolled back.
        if (ZUVLPortRangeAdd(pSet, &node) != 0) {
            Log(LOG_ERR, "%s:%d Failed to ZUVLPortRangeAdd().", __FILE_NAME__, __LINE__);
            return -1;
        }
    }
    return 0;
}
