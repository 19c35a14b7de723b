// Pushes one port text into a getter's list, allocating the list on the first port.
#include <syslog.h>

#include "core/internal.h"
#include "services/firewall/firewall_internal.h"
#include "zuvocore/err.h"

using zuvo::platform::Log;

namespace zuvo::services::firewall {

int PushPort(ZUVLSZLIST **ppList, const char *szPort)
{
    if (*ppList == nullptr) {
        *ppList = ZUVLCSzListAlloc(128);
        if (*ppList == nullptr) {
            Log(LOG_ERR, "%s:%d Failed to allocate for ports number, errno=0x%X", __FILE_NAME__, __LINE__,
                ZUVLCErrGet());
            return -1;
        }
    }
    return ZUVLCSzListPush(ppList, szPort) < 0 ? -1 : 0;
}

} // namespace zuvo::services::firewall
