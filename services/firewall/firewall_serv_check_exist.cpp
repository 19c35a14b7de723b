// Whether a rule of some adapter in "/etc/firewall" names the service among its "SYS:" services (names
// compared exactly), so that a service in use is not removed behind the firewall's back. Returns 1, 0 when
// no rule names it, -1 (0x0D00, a folder that cannot be read or holds no file, a file not named ".conf",
// rules that cannot be read).
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "services/firewall/firewall_internal.h"
#include "zuvocore/err.h"
#include "zuvoservices/firewall.h"

using namespace zuvo::services::firewall;
using zuvo::platform::Log;

namespace {

// 1 when a "SYS:" rule of the adapter names the service, 0 when none does, -1 on failure.
int AdapterNames(const char *adapter, const char *szName)
{
    ZUVO_FW_ADAPTER_RULES *rules = nullptr;
    if (ZUVOFirewallRuleGetByAdapter(kRulesDir, adapter, &rules) < 0) {
        Log(LOG_ERR, "%s:%d Failed to get rule from adaptor" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    int found = 0;
    for (const ZUVO_FW_RULES *rule = rules->pRules; rule != nullptr && found == 0; rule = rule->next) {
        if (std::strncmp(rule->szPorts, "SYS:", 4) != 0) {
            continue;
        }
        char *names = ::strdup(rule->szPorts + 4);
        if (names == nullptr) {
            Log(LOG_ERR, "%s:%d strdup for [%s] error! " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, rule->szPorts,
                ZUVLC_ERR_ARGS);
            found = -1;
            break;
        }
        char *save = nullptr;
        char *name = ::strtok_r(names, ",", &save);
        if (name == nullptr) {
            Log(LOG_ERR, "%s:%d failed to strtok [%s]" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, rule->szPorts,
                ZUVLC_ERR_ARGS);
            found = -1;
        }
        for (; name != nullptr; name = ::strtok_r(nullptr, ",", &save)) {
            if (std::strcmp(name, szName) == 0) {
                found = 1;
                break;
            }
        }
        std::free(names);
    }
    ZUVOFirewallRuleFree(rules);
    return found;
}

} // namespace

int ZUVOFirewallServCheckExist(const char *szName)
{
    if (szName == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    struct dirent **entries = nullptr;
    const int n = ::scandir(kRulesDir, &entries, nullptr, alphasort);
    if (n < 0) {
        return -1;
    }
    int result = n < 3 ? -1 : 0;
    for (int i = 0; i < n; ++i) {
        const char *file = entries[i]->d_name;
        if (result != 0 || std::strcmp(file, ".") == 0 || std::strcmp(file, "..") == 0) {
            continue;
        }
        const char *suffix = std::strstr(file, ".conf");
        if (suffix == nullptr) {
            Log(LOG_ERR, "%s:%d Configure file should has suffix \".conf\"" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                ZUVLC_ERR_ARGS);
            result = -1;
            continue;
        }
        result = AdapterNames(std::string(file, suffix).c_str(), szName);
    }
    for (int i = 0; i < n; ++i) {
        std::free(entries[i]);
    }
    std::free(entries);
    return result;
}
