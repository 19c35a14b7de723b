// The NT4-style attempt of a join, on the join's working copy: the domain's NetBIOS name where the request
// left it empty, the primary controller into pdc_ip, the samba join and the smb.conf rewrite. Returns 0; -1.
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvoservices/domain.h"

namespace {

constexpr char kSource[] = "wins_join1";
constexpr char kFunc[] = "WININt4Join";

} // namespace

// Settles szNetBIOS first, because the conflict check and the controller lookup both take it, and
// rewrites smb.conf only after the join has succeeded. Names found on the way stay in pInfo even
// when a later step returns -1.
int WININt4Join(ZUVO_WIN_JOIN_INFO *pInfo)
{
    using namespace zuvo::services::domain;
    using zuvo::platform::Log;
    Log(LOG_ERR, "%s:%d Use rpc join", kSource, __LINE__);
    if (pInfo == nullptr || pInfo->szDomain == nullptr || pInfo->szUser == nullptr || pInfo->szPass == nullptr) {
        Log(LOG_ERR, "%s:%d rpc join:invalid parameter", kSource, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // A name given in the request wins, and no server is asked for one.
    if (pInfo->szNetBIOS[0] != '\0') {
        Log(LOG_ERR, "%s:%d rpc join: use NetBios name=%s", kSource, __LINE__, pInfo->szNetBIOS);
    } else if (pInfo->szDCServer[0] != '\0' && WINIWorkgroup(pInfo->szNetBIOS, 127, pInfo->szDCServer) == 0) {
        Log(LOG_ERR, "%s:%d rpc join: get domain netbios name=%s", kSource, __LINE__, pInfo->szNetBIOS);
    }
    // Tests the name, not the result above: WINIWorkgroup fills the buffer before it writes the
    // workgroup file, so it can return -1 with a name already set.
    if (pInfo->szNetBIOS[0] == '\0' &&
        (pInfo->szDCServer[0] == '\0' || std::strchr(pInfo->szDCServer, '*') != nullptr)) {
        const char *servers = pInfo->szKDC[0] != '\0' ? pInfo->szKDC : pInfo->szFQDN;
        // A domain without a dot is taken as the NetBIOS name itself: "CORP" is copied, while
        // "corp.example.com" makes szKDC, or szFQDN when that is empty, the server to ask.
        if (std::strchr(pInfo->szDomain, '.') == nullptr) {
            CopyCut(pInfo->szDomain, pInfo->szNetBIOS, sizeof pInfo->szNetBIOS);
            Log(LOG_ERR, "%s:%d rpc join: use NetBios name=%s", kSource, __LINE__, pInfo->szNetBIOS);
        } else if (servers[0] == '\0') {
            Log(LOG_ERR, "%s:%d rpc join: query netbios name failed", kSource, __LINE__);
            return -1;
        } else if (WINIWorkgroup(pInfo->szNetBIOS, 127, servers) == 0) {
            Log(LOG_ERR, "%s:%d rpc join: get domain netbios name=%s", kSource, __LINE__, pInfo->szNetBIOS);
        }
    }
    if (WINICheckDCNameConflict(pInfo->szNetBIOS) == 1) {
        ZUVOWinState1Set(kFunc, "Invalid workgroup name.");
        return -1;
    }
    ZUVLPROCOPT opt{};
    opt.szStdout = kPdcIp;
    // Both lookups write to kPdcIp; "pdc" runs only when "dc" exits non-zero, and its own failure
    // does not stop the join.
    if (RunTool(kNet, {"lookup", "dc", pInfo->szNetBIOS}, &opt) != 0) {
        RunTool(kNet, {"lookup", "pdc", pInfo->szNetBIOS}, &opt);
    }
    if (WINICheckAndJoinDomain(pInfo, 0, 0) != 0) {
        Log(LOG_ERR, "%s(%d) rpc join failed\n", kFunc, __LINE__);
        return -1;
    }
    if (ErrWINISmbConfModify1(pInfo, 0, 0) != 0) {
        Log(LOG_ERR, "%s(%d) modify configuration failed\n", kFunc, __LINE__);
        ZUVOWinState1Set(kFunc, "Error System.");
        return -1;
    }
    return 0;
}
