// A port text as definition files, port-forwarding rules and the settings hold it: the port-value parser,
// the pairwise overlap with itself and with a fixed text in both range notations, and the port-range import.
#include "fuzz/fuzz_target.h"
#include "zuvoservices/servicedef.h"

int zuvo::fuzz::ServicePortText(const uint8_t *data, size_t size)
{
    std::string text = Text(data, size);
    ZUVO_SERVICE_CONF_PORT *list = nullptr;
    if (ZUVOServiceConfPortsGet(text.c_str(), ZUVO_SERVICE_PORT_DST, &list) == 0) {
        char ports[256];
        char proto[16];
        ZUVOServiceConfPortsToStr(list, ports, sizeof ports, proto, sizeof proto);
    }
    ZUVOServicePortListFree(list);
    for (const char sep : {':', '-'}) {
        ZUVO_SERVICE_CONF_PORT *found = nullptr;
        ZUVOServicePortListParse(text.c_str(), "1-1024,8080,65535", sep, '-', &found);
        ZUVOServicePortListParse("22,5000:5010", text.c_str(), ':', sep, &found);
        ZUVOServicePortListFree(found);
    }
    ZUVO_PORT_RANGE *a = ZUVLPortRangeCreate();
    ZUVO_PORT_RANGE *b = ZUVLPortRangeCreate();
    ZUVO_PORT_RANGE *both = ZUVLPortRangeCreate();
    ZUVLPortRangeImport(a, text.c_str());
    ZUVLPortRangeImport(b, "0:100,200,65000:65535");
    ZUVLPortRangeOverlap(a, b, both);
    ZUVLPortRangeJoin(both, a);
    ZUVLPortRangeFree(a);
    ZUVLPortRangeFree(b);
    ZUVLPortRangeFree(both);
    std::string protocols = text;
    ZUVOServiceConfProtocolParse(protocols.data());
    return 0;
}
