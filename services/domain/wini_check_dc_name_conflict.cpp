// Tells whether the appliance carries the domain's own NetBIOS name, which would make it unreachable as a
// member. Returns 1 when the names are equal ignoring ASCII case (logged); else 0, also when the appliance's
// name cannot be read or is empty.
#include <strings.h>
#include <syslog.h>

#include "core/internal.h"
#include "zuvoservices/domain.h"

int WINICheckDCNameConflict(const char *szNetBIOS)
{
    using zuvo::platform::Log;
    char name[64];
    if (WINIHostNameGet(name, sizeof name) != 0) {
        Log(LOG_ERR, "%s:%d can't get HostName", __FILE_NAME__, __LINE__);
        return 0;
    }
    if (name[0] == '\0' || szNetBIOS == nullptr || ::strcasecmp(name, szNetBIOS) != 0) {
        return 0;
    }
    Log(LOG_ERR, "%s:%d QV HostName [%s] is the same as DC netbios name [%s]", __FILE_NAME__, __LINE__, name,
        szNetBIOS);
    return 1;
}
