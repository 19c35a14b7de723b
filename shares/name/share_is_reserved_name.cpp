// The reserved kind of a share name: disk shares of USB and eSATA devices, names the system keeps, and the
// shares of supported services. Returns the kind bits (0 for an ordinary name), -1 for NULL.
#include <cstring>
#include <string_view>

#include "zuvocore/info.h"
#include "zuvoshares/share.h"

int ShareIsReservedName(const char *szName)
{
    if (szName == nullptr) {
        return -1;
    }
    const std::string_view name(szName);
    if (name.starts_with("satashare") || name == "satabackup") {
        return ZUVO_SHARE_RESERVED_SATA | ZUVO_SHARE_RESERVED_SYSTEM;
    }
    if (name.starts_with("usbshare") || name == "usbbackup") {
        return ZUVO_SHARE_RESERVED_USB | ZUVO_SHARE_RESERVED_SYSTEM;
    }
    // A model without internal disks has only external shares.
    if (ZUVLCConfMaxDisksGet() == 0) {
        return ZUVO_SHARE_RESERVED_USB;
    }
    if (name == "home" || name == "homes" || name == "printers" || name == "global") {
        return ZUVO_SHARE_RESERVED_SYSTEM;
    }
    if (name.find('@') != std::string_view::npos && !ShareNameIsAtForm(szName)) {
        return ZUVO_SHARE_RESERVED_SYSTEM;
    }
    if (name == "lost+found" || name == "." || name == "..") {
        return ZUVO_SHARE_RESERVED_SYSTEM;
    }
    struct ServiceShare {
        const char *name;
        int types; // any of these supported makes the name the service's
    };
    static constexpr ServiceShare kServices[] = {
        {"web", ZUVO_SHARE_SERVICE_WEB},          {"music", ZUVO_SHARE_SERVICE_MEDIA | ZUVO_SHARE_SERVICE_ITUNES},
        {"video", ZUVO_SHARE_SERVICE_MEDIA},      {"photo", ZUVO_SHARE_SERVICE_PHOTO},
        {"NetBackup", ZUVO_SHARE_SERVICE_NETBKP}, {"surveillance", ZUVO_SHARE_SERVICE_SURVEILLANCE},
    };
    for (const ServiceShare &service : kServices) {
        if (name != service.name) {
            continue;
        }
        for (int type = 1; type <= ZUVO_SHARE_SERVICE_ITUNES; type <<= 1) {
            if ((service.types & type) != 0 && ShareServiceSupportGet(type) == 1) {
                return ZUVO_SHARE_RESERVED_SERVICE;
            }
        }
        return 0;
    }
    return 0;
}
