// 1 when the text is a host address: four parts of digits only, the first 1 to 223 and not 127, the others
// 0 to 255. Else 0 (0x1000, or the code of the reading).
#include <cstring>

#include "zuvocore/err.h"
#include "zuvoservices/net.h"

namespace {

// The reading of a part would skip blanks and take a sign or a "0x" prefix; an address that a caller writes
// where a shell reads it must be the one word the check saw, and no more than the reading looks at.
bool IsDigitsAndDots(const char *szIP)
{
    const size_t len = std::strlen(szIP);
    return len < 32 && std::strspn(szIP, "0123456789.") == len;
}

} // namespace

int ZUVLNetIsIPAddr(const char *szIP)
{
    if (szIP != nullptr && !IsDigitsAndDots(szIP)) {
        ZUVLC_ERR_SET(ZUVO_ERR_NET_ADDR);
        return 0;
    }
    int a[4] = {};
    if (ZUVLNetSepIP(szIP, a) < 4) {
        return 0;
    }
    if (a[0] < 1 || a[0] == 127 || a[0] > 223) {
        ZUVLC_ERR_SET(ZUVO_ERR_NET_ADDR);
        return 0;
    }
    for (int i = 1; i < 4; i++) {
        if (a[i] < 0 || a[i] > 255) {
            ZUVLC_ERR_SET(ZUVO_ERR_NET_ADDR);
            return 0;
        }
    }
    return 1;
}
