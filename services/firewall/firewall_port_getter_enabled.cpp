// Whether the getters list their port ranges (the fixed ones and the FTP passive range). Returns 1.
#include "zuvoservices/firewall.h"

int ZUVOFirewallPortGetterEnabled(void)
{
    return 1;
}
