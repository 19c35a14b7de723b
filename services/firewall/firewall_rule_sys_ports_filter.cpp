// Drops from a rule's "SYS:" list the services that no longer exist, so that a rule never names a service
// the firewall cannot resolve. Returns a malloc'd copy of the text (unchanged when it is a list of ports),
// or NULL when no service is left (or on failure).
#include <cstdlib>
#include <cstring>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "zuvoservices/firewall.h"

using zuvo::platform::Log;

char *ZUVOFirewallRuleSysPortsFilter(const char *szPorts, ZUVO_FW_SERVICE *pList)
{
    constexpr const char kSys[] = "SYS:";
    if (szPorts == nullptr) {
        return nullptr;
    }
    if (std::strncmp(szPorts, kSys, 4) != 0) {
        char *copy = ::strdup(szPorts);
        if (copy == nullptr) {
            Log(LOG_ERR, "%s:%d strdup for [%s] error, errno=%m", __FILE_NAME__, __LINE__, szPorts);
        }
        return copy;
    }
    char *names = ::strdup(szPorts + 4);
    if (names == nullptr) {
        Log(LOG_ERR, "%s:%d strdup for [%s] error, errno=%m", __FILE_NAME__, __LINE__, szPorts);
        return nullptr;
    }
    std::string kept;
    char *save = nullptr;
    char *name = ::strtok_r(names, ",", &save);
    if (name == nullptr) {
        Log(LOG_ERR, "%s:%d failed to strtok [%s] errno=%m", __FILE_NAME__, __LINE__, szPorts);
        std::free(names);
        return ::strdup(kSys);
    }
    for (; name != nullptr; name = ::strtok_r(nullptr, ",", &save)) {
        if (pList != nullptr && ZUVOFirewallServiceFind(pList, name) != nullptr) {
            kept += kept.empty() ? "" : ",";
            kept += name;
        }
    }
    std::free(names);
    if (kept.empty()) {
        return nullptr;
    }
    return ::strdup((kSys + kept).c_str());
}
