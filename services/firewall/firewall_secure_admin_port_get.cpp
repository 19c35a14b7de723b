// The HTTPS port of the administration web service ("secure_admin_port", 5000 when absent). Returns 0; -1.
#include "services/firewall/firewall_internal.h"
#include "zuvoservices/firewall.h"

using namespace zuvo::services::firewall;

int ZUVOFirewallSecureAdminPortGet(ZUVLSZLIST **ppList)
{
    return KeyPortGet("secure_admin_port", "5000", ppList);
}
