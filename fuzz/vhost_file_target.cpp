// A virtual-host file of the user web server: its hosts and its "Listen" ports.
#include "fuzz/fuzz_target.h"
#include "zuvoservices/vhost.h"

int zuvo::fuzz::VhostFile(const uint8_t *data, size_t size)
{
    std::string file = std::string(kWorkDir) + "/httpd-vhost.conf-user";
    WriteInput(file, data, size);
    ZUVO_VHOST_INFO *list = nullptr;
    if (ZUVOVHostInfoGet(file.c_str(), 1, &list) >= 0) {
        ZUVOVHostListFree(list);
    }
    int ports[8];
    ZUVOVHostPortGet(file.c_str(), ports, 8);
    return 0;
}
