// Writes the Kerberos client configuration "/etc/krb5.conf" for the domain: its realm as the default, and
// with fUseAddresses the given controllers as the realm's KDCs; without controllers the KDCs are found
// through DNS whatever fDnsLookup says. Returns 1; -1 (0x0900 not opened, 0x0D00 a line break in a name,
// 0x0B00 a write failed, leaving the file as far as it got).
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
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
    if (std::strpbrk(pInfo->szFQDN, "\r\n") != nullptr || std::strpbrk(pInfo->szDCServer, "\r\n") != nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueFile fp(std::fopen(kKrb5Conf, "we"));
    if (!fp) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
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
                text += std::string("\t\tkdc = ") + std::string(entry.substr(0, entry.find(':'))) + "\n";
            }
        }
    }
    text += "\t}\n";
    if (std::fputs(text.c_str(), fp.get()) == EOF || zuvo::core::CloseFile(fp) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    return 1;
}
