// Gets a Kerberos ticket for the domain's administrator: writes krb5.conf, sets the clock from the domain
// and runs kinit with the password on its standard input. kinit tells a failure only on its standard error;
// a failure with the given controllers as KDCs is tried once more with DNS lookups of the KDCs turned off.
// (Without controllers there is nothing else to try.)
// Returns 0; -1 (krb5.conf not written, kinit not started or failed), recorded in the domain state.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;
using zuvo::platform::Log;

namespace {

constexpr char kFunc[] = "WINIDoKrb5Login";
constexpr char kFile[] = "wins_do_krb5login";
constexpr char kKinit[] = "/usr/zuvo/sbin/kinit";

// Runs kinit; false when it could not be started. *pError gets the first line of its standard error.
bool Kinit(const ZUVO_WIN_JOIN_INFO *pInfo, const std::string &principal, std::string *pError)
{
    char errPath[] = "/tmp/.krb5login.XXXXXX";
    const int fd = ::mkstemp(errPath);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    ZUVLPROCOPT opt{};
    opt.szInput = pInfo->szPass != nullptr ? pInfo->szPass : "";
    opt.szStderr = errPath;
    const int r = RunTool(kKinit, {principal.c_str()}, &opt);
    pError->clear();
    zuvo::core::UniqueFile fp(std::fopen(errPath, "re"));
    ::unlink(errPath);
    if (r < 0) {
        return false;
    }
    char line[1024];
    if (fp && std::fgets(line, sizeof line, fp.get()) != nullptr) {
        pError->assign(line);
    }
    return true;
}

} // namespace

int WINIDoKrb5Login(ZUVO_WIN_JOIN_INFO *pInfo, int fUseAddresses)
{
    if (pInfo == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const std::string principal = std::string(pInfo->szUser != nullptr ? pInfo->szUser : "") + "@" + pInfo->szFQDN;
    for (int attempt = 1;; ++attempt) {
        if (ZUVOWinCreateKrb5Conf(pInfo, fUseAddresses, attempt == 1 ? 1 : 0) != 1) {
            Log(LOG_ERR, "%s:%d can't create krb5 conf", kFile, __LINE__);
            ZUVOWinState1Set(kFunc, "Error System.");
            return -1;
        }
        RunTool("/usr/zuvo/bin/zuvosyncdctime", {pInfo->szFQDN}, nullptr);
        std::string error;
        if (!Kinit(pInfo, principal, &error)) {
            Log(LOG_ERR, "%s:%d %s fail", kFile, __LINE__, (std::string(kKinit) + " " + principal).c_str());
            ZUVOWinState1Set(kFunc, "Error System.");
            return -1;
        }
        if (error.empty()) {
            Log(LOG_ERR, "%s:%d kinit success", kFile, __LINE__);
            return 0;
        }
        // Without controllers the second file would be the first one again.
        if (fUseAddresses == 1 && attempt == 1 && pInfo->szDCServer[0] != '\0') {
            continue;
        }
        // The message is the line without its line end; cutting a fixed two characters would eat the last
        // letter of a line that ends in a bare '\n'.
        std::string message = error;
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
            message.pop_back();
        }
        Log(LOG_ERR, "%s:%d kinit failed %s", kFile, __LINE__, message.c_str());
        ZUVOWinState1Set(kFunc, message.c_str());
        return -1;
    }
}
