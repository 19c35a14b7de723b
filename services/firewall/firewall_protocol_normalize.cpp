// A protocol as the firewall knows it: 1 TCP, 2 UDP, 3 both unchanged, anything else 0 (none).
#include "zuvoservices/firewall.h"

int ZUVOFirewallProtocolNormalize(int protocol)
{
    return protocol >= ZUVO_FW_PROTO_TCP && protocol <= ZUVO_FW_PROTO_BOTH ? protocol : ZUVO_FW_PROTO_NONE;
}
