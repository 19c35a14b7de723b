// A service definition file: the reader of the file and of each of its services, then the port values of
// every service turned back into text, as the writer and the firewall screens do.
#include "fuzz/fuzz_target.h"
#include "zuvoservices/servicedef.h"

int zuvo::fuzz::ServiceConfFile(const uint8_t *data, size_t size)
{
    const std::string file = std::string(kWorkDir) + "/svc.sc";
    WriteInput(file, data, size);
    ZUVO_SERVICE_CONF *conf = nullptr;
    if (ZUVOServiceConfGet(file.c_str(), &conf) == 0) {
        for (const ZUVO_SERVICE_CONF_SECTION *s = conf->pSections; s != nullptr; s = s->next) {
            char ports[1024];
            char proto[16];
            ZUVOServiceConfPortsToStr(s->pDstPorts, ports, sizeof ports, proto, sizeof proto);
            ZUVOServiceConfPortsToStr(s->pSrcPorts, ports, sizeof ports, proto, sizeof proto);
            ZUVO_SERVICE_CONF_SECTION *copy = nullptr;
            ZUVOServiceComposeSectionInfo(s, &copy);
            ZUVOServiceSectionListFree(copy);
        }
    }
    ZUVOServiceConfFree(conf);
    return 0;
}
