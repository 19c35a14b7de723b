// The access type a section's "guest ok" and "writeable" values give: yes/yes 2, yes/no 1, no/no 4.
// Returns the type; -1 with 0x0D00 (a missing value) or 0x8000 (any other pair).
#include <cstring>

#include "core/internal.h"
#include "zuvoshares/smbconf.h"

int ShareFTypeGetFromConf(const char *szGuestOk, const char *szWriteable)
{
    if (szGuestOk == nullptr || szWriteable == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const bool guest = std::strcmp(szGuestOk, "yes") == 0;
    const bool noGuest = std::strcmp(szGuestOk, "no") == 0;
    const bool write = std::strcmp(szWriteable, "yes") == 0;
    const bool noWrite = std::strcmp(szWriteable, "no") == 0;
    if (guest && write) {
        return ZUVO_SHARE_TYPE_READ_WRITE;
    }
    if (guest && noWrite) {
        return ZUVO_SHARE_TYPE_READ;
    }
    if (noGuest && noWrite) {
        return ZUVO_SHARE_TYPE_NONE;
    }
    ZUVLC_ERR_SET(ZUVLC_ERR_UNICODE);
    return -1;
}
