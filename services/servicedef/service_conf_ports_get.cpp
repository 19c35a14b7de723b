// Parses a port value (comma items of ports and ':' ranges, optionally '/' and a protocol list) into a new
// list at *ppList, which must be NULL; the nodes end in the reverse of their order in the text. Returns 0; -1
// with 0x0D00 or 0x0200 (nothing handed back), or -1 without a code for a value that yields no port.
#include <cstdlib>
#include <string>
#include <syslog.h>

#include "platform/platform.h"
#include "services/servicedef/servicedef_internal.h"
#include "zuvocore/err.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;
using zuvo::platform::Log;

namespace {

bool FillPorts(ZUVO_SERVICE_CONF_PORT *node, const std::string &item)
{
    const size_t colon = item.find(':');
    if (colon == std::string::npos) {
        if (!ZUVOServiceConfPortIsLegal(item.c_str())) {
            return false;
        }
        node->firstPort = static_cast<unsigned>(std::atoi(item.c_str()));
        return true;
    }
    const std::string first = item.substr(0, colon);
    const std::string last = item.substr(colon + 1);
    if (!ZUVOServiceConfPortIsLegal(first.c_str()) || !ZUVOServiceConfPortIsLegal(last.c_str())) {
        return false;
    }
    node->range = 1;
    node->firstPort = static_cast<unsigned>(std::atoi(first.c_str()));
    node->lastPort = static_cast<unsigned>(std::atoi(last.c_str()));
    return true;
}

} // namespace

int ZUVOServiceConfPortsGet(const char *szValue, int direction, ZUVO_SERVICE_CONF_PORT **ppList)
{
    if (szValue == nullptr || ppList == nullptr || *ppList != nullptr || (direction != 0 && direction != 1)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string_view portPart, protoPart;
    bool hasProto = false;
    if (!SplitFirst(szValue, '/', &portPart, &protoPart, &hasProto)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string proto(TrimBlanks(protoPart));
    const int bits = ZUVOServiceConfProtocolParse(proto.data());
    portPart = TrimBlanks(portPart);
    if (bits <= 0 || portPart.empty()) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVO_SERVICE_CONF_PORT *head = nullptr;
    for (const std::string &item : SplitTrimmed(portPart, ',')) {
        if (item.empty()) {
            continue;
        }
        auto *node = static_cast<ZUVO_SERVICE_CONF_PORT *>(std::calloc(1, sizeof(ZUVO_SERVICE_CONF_PORT)));
        if (node == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            Log(LOG_ERR, "%s:%d Failed to allocate for service, zuvoerr=" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                ZUVLC_ERR_ARGS);
            ZUVOServicePortListFree(head);
            return -1;
        }
        node->direction = direction;
        node->protocol = bits;
        node->next = head;
        head = node;
        if (!FillPorts(node, item)) {
            ZUVOServicePortListFree(head);
            return -1;
        }
    }
    if (head == nullptr) {
        return -1;
    }
    *ppList = head;
    return 0;
}
