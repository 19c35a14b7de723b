// The short name of a trusted domain by its DNS name: the first line of trust_domain_info whose key is the
// upper-cased DNS name. Returns 0 with the name; -1 (0x0D00, 0xD900 no trusted domains, not an ADS member,
// the file missing, upper-casing failed, no such line).
#include "services/domain/trust_domain_internal.h"
#include "zuvocore/file.h"

using namespace zuvo::services::domain;

int ZUVOWinTrustDomainFQDNToName(const char *szFQDN, char *szBuf, int cbBuf)
{
    std::string key;
    if (!TrustLookupKey(szFQDN, szBuf, cbBuf, &key)) {
        return -1;
    }
    if (ZUVLCFileGetKeyValue(kTrustDomainInfo, key.c_str(), szBuf, cbBuf, 0) <= 0) {
        szBuf[0] = '\0';
        return -1;
    }
    return 0;
}
