// The WebDAV HTTPS port ("secure_WebDavPort") while "runWebDavHTTPS" is on (absent counts as on). Returns 0; -1.
#include "services/firewall/firewall_internal.h"
#include "zuvoservices/firewall.h"

using namespace zuvo::services::firewall;

int ZUVOFirewallWebDavHTTPSPortGet(ZUVLSZLIST **ppList)
{
    return SwitchedPortGet("runWebDavHTTPS", "secure_WebDavPort", -1, ppList);
}
