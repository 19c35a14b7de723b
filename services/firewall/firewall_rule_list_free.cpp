// Frees a list of rules with their port buffers (NULL accepted).
#include <cstdlib>

#include "zuvoservices/firewall.h"

void ZUVOFirewallRuleListFree(ZUVO_FW_RULES *pList)
{
    while (pList != nullptr) {
        ZUVO_FW_RULES *next = pList->next;
        std::free(pList->szPorts);
        std::free(pList);
        pList = next;
    }
}
