// Stores the account winbind authenticates with: "net setauthuser -U <account>", the password written to
// the tool's standard input so that it shows on no command line. The domain must be given but is not passed
// on. No result; NULL arguments are logged and change nothing.
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/proc.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;

void ZUVOWinSetWbinfoAuthUser(const char *szDomain, const char *szUser, const char *szPass)
{
    if (szDomain == nullptr || szUser == nullptr || szPass == nullptr) {
        zuvo::platform::Log(LOG_ERR, "set auth user parameter fail");
        return;
    }
    char *argv[] = {const_cast<char *>(kNet), const_cast<char *>("setauthuser"), const_cast<char *>("-U"),
                    const_cast<char *>(szUser), nullptr};
    ZUVLPROCOPT opt{};
    opt.szInput = szPass;
    ZUVLCProcExecArgvEx(kNet, argv, &opt);
}
