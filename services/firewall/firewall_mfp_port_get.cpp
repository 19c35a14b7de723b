// The ports of the network printer and scanner server: 3240 to 3259. Returns 0; -1.
#include "services/firewall/firewall_internal.h"
#include "zuvoservices/firewall.h"

using namespace zuvo::services::firewall;

int ZUVOFirewallMfpPortGet(ZUVLSZLIST **ppList)
{
    return RangePortGet(3240, 3259, ppList);
}
