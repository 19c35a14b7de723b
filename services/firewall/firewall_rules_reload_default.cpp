// Makes the firewall apply the rules of "/etc/firewall" again. Returns 0; -1.
#include "services/firewall/firewall_internal.h"
#include "zuvoservices/firewall.h"

int ZUVOFirewallRulesReloadDefault(void)
{
    const int flag = 0;
    return ZUVOFirewallRulesReload(zuvo::services::firewall::kRulesDir, &flag);
}
