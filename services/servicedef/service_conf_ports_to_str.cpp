// The two halves of a port value for a list whose nodes share one protocol: the ports ("3,2,1", a range with
// its smaller end first, "5000:6000") in list order, and the protocol names in table order ("tcp,udp").
// Returns 0; -1 with 0x0D00 (missing buffers, mixed or no protocols), 0x0200 or 0xBF00 (a text does not fit).
#include <cstdio>
#include <cstring>
#include <string>
#include <syslog.h>

#include "platform/platform.h"
#include "services/servicedef/service_protocol_table.h"
#include "zuvocore/err.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;
using zuvo::platform::Log;

int ZUVOServiceConfPortsToStr(const ZUVO_SERVICE_CONF_PORT *pList, char *szPorts, int cbPorts, char *szProto,
                              int cbProto)
{
    if (szPorts == nullptr || cbPorts <= 0 || szProto == nullptr || cbProto <= 0 || pList == nullptr ||
        (pList->protocol & 3) == 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string ports;
    for (const ZUVO_SERVICE_CONF_PORT *p = pList; p != nullptr; p = p->next) {
        if (p->protocol != pList->protocol) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            Log(LOG_ERR, "%s:%d Different protocol in port linked list" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                ZUVLC_ERR_ARGS);
            return -1;
        }
        char item[32];
        if (p->range) {
            const unsigned lo = p->firstPort < p->lastPort ? p->firstPort : p->lastPort;
            const unsigned hi = p->firstPort < p->lastPort ? p->lastPort : p->firstPort;
            std::snprintf(item, sizeof item, "%d:%d", static_cast<int>(lo), static_cast<int>(hi));
        } else {
            std::snprintf(item, sizeof item, "%d", static_cast<int>(p->firstPort));
        }
        if (!ports.empty()) {
            ports += ',';
        }
        ports += item;
    }
    std::string proto;
    for (const ProtocolRow &row : kProtocols) {
        if ((pList->protocol & row.bits) != 0) {
            proto += proto.empty() ? "" : ",";
            proto += row.name;
        }
    }
    if (ports.size() > static_cast<size_t>(cbPorts - 1) || proto.size() > static_cast<size_t>(cbProto - 1)) {
        ZUVLC_ERR_SET(ZUVO_ERR_SERVICE_TOO_SMALL);
        Log(LOG_ERR, "%s:%d input array too small" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    std::memcpy(szPorts, ports.c_str(), ports.size() + 1);
    std::memcpy(szProto, proto.c_str(), proto.size() + 1);
    return 0;
}
