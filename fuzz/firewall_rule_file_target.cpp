// An adapter's firewall rule file: the rules read with the known services, and the check of every adapter
// for a service name.
#include "fuzz/fuzz_target.h"
#include "zuvoservices/firewall.h"

int zuvo::fuzz::FirewallRuleFile(const uint8_t *data, size_t size)
{
    static const char kSettings[] = "admin_port=\"5000\"\nftplowport=\"50000\"\nftphighport=\"50100\"\n";
    WriteInput("/etc/zuvoinfo.conf", reinterpret_cast<const uint8_t *>(kSettings), sizeof kSettings - 1);
    WriteInput("/etc/firewall/eth0.conf", data, size);
    ZUVO_FW_ADAPTER_RULES *rules = nullptr;
    if (ZUVOFirewallRuleGetByAdapter("/etc/firewall", "eth0", &rules) >= 0) {
        ZUVOFirewallRuleFree(rules);
    }
    ZUVOFirewallServCheckExist("ssh");
    return 0;
}
