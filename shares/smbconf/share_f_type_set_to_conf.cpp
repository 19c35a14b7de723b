// Writes the "guest ok" and "writeable" values of an access type, testing its bits in the order 4, 2, 1.
// Returns 0; -1 with 0x0D00 (a type of 0 or less, a missing buffer, a size below 4) or 0xB600 (no bit).
#include <cstring>

#include "core/internal.h"
#include "zuvoshares/smbconf.h"

int ShareFTypeSetToConf(int fType, char *szGuestOk, char *szWriteable, int cbGuestOk, int cbWriteable)
{
    if (fType <= 0 || szGuestOk == nullptr || szWriteable == nullptr || cbGuestOk < 4 || cbWriteable < 4) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const char *guest = nullptr;
    const char *write = nullptr;
    if (fType & ZUVO_SHARE_TYPE_NONE) {
        guest = "no", write = "no";
    } else if (fType & ZUVO_SHARE_TYPE_READ_WRITE) {
        guest = "yes", write = "yes";
    } else if (fType & ZUVO_SHARE_TYPE_READ) {
        guest = "yes", write = "no";
    } else {
        ZUVLC_ERR_SET(ZUVO_ERR_SHARE_TYPE);
        return -1;
    }
    // Both values fit the four bytes asked for: copied with their ends, as a format would leave them.
    std::memcpy(szGuestOk, guest, std::strlen(guest) + 1);
    std::memcpy(szWriteable, write, std::strlen(write) + 1);
    return 0;
}
