// Turns the old single domain DNS server (domain_dns of "/etc/zuvoinfo.conf") into the fixed DNS server list
// and drops the key. Returns 0 (also without the key); -1 when the stored value is rejected or the list cannot
// be written, the key being dropped all the same.
#include "updater/updater_lib/config_update.h"
#include "zuvocore/file.h"
#include "zuvoservices/net.h"

int UpdateDomainDns(void)
{
    constexpr const char *kInfo = "/etc/zuvoinfo.conf";
    // Room for the longest IPv6 text: a shorter buffer would make such a server read as no value and lose it.
    char server[64] = {};
    int ret = 0;
    if (ZUVLCFileGetKeyValue(kInfo, "domain_dns", server, sizeof server, 0) > 0 && server[0] != '\0') {
        ret = ZUVLNetDNSSet(server) == 0 ? 0 : -1;
    }
    (void)ZUVLCFileRemoveKey(kInfo, "domain_dns");
    return ret;
}
