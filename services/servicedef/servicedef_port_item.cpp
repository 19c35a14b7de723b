// The items of the port texts that the port-conflict check compares, and the nodes of its collisions.
#include "services/servicedef/servicedef_internal.h"
#include "zuvocore/err.h"

namespace zuvo::services::servicedef {

// Turns port text into numeric bounds, and overlaps found with them into list nodes. PortItemParse
// checks each side before converting it and writes its outputs only on success. CollisionAdd fills
// a node on the stack and passes it to ZUVOServiceComposePortInfo, whose result it returns.
bool PortItemParse(const std::string &item, char sep, unsigned *pLow, unsigned *pHigh, bool *pRange)
{
    const size_t at = item.find(sep);
    if (at == std::string::npos) {
        if (!ZUVOServiceConfPortIsLegal(item.c_str())) {
            return false;
        }
        *pLow = *pHigh = static_cast<unsigned>(LeadingNumber(item));
        *pRange = false;
        return true;
    }
    // "80-" has its separator at 2 and size 3, so it stops here.
    if (at == 0 || at + 1 == item.size()) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return false;
    }
    const std::string first = item.substr(0, at);
    const std::string last = item.substr(at + 1);
    if (!ZUVOServiceConfPortIsLegal(first.c_str()) || !ZUVOServiceConfPortIsLegal(last.c_str())) {
        return false;
    }
    // "90-80" gives a 90 and b 80, stored as low 80 and high 90; the overlap test in
    // ZUVOServicePortTextParse needs that order.
    unsigned a = static_cast<unsigned>(LeadingNumber(first));
    unsigned b = static_cast<unsigned>(LeadingNumber(last));
    *pLow = a < b ? a : b;
    *pHigh = a < b ? b : a;
    *pRange = true;
    return true;
}

int CollisionAdd(unsigned low, unsigned high, bool range, ZUVO_SERVICE_CONF_PORT **ppList)
{
    ZUVO_SERVICE_CONF_PORT node{};
    node.direction = ZUVO_SERVICE_PORT_SRC;
    node.protocol = ZUVO_SERVICE_PROTO_TCP | ZUVO_SERVICE_PROTO_UDP;
    node.range = range ? 1 : 0;
    node.firstPort = low;
    node.lastPort = range ? high : 0;
    return ZUVOServiceComposePortInfo(&node, ppList);
}

} // namespace zuvo::services::servicedef
