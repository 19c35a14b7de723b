// Removes the wireless, bridge, DHCP-server and access-point files from a model without a wireless card.
// Nothing it removes is looked at afterwards; always returns 0.
#include <cstdio>
#include <initializer_list>

#include "updater/updater_lib/config_update.h"
#include "zuvocore/file.h"
#include "zuvocore/stat.h"

int MigrateRemoveWirelessConf(void)
{
    if (ZUVLCFileCheckKeyValue("/etc.defaults/zuvoinfo.conf", "support_pci_wifi", "yes", 0) == 1) {
        return 0;
    }
    char path[1024];
    for (const char *name : {"wlan0", "lbr0", "br0"}) {
        std::snprintf(path, sizeof path, "/etc/sysconfig/network-scripts/ifcfg-%s", name);
        ZUVLCFileUnlink(path);
    }
    std::snprintf(path, sizeof path, "/etc/sysconfig/network-scripts/ifcfg-%s", "eth0");
    ZUVLCFileRemoveKey(path, "BRIDGE");
    ZUVLCFileUnlink("/usr/zuvo/etc/pci-wireless.info");
    std::snprintf(path, sizeof path, "/etc/dhcpd/dhcpd-%s-%s.info", "lbr0", "lbr0");
    ZUVLCFileUnlink(path);
    std::snprintf(path, sizeof path, "/etc/dhcpd/dhcpd-%s-%s.conf", "lbr0", "lbr0");
    ZUVLCFileUnlink(path);
    std::snprintf(path, sizeof path, "/etc/hostapd/hostapd-%s.info", "wlan0");
    ZUVLCFileUnlink(path);
    std::snprintf(path, sizeof path, "/etc/hostapd/hostapd-%s.conf", "wlan0");
    ZUVLCFileUnlink(path);
    return 0;
}
