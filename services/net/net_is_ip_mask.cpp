// 1 when the text is a netmask of contiguous one bits (at least one), which is then rewritten in place in
// plain dotted decimal ("0xff.255.255.0" becomes "255.255.255.0", never longer than before); else 0 (0x1000).
#include <cstdio>
#include <cstring>

#include "zuvocore/err.h"
#include "zuvoservices/net.h"

int ZUVLNetIsIPMask(char *szMask)
{
    int a[4] = {};
    if (ZUVLNetSepIP(szMask, a) != 4 || ZUVLNetCalMask(a) == 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_NET_ADDR);
        return 0;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    // Every part of a valid mask is written with at least as many characters as its decimal form, so the
    // plain text fits where the given one stood.
    std::memcpy(szMask, text, std::strlen(text) + 1);
    return 1;
}
