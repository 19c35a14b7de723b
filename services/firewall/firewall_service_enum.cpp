// Lists the services the firewall screens offer, each with its ports. A service whose ports cannot be had is
// left out (with a message, unless it simply has no ports now, as a switched-off WebDAV server). The list
// starts with the last row of the table. Returns the number of services listed; -1 for a NULL address.
#include <cstdlib>
#include <strings.h>
#include <syslog.h>

#include "core/internal.h"
#include "services/firewall/firewall_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoservices/firewall.h"

using namespace zuvo::services::firewall;
using zuvo::platform::Log;

namespace {

// The ports of one direction. true when the service keeps them (or the direction is not used).
bool FillPorts(const PortSpec &spec, const char *name, const char *direction, int *pProtocol, ZUVLSZLIST **ppPorts)
{
    if (!spec.enabled) {
        return true;
    }
    *pProtocol = spec.protocol;
    if (spec.fixed != nullptr) {
        if (ZUVOFirewallPortsTextParse(spec.fixed, ppPorts) != 0) {
            Log(LOG_ERR, "%s:%d Failed to parse %s ports in firewall services: %s", __FILE_NAME__, __LINE__,
                direction, name);
            return false;
        }
        return true;
    }
    if (spec.getter == nullptr) {
        Log(LOG_ERR, "%s:%d No specified %s ports in firewall services: %s", __FILE_NAME__, __LINE__, direction,
            name);
        return false;
    }
    if (spec.getter(ppPorts) < 0) {
        Log(LOG_ERR, "%s:%d Failed to enum %s ports in firewall services: %s", __FILE_NAME__, __LINE__, direction,
            name);
        return false;
    }
    return *ppPorts != nullptr && (*ppPorts)->nItem > 0;
}

// Whether the model offers the service: its feature key reads "yes", or it has none.
int Supported(const ServiceDef &row)
{
    if (row.supportKey == nullptr) {
        return row.supported;
    }
    char value[64];
    if (ZUVLCFileGetKeyValue(kDefaultsConf, row.supportKey, value, sizeof value, 0) <= 0) {
        return 1;
    }
    return ::strcasecmp(value, "yes") == 0 ? 1 : 0;
}

} // namespace

int ZUVOFirewallServiceEnum(ZUVO_FW_SERVICE **ppList)
{
    if (ppList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVO_FW_SERVICE *head = nullptr;
    int count = 0;
    for (const ServiceDef *row = kServiceTable; row->name != nullptr; ++row) {
        auto *service = static_cast<ZUVO_FW_SERVICE *>(std::calloc(1, sizeof(ZUVO_FW_SERVICE)));
        if (service == nullptr) {
            Log(LOG_ERR, "%s:%d Failed to allocate for service, errno=0x%X", __FILE_NAME__, __LINE__, ENOMEM);
            continue;
        }
        CopyField(service->szName, sizeof service->szName, row->name);
        CopyField(service->szTitleKeySection, sizeof service->szTitleKeySection, row->titleKeySection);
        CopyField(service->szTitleKey, sizeof service->szTitleKey, row->titleKey);
        CopyField(service->szDescKeySection, sizeof service->szDescKeySection, row->descKeySection);
        CopyField(service->szDescKey, sizeof service->szDescKey, row->descKey);
        service->supported = Supported(*row);
        service->portForward = row->portForward;
        if (!FillPorts(row->src, row->name, "src", &service->srcProtocol, &service->pSrcPorts) ||
            !FillPorts(row->dst, row->name, "dst", &service->dstProtocol, &service->pDstPorts)) {
            ZUVOFirewallServiceListFree(service);
            continue;
        }
        service->next = head;
        head = service;
        ++count;
    }
    *ppList = head;
    return count;
}
