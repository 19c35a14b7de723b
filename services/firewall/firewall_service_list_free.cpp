// Frees a list of services with their port lists (NULL accepted).
#include <cstdlib>

#include "zuvoservices/firewall.h"

void ZUVOFirewallServiceListFree(ZUVO_FW_SERVICE *pList)
{
    while (pList != nullptr) {
        ZUVO_FW_SERVICE *next = pList->next;
        ZUVLCSzListFree(pList->pSrcPorts);
        ZUVLCSzListFree(pList->pDstPorts);
        std::free(pList);
        pList = next;
    }
}
