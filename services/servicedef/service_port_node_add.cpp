// Adds the single port to *ppList when low <= port <= high. Returns 1 added, 0 outside; -1 (0x0D00 for a
// negative argument, or the composer's code).
#include "services/servicedef/servicedef_internal.h"
#include "zuvocore/err.h"
#include "zuvoservices/servicedef.h"

int ZUVOServicePortNodeAdd(int low, int high, int port, ZUVO_SERVICE_CONF_PORT **ppList)
{
    if (low < 0 || high < 0 || port < 0 || ppList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (port < low || port > high) {
        return 0;
    }
    return zuvo::services::servicedef::CollisionAdd(port, port, false, ppList) == 0 ? 1 : -1;
}
