// Lists the services the firewall screens offer, each with its ports: the built-in table, then the services of
// the definition files. A service whose ports cannot be had is left out (with a message, unless it simply has
// no ports now, as a switched-off WebDAV server). The list starts with the last definition read (or the last
// row of the table). Returns the number of services listed; -1 for a NULL address.
#include <cstdlib>
#include <strings.h>
#include <syslog.h>

#include "core/internal.h"
#include "services/firewall/firewall_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoservices/firewall.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::firewall;
using zuvo::platform::Log;

namespace {

// The ports of one direction. true when the service keeps them (or the direction is not used).
bool FillPorts(const PortSource &source, const char *name, const char *direction, int *pProtocol, ZUVLSZLIST **ppPorts)
{
    if (!source.enabled) {
        return true;
    }
    *pProtocol = source.protocol;
    if (source.fixed != nullptr) {
        if (ZUVOFirewallPortsTextParse(source.fixed, ppPorts) != 0) {
            Log(LOG_ERR, "%s:%d Failed to parse %s ports in firewall services: %s", __FILE_NAME__, __LINE__, direction,
                name);
            return false;
        }
        return true;
    }
    if (source.getter == nullptr) {
        Log(LOG_ERR, "%s:%d No specified %s ports in firewall services: %s", __FILE_NAME__, __LINE__, direction, name);
        return false;
    }
    if (source.getter(ppPorts) < 0) {
        Log(LOG_ERR, "%s:%d Failed to enum %s ports in firewall services: %s", __FILE_NAME__, __LINE__, direction,
            name);
        return false;
    }
    return *ppPorts != nullptr && (*ppPorts)->nItem > 0;
}

// Whether a feature key of the defaults file offers a service: it reads "yes", or it is missing.
int KeySupported(const char *key)
{
    char value[64];
    if (ZUVLCFileGetKeyValue(kDefaultsConf, key, value, sizeof value, 0) <= 0) {
        return 1;
    }
    return ::strcasecmp(value, "yes") == 0 ? 1 : 0;
}

// Whether the model offers the service: its feature key reads "yes", or it has none.
int Supported(const ServiceDef &row)
{
    return row.supportKey == nullptr ? row.supported : KeySupported(row.supportKey);
}

// The services of the definition files, each put at the head of *pHead. Their number.
int AddDefinedServices(ZUVO_FW_SERVICE **pHead)
{
    ZUVO_SERVICE_CONF *confs = nullptr;
    const int nFiles = ZUVOServiceConfEnum(&confs, 3);
    if (nFiles > 0 && confs == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters, zuvoerr=" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
    }
    int count = 0;
    for (const ZUVO_SERVICE_CONF *conf = confs; conf != nullptr; conf = conf->next) {
        for (const ZUVO_SERVICE_CONF_SECTION *s = conf->pSections; s != nullptr; s = s->next) {
            auto *service = static_cast<ZUVO_FW_SERVICE *>(std::calloc(1, sizeof(ZUVO_FW_SERVICE)));
            if (service == nullptr) {
                ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
                Log(LOG_ERR, "%s:%d Failed to allocate for service, zuvoerr=" ZUVLC_ERR_FMT, __FILE_NAME__,
                    __LINE__, ZUVLC_ERR_ARGS);
                continue;
            }
            CopyField(service->szName, sizeof service->szName, s->szName);
            CopyField(service->szTitleKeySection, sizeof service->szTitleKeySection, s->szTitleKeySection);
            CopyField(service->szTitleKey, sizeof service->szTitleKey, s->szTitleKey);
            CopyField(service->szTitle, sizeof service->szTitle, s->szTitle);
            CopyField(service->szDescKeySection, sizeof service->szDescKeySection, s->szDescKeySection);
            CopyField(service->szDescKey, sizeof service->szDescKey, s->szDescKey);
            CopyField(service->szDesc, sizeof service->szDesc, s->szDesc);
            service->supported = conf->szSupportKey[0] == '\0' ? 1 : KeySupported(conf->szSupportKey);
            service->portForward = s->portForward;
            if (s->pSrcPorts != nullptr &&
                ZUVOFirewallPortsToText(s->pSrcPorts, &service->srcProtocol, &service->pSrcPorts) != 0) {
                Log(LOG_ERR, "%s:%d Failed to parse section [%s] src ports for firewall services, zuvoerr=" ZUVLC_ERR_FMT,
                    __FILE_NAME__, __LINE__, s->szName, ZUVLC_ERR_ARGS);
                ZUVOFirewallServiceListFree(service);
                continue;
            }
            if (ZUVOFirewallPortsToText(s->pDstPorts, &service->dstProtocol, &service->pDstPorts) != 0) {
                Log(LOG_ERR, "%s:%d Failed to parse section [%s] dst ports for firewall services, zuvoerr=" ZUVLC_ERR_FMT,
                    __FILE_NAME__, __LINE__, s->szName, ZUVLC_ERR_ARGS);
                ZUVOFirewallServiceListFree(service);
                continue;
            }
            service->next = *pHead;
            *pHead = service;
            ++count;
        }
    }
    ZUVOServiceConfFree(confs);
    return count;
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
    count += AddDefinedServices(&head);
    *ppList = head;
    return count;
}
