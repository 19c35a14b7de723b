// Runs the samba join with a throw-away configuration smb.ads for the mode: an ADS join ("net ads join"),
// retried against the given controllers from the last towards the first, or an NT4 join ("net rpc join").
// The password goes to the tool's standard input; the tool's output is appended to last_join_info; smb.ads
// is removed afterwards. Returns 0; -1 (smb.ads not written, the join failed), recorded in the domain state.
#include <cstdio>
#include <string>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;
using zuvo::platform::Log;

namespace {

constexpr char kFunc[] = "WINICheckAndJoinDomain";

// A controller the join may be pointed at: a host name or an address, optionally with a port.
bool UsableServer(const std::string &entry)
{
    for (const char c : entry) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == ':';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string SmbAds(const ZUVO_WIN_JOIN_INFO *pInfo, int fAds, int fSigning)
{
    std::string text = "[global]\n";
    if (fAds == 1) {
        text += "security=ads\n";
        text += std::string("workgroup=") + pInfo->szNetBIOS + "\n";
        if (fSigning == 1) {
            text += "client ldap sasl wrapping=sign\n";
        }
        text += std::string("realm=") + pInfo->szFQDN + "\n";
    } else {
        text += "security=domain\n";
        text += std::string("workgroup=") + pInfo->szNetBIOS + "\n";
        text += "realm=*\nclient NTLMv2 auth=no\n";
    }
    if (pInfo->szDCServer[0] != '\0') {
        text += std::string("password server=") + pInfo->szDCServer + "\n";
    }
    return text;
}

bool HasLineBreak(const char *sz)
{
    return std::strpbrk(sz, "\r\n") != nullptr;
}

int Join(const ZUVO_WIN_JOIN_INFO *pInfo, int fAds, int fSigning)
{
    // The names are the administrator's; a line break in one would add settings of its own to smb.ads.
    if (HasLineBreak(pInfo->szNetBIOS) || HasLineBreak(pInfo->szFQDN) || HasLineBreak(pInfo->szDCServer)) {
        Log(LOG_ERR, "%s:%d write smb.ads fail", __FILE_NAME__, __LINE__);
        ZUVOWinState1Set(kFunc, "Error System.");
        return -1;
    }
    zuvo::core::UniqueFile fp(std::fopen(kSmbAds, "we"));
    if (!fp) {
        Log(LOG_ERR, "%s:%d can't open smb.ads", __FILE_NAME__, __LINE__);
        ZUVOWinState1Set(kFunc, "Error System.");
        return -1;
    }
    const std::string text = SmbAds(pInfo, fAds, fSigning);
    if (std::fputs(text.c_str(), fp.get()) == EOF || zuvo::core::CloseFile(fp) != 0) {
        Log(LOG_ERR, "%s:%d write smb.ads fail", __FILE_NAME__, __LINE__);
        if (fAds == 1) {
            ZUVOWinState1Set(kFunc, "Error System.");
        }
        return -1;
    }
    ZUVLPROCOPT opt{};
    opt.szStdout = kLastJoinInfo;
    opt.flags = ZUVLC_PROC_OUT_APPEND | ZUVLC_PROC_ERR_TO_OUT;
    opt.szInput = pInfo->szPass != nullptr ? pInfo->szPass : "";
    const char *user = pInfo->szUser != nullptr ? pInfo->szUser : "";
    const char *mode = fAds == 1 ? "ads" : "rpc";
    bool joined = RunTool(kNet, {mode, "join", "-U", user, "-s", kSmbAds}, &opt) == 0;
    if (!joined && fAds == 1 && pInfo->szDCServer[0] != '\0') {
        std::vector<std::string> entries;
        std::string_view list(pInfo->szDCServer);
        for (size_t comma; (comma = list.find(',')) != std::string_view::npos; list.remove_prefix(comma + 1)) {
            entries.emplace_back(list.substr(0, comma));
        }
        entries.emplace_back(list);
        for (auto it = entries.rbegin(); !joined && it != entries.rend(); ++it) {
            if (it->empty() || it->find('*') != std::string::npos || !UsableServer(*it)) {
                continue;
            }
            joined = RunTool(kNet, {"ads", "join", "-U", user, "-s", kSmbAds, "-S", it->c_str()}, &opt) == 0;
        }
    }
    if (!joined) {
        ZUVOWinState1Set(kFunc, "join domain fail");
        return -1;
    }
    Log(LOG_ERR, "%s:%d joined domain %s", __FILE_NAME__, __LINE__, fSigning == 1 ? "with signing" : "");
    return 0;
}

} // namespace

int WINICheckAndJoinDomain(ZUVO_WIN_JOIN_INFO *pInfo, int fAds, int fSigning)
{
    if (pInfo == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const int r = Join(pInfo, fAds, fSigning);
    ::unlink(kSmbAds);
    return r;
}
