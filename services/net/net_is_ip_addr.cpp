// 1 when the text is a host address: four parts, the first 1 to 223 and not 127, the others 0 to 255.
// Else 0 (0x1000, or the code of the reading).
#include "zuvocore/err.h"
#include "zuvoservices/net.h"

int ZUVLNetIsIPAddr(const char *szIP)
{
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
