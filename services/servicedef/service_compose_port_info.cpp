// Puts a checked copy of the template node at the head of *ppList: direction and range flag 0 or 1, protocol
// bits holding TCP or UDP, a range running upward. Returns 0; -1 with 0x0D00 or 0x0200.
#include <cstdlib>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvoservices/servicedef.h"

using zuvo::platform::Log;

int ZUVOServiceComposePortInfo(const ZUVO_SERVICE_CONF_PORT *pTemplate, ZUVO_SERVICE_CONF_PORT **ppList)
{
    if (pTemplate == nullptr || ppList == nullptr || static_cast<unsigned>(pTemplate->direction) > 1 ||
        static_cast<unsigned>(pTemplate->range) > 1 || (pTemplate->protocol & 3) == 0 ||
        (pTemplate->range == 1 && pTemplate->firstPort > pTemplate->lastPort)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        Log(LOG_ERR, "%s:%d Bad Parameters!" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    auto *node = static_cast<ZUVO_SERVICE_CONF_PORT *>(std::malloc(sizeof(ZUVO_SERVICE_CONF_PORT)));
    if (node == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        Log(LOG_ERR, "%s:%d Failed to allocate ZUVO_SERVICE_CONF_PORT! " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
            ZUVLC_ERR_ARGS);
        return -1;
    }
    *node = *pTemplate;
    node->next = *ppList;
    *ppList = node;
    return 0;
}
