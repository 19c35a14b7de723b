// The WebDAV port ("WebDavPort") while "runWebDav" is on (absent counts as on). Returns 0; -1.
#include "services/firewall/firewall_internal.h"
#include "zuvoservices/firewall.h"

using namespace zuvo::services::firewall;

int ZUVOFirewallWebDavPortGet(ZUVLSZLIST **ppList)
{
    return SwitchedPortGet("runWebDav", "WebDavPort", -1, ppList);
}
