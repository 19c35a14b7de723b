// The DNS name of a trusted domain by its short name: the key "FQDN" of the section of trust_domain_info
// named by the upper-cased short name. Returns 0 with the DNS name; -1 (0x0D00, 0xD900 no trusted domains,
// not an ADS member, the file missing, upper-casing failed, no such section or key).
#include "services/domain/trust_domain_internal.h"
#include "zuvocore/file.h"

using namespace zuvo::services::domain;

int ZUVOWinTrustDomainNameToFQDN(const char *szName, char *szBuf, int cbBuf)
{
    std::string section;
    if (!TrustLookupKey(szName, szBuf, cbBuf, &section)) {
        return -1;
    }
    if (ZUVLCFileGetSectionValue(kTrustDomainInfo, section.c_str(), "FQDN", szBuf, cbBuf) != 0) {
        szBuf[0] = '\0';
        return -1;
    }
    return 0;
}
