// Shared internals of the trusted-domain lookups: the checks both directions make before reading
// trust_domain_info, and the upper-cased name they look for.
#pragma once

#include <string>
#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/unicode.h"
#include "zuvoservices/domain.h"

namespace zuvo::services::domain {

// The name upper-cased when the lookup may be made: the arguments are good, the model offers trusted
// domains, the server is an ADS member and trust_domain_info exists. false otherwise (logged as told).
inline bool TrustLookupKey(const char *szName, char *szBuf, int cbBuf, std::string *pKey)
{
    if (szName == nullptr || szName[0] == '\0' || szBuf == nullptr || cbBuf <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return false;
    }
    if (TrustDomainSupported() != 1 || ZUVOWinIsADSSecurity() != 1) {
        return false;
    }
    struct stat st;
    if (::stat(kTrustDomainInfo, &st) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d trust domain info miss", __FILE_NAME__, __LINE__);
        return false;
    }
    char upper[256];
    const int len = ZUVLCUnicodeUTF8StrUpper(szName, upper, sizeof upper);
    if (len < 0 || len >= static_cast<int>(sizeof upper)) {
        return false;
    }
    pKey->assign(upper, static_cast<size_t>(len));
    return true;
}

} // namespace zuvo::services::domain
