// Rebuilds trust_domain_info (winbind's verbose trust listing) and domain_list (the joined domain and every
// trusted domain that accepts the machine account within 30 seconds). Stands back while a domain list build
// runs, since the builders read both files. Returns 0 (also when it stood back); -1 (0xD900 no trusted
// domains, a winbind query failed, domain_list not written).
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "services/domain/domain_list_internal.h"
#include "zuvocore/proc.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;
using zuvo::platform::Log;

namespace {

// A probe of the samba net tool with a time limit; a time-out is cleared and counts as a failure.
bool Probe(unsigned long seconds, const char *a1, const char *a2, const char *a3 = nullptr, const char *a4 = nullptr,
           const char *a5 = nullptr)
{
    ZUVLCErrSet(0);
    const int r = ZUVLCProcTimedExecWithEnv(seconds, kNet, a1, a2, a3, a4, a5, static_cast<const char *>(nullptr));
    if (ZUVLCErrGet() == ZUVLC_ERR_TIMEOUT) {
        ZUVLCErrSet(0);
        return false;
    }
    return r == 0;
}

// Whether a trusted domain (or the joined one) takes the machine account; the other probes only say why not.
bool Authenticates(const std::string &name, const std::string &fqdn, bool current)
{
    const char *dns = fqdn.c_str();
    if (current ? Probe(30, "ads", "auth", "-P") : Probe(30, "ads", "auth", "-S", dns, "-P")) {
        return true;
    }
    if (current ? Probe(5, "ads", "info") : Probe(5, "ads", "info", "-S", dns)) {
        Log(LOG_ERR, "%s:%d domain [%s] auth/bind fail", __FILE_NAME__, __LINE__, name.c_str());
    } else if (Probe(5, "lookup", "DC", dns)) {
        Log(LOG_ERR, "%s:%d domain [%s] LDAP service fail", __FILE_NAME__, __LINE__, name.c_str());
    } else {
        Log(LOG_ERR, "%s:%d domain [%s] DNS check LDAP srv fail", __FILE_NAME__, __LINE__, name.c_str());
    }
    return false;
}

} // namespace

int ZUVOWinTrustDomainInfoRefresh(void)
{
    if (TrustDomainSupported() != 1) {
        return -1;
    }
    if (BuilderPidFileGet(kListKinds[0].pidFile) > 0 || BuilderPidFileGet(kListKinds[1].pidFile) > 0) {
        return 0;
    }
    char *verbose[] = {const_cast<char *>(kWbinfo), const_cast<char *>("-e"), const_cast<char *>("--verbose"), nullptr};
    ZUVLPROCOPT opt{};
    opt.szStdout = kTrustDomainInfo;
    if (ZUVLCProcExecArgvEx(kWbinfo, verbose, &opt) != 0) {
        Log(LOG_ERR, "%s:%d can't get domain trust info " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    char *list[] = {const_cast<char *>(kWbinfo), const_cast<char *>("-e"), nullptr};
    char *out = nullptr;
    ZUVLPROCOPT listOpt{};
    listOpt.pszOutput = &out;
    const int r = ZUVLCProcExecArgvEx(kWbinfo, list, &listOpt);
    zuvo::core::UniqueMalloc<char> holder(out);
    if (r < 0) {
        Log(LOG_ERR, "%s:%d can't get domain trust list " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    // The builders read domain_list while this runs probes for minutes: it is replaced whole, never seen
    // half written, and a failed write keeps the old one.
    struct stat old;
    zuvo::core::SafeRewrite rewrite;
    if (rewrite.Begin(kDomainList, ::stat(kDomainList, &old) == 0 ? &old : nullptr) != 0) {
        return -1;
    }
    bool written = true;
    const bool ads = ZUVOWinIsADSSecurity() == 1;
    std::string_view rest(out != nullptr ? out : "");
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string name(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (name.empty()) {
            continue;
        }
        const bool current = WINIIsCurrentDomain(name.c_str()) == 1;
        char fqdn[256];
        if (ads && ZUVOWinTrustDomainNameToFQDN(name.c_str(), fqdn, sizeof fqdn) == 0 &&
            Authenticates(name, fqdn, current)) {
            written = rewrite.Write(name + "\n") == 0 && written;
            continue;
        }
        if (current) {
            written = rewrite.Write(name + "\n") == 0 && written;
        }
    }
    return written && rewrite.Commit() == 0 ? 0 : -1;
}
