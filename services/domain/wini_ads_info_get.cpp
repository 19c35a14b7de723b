// Asks the controllers of a comma list, in order, for the domain's directory information ("net ads info"
// with "-w", then "-S", then "-I" per server) until one answers; its output becomes adsinfo. Placeholder
// entries ('*') are skipped and ports dropped. Returns 0; -1 (an empty list, no server answered).
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;

int WINIAdsInfoGet(const char *szServers)
{
    if (szServers == nullptr || szServers[0] == '\0') {
        zuvo::platform::Log(LOG_ERR, "%s:%d Invalid parameter, empty IP list", __FILE_NAME__, __LINE__);
        return -1;
    }
    ZUVLPROCOPT opt{};
    opt.szStdout = kAdsInfo;
    for (const std::string &server : ServerEntries(szServers)) {
        for (const char *how : {"-w", "-S", "-I"}) {
            if (RunTool(kNet, {"ads", "info", how, server.c_str()}, &opt) == 0) {
                return 0;
            }
        }
    }
    return -1;
}
