// The port of the administration web service ("admin_port", 5000 when absent). Returns 0; -1.
#include "services/firewall/firewall_internal.h"
#include "zuvoservices/firewall.h"

using namespace zuvo::services::firewall;

int ZUVOFirewallAdminPortGet(ZUVLSZLIST **ppList)
{
    return KeyPortGet("admin_port", "5000", ppList);
}
