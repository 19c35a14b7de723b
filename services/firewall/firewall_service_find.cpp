// The service of the list whose name is exactly szName. Returns it, or NULL.
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "zuvoservices/firewall.h"

using zuvo::platform::Log;

ZUVO_FW_SERVICE *ZUVOFirewallServiceFind(ZUVO_FW_SERVICE *pList, const char *szName)
{
    if (pList == nullptr || szName == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return nullptr;
    }
    for (ZUVO_FW_SERVICE *s = pList; s != nullptr; s = s->next) {
        if (std::strcmp(s->szName, szName) == 0) {
            return s;
        }
    }
    return nullptr;
}
