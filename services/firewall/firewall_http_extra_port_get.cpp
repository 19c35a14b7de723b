// The extra port of the user web server ("httpport") while "addport" is on (absent counts as on). Returns 0 (also when a key cannot be read); -1.
#include "services/firewall/firewall_internal.h"
#include "zuvoservices/firewall.h"

using namespace zuvo::services::firewall;

int ZUVOFirewallHttpExtraPortGet(ZUVLSZLIST **ppList)
{
    return SwitchedPortGet("addport", "httpport", 0, ppList);
}
