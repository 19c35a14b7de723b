// The kind of an smb.conf section: reserved ("global", "home", "printers", any case) or a share. Returns 1
// reserved, 0 share, -1 for NULL (0x0D00).
#include <strings.h>

#include "core/internal.h"
#include "zuvoshares/smbconf.h"

int ZUVOShareSectionTypeGet(const char *szName)
{
    if (szName == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    for (const char *reserved : {"global", "home", "printers"}) {
        if (::strcasecmp(szName, reserved) == 0) {
            return ZUVO_SHARE_SECTION_RESERVED;
        }
    }
    return ZUVO_SHARE_SECTION_SHARE;
}
