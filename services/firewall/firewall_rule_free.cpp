// Frees an adapter's record with its rules (NULL accepted).
#include <cstdlib>

#include "zuvoservices/firewall.h"

void ZUVOFirewallRuleFree(ZUVO_FW_ADAPTER_RULES *pRules)
{
    if (pRules == nullptr) {
        return;
    }
    ZUVOFirewallRuleListFree(pRules->pRules);
    std::free(pRules);
}
