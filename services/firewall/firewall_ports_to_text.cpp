// The port texts of a service-definition port list for the firewall's service list: "%d" for a port,
// "%d-%d" (first, last) for a range, pushed into a new list at *ppList; *pProtocol is the protocol of the
// last node. Returns 0; -1 for a missing output, an empty port list or no memory.
#include <cstdio>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/err.h"
#include "zuvoservices/firewall.h"
#include "zuvoservices/servicedef.h"

using zuvo::platform::Log;

int ZUVOFirewallPortsToText(const struct _tag_ZUVO_SERVICE_CONF_PORT *pPorts, int *pProtocol, ZUVLSZLIST **ppList)
{
    if (pProtocol == nullptr || ppList == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters, zuvoerr=" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    if (pPorts == nullptr) {
        return -1;
    }
    ZUVLSZLIST *list = ZUVLCSzListAlloc(128);
    if (list == nullptr) {
        return -1;
    }
    for (const ZUVO_SERVICE_CONF_PORT *p = pPorts; p != nullptr; p = p->next) {
        *pProtocol = ZUVOFirewallProtocolNormalize(p->protocol);
        char text[64];
        if (p->range) {
            std::snprintf(text, sizeof text, "%d-%d", static_cast<int>(p->firstPort), static_cast<int>(p->lastPort));
        } else {
            std::snprintf(text, sizeof text, "%d", static_cast<int>(p->firstPort));
        }
        if (ZUVLCSzListPush(&list, text) < 0) {
            ZUVLCSzListFree(list);
            return -1;
        }
    }
    *ppList = list;
    return 0;
}
