// Adds the port or range of pNode to the set, merging it with every range it overlaps or touches (5..9 and
// 10..12 become 5..12), so that the nodes stay sorted, disjoint and apart. A single port (range flag 0) has
// its last port set to its first in the caller's node. Returns 0; -1 (logged; no error code).
#include <cstdlib>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvoservices/servicedef.h"

using zuvo::platform::Log;

int ZUVLPortRangeAdd(ZUVO_PORT_RANGE *pSet, ZUVO_SERVICE_CONF_PORT *pNode)
{
    if (pSet == nullptr || pNode == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters.", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (pNode->range == 0) {
        pNode->lastPort = pNode->firstPort;
    }
    const unsigned first = pNode->firstPort;
    // Compared in 64 bits, so that a range ending at the top of the type still counts as touching.
    ZUVO_SERVICE_CONF_PORT **link = &pSet->pHead;
    while (*link != nullptr && static_cast<unsigned long long>((*link)->lastPort) + 1 < first) {
        link = &(*link)->next;
    }
    auto *node = static_cast<ZUVO_SERVICE_CONF_PORT *>(std::calloc(1, sizeof(ZUVO_SERVICE_CONF_PORT)));
    if (node == nullptr) {
        Log(LOG_ERR, "%s:%d Out of memory", __FILE_NAME__, __LINE__);
        return -1;
    }
    ZUVO_SERVICE_CONF_PORT *meeting = *link;
    node->firstPort = meeting != nullptr && meeting->firstPort < first ? meeting->firstPort : first;
    node->lastPort = pNode->lastPort;
    node->next = meeting;
    *link = node;
    ++pSet->nNodes;
    while (node->next != nullptr && node->next->firstPort <= static_cast<unsigned long long>(node->lastPort) + 1) {
        ZUVO_SERVICE_CONF_PORT *absorbed = node->next;
        if (absorbed->lastPort > node->lastPort) {
            node->lastPort = absorbed->lastPort;
        }
        node->next = absorbed->next;
        std::free(absorbed);
        --pSet->nNodes;
    }
    node->range = node->firstPort != node->lastPort ? 1 : 0;
    return 0;
}
