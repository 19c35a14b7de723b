// The flag bits a new share of that name gets: ACL editing on models with USB volumes, the service bit for
// the share of a supported service, media indexing for the media shares and homes.
#include <strings.h>

#include "shares/share/share_internal.h"
#include "zuvocore/info.h"
#include "zuvoservices/service.h"
#include "zuvoshares/share.h"

uint32_t ZUVOShareDefaultFlagGet(const char *szShareName)
{
    return zuvo::shares::share::DefaultFlags(szShareName, ZUVLCConfSupportCheck("support_usb_volume") == 1);
}

uint32_t zuvo::shares::share::DefaultFlags(const char *szShareName, bool usbVolumes)
{
    uint32_t flags = usbVolumes ? ZUVO_SHARE_EDIT_ACL : 0;
    if (szShareName == nullptr) {
        return flags;
    }
    if (ZUVOServiceIdGet(szShareName) >= 1) {
        flags |= ZUVO_SHARE_SERVICE;
    }
    static constexpr const char *kMediaShares[] = {"photo", "video", "music", "homes"};
    for (const char *media : kMediaShares) {
        if (strcasecmp(media, szShareName) == 0) {
            flags |= ZUVO_SHARE_MEDIAINDEX;
            break;
        }
    }
    return flags;
}
