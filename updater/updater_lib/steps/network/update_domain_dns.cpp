// Turns the old single domain DNS server (domain_dns of "/etc/zuvoinfo.conf") into the fixed DNS server list
// and drops the key. Returns 0 (also without the key); -1 when the stored value is rejected or the list cannot
// be written. The key is dropped once the list holds the server, or when the value is refused (it can never be
// converted); after a failed write it stays, so that the next run still has the server to convert.
#include "updater/updater_lib/config_update.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoservices/net.h"

int UpdateDomainDns(void)
{
    constexpr const char *kInfo = "/etc/zuvoinfo.conf";
    // Room for the longest IPv6 text: a shorter buffer would make such a server read as no value and lose it.
    char server[64] = {};
    if (ZUVLCFileGetKeyValue(kInfo, "domain_dns", server, sizeof server, 0) > 0 && server[0] != '\0') {
        if (ZUVLNetDNSSet(server) != 0) {
            if (ZUVLCErrGet() == ZUVLC_ERR_BAD_PARAMETER) {
                (void)ZUVLCFileRemoveKey(kInfo, "domain_dns");
            }
            return -1;
        }
    }
    (void)ZUVLCFileRemoveKey(kInfo, "domain_dns");
    return 0;
}
