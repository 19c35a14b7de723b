// Writes the Kerberos client configuration "/etc/krb5.conf" for the domain: its realm as the default, and
// with fUseAddresses the given controllers as the realm's KDCs; without controllers the KDCs are found
// through DNS whatever fDnsLookup says. The file is replaced whole through a temporary file, so a failed
// write keeps the old one. Returns 1; -1 (0x0900 not opened, 0x0D00 a control character in a name, 0x0B00
// a write failed, 0x2800 not renamed).
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;

int ZUVOWinCreateKrb5Conf(const ZUVO_WIN_JOIN_INFO *pInfo, int fUseAddresses, int fDnsLookup)
{
    if (pInfo == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // A line break in a name would add settings of its own to the file.
    if (HasControlChar(pInfo->szFQDN) || HasControlChar(pInfo->szDCServer)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char controllers[256] = {};
    if (fUseAddresses) {
        CopyCut(pInfo->szDCServer, controllers, sizeof controllers);
    }
    if (controllers[0] == '\0') {
        fDnsLookup = 1;
    }
    std::string text = "[libdefaults]\n";
    text += std::string("\tdefault_realm = ") + pInfo->szFQDN + "\n";
    text += "\tdns_lookup_realm = true\n";
    text += std::string("\tdns_lookup_kdc = ") + (fDnsLookup == 1 ? "true" : "false") + "\n\n";
    text += "[realms]\n";
    text += std::string("\t") + pInfo->szFQDN + " = {\n";
    if (fUseAddresses) {
        std::string_view list(controllers);
        while (!list.empty()) {
            const size_t comma = list.find(',');
            const std::string_view entry = list.substr(0, comma);
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
            if (!entry.empty() && entry != "*") {
                text += "\t\tkdc = " + ControllerHost(entry) + "\n";
            }
        }
    }
    text += "\t}\n";
    struct stat old;
    zuvo::core::SafeRewrite rewrite;
    if (rewrite.Begin(kKrb5Conf, ::stat(kKrb5Conf, &old) == 0 ? &old : nullptr) != 0 || rewrite.Write(text) != 0 ||
        rewrite.Commit() != 0) {
        return -1;
    }
    return 1;
}
