// Writes the service definition of TFTP (UDP port 69, port forwarding allowed) into "zuvo_tftpsys.sc" of
// "/usr/zuvo/etc/services.d". Returns 0; -1 when the definition cannot be composed or written.
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvoservices/servicedef.h"

// Works from the inside out: a port record on the stack is composed into a port list, a section
// that points to that list is composed into a section list, and a request naming the target file
// carries that list to the final write. Both composed lists are released here.
int UpdateTftpServiceConf(void)
{
    using zuvo::platform::Log;
    constexpr const char *kDir = "/usr/zuvo/etc/services.d/";
    struct stat st {};
    // A failed mkdir is only logged, so the result still depends on the write below. mkdir makes
    // just the last level; its parent must exist.
    if (stat(kDir, &st) != 0 && mkdir(kDir, 0755) != 0) {
        Log(LOG_ERR, "%s:%d failed to mkdir %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, kDir);
    }
    ZUVO_SERVICE_CONF_PORT port{};
    port.direction = ZUVO_SERVICE_PORT_DST;
    port.protocol = ZUVO_SERVICE_PROTO_UDP;
    port.firstPort = 69;
    ZUVO_SERVICE_CONF_PORT *ports = nullptr;
    if (ZUVOServiceComposePortInfo(&port, &ports) != 0) {
        return -1;
    }
    ZUVO_SERVICE_CONF_SECTION section{};
    // strcpy checks no bounds: a longer text must still fit its field with the terminating null.
    std::strcpy(section.szName, "TFTP");
    std::strcpy(section.szTitleKeySection, "firewall");
    std::strcpy(section.szTitleKey, "firewall_service_opt_tftp");
    std::strcpy(section.szTitle, "TFTP");
    std::strcpy(section.szDescKeySection, "firewall");
    std::strcpy(section.szDescKey, "firewall_service_desc_tftp");
    std::strcpy(section.szDesc, "TFTP");
    section.portForward = 1;
    section.pDstPorts = ports;
    ZUVO_SERVICE_CONF_SECTION *sections = nullptr;
    const int composed = ZUVOServiceComposeSectionInfo(&section, &sections);
    // Freed before the result is tested, so both outcomes release it; section.pDstPorts dangles
    // from here on.
    ZUVOServicePortListFree(ports);
    if (composed != 0) {
        return -1;
    }
    ZUVO_SERVICE_CONF_SET_REQ req{};
    req.operation = 1;
    req.restartMask = 1;
    req.mode = 1;
    req.area = 4;
    std::strcpy(req.szFile, "zuvo_tftpsys.sc");
    std::strcpy(req.szService, "TFTP");
    req.location = 1;
    int ret = 0;
    if (ZUVOServiceConfSectionSet(&req, sections) < 0) {
        Log(LOG_ERR, "%s:%d set section fail! (%s, %s)\n", CONFIG_UPDATE_STEP_SOURCE, __LINE__, req.szFile,
            std::strerror(errno));
        ret = -1;
    }
    ZUVOServiceSectionListFree(sections);
    return ret;
}
