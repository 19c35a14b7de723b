// The ports of the search for IP cameras: 55900 to 55910. Returns 0; -1.
#include "services/firewall/firewall_internal.h"
#include "zuvoservices/firewall.h"

using namespace zuvo::services::firewall;

int ZUVOFirewallIpcamPortGet(ZUVLSZLIST **ppList)
{
    return RangePortGet(55900, 55910, ppList);
}
