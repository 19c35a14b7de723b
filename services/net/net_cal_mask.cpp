// The prefix length of a netmask given as four parts. Returns 1 to 32; 0 for the all-zero mask, or with
// 0x1000 for a part above 255 (read as unsigned, so negative parts too) or a one bit after a zero bit.
#include <cstdint>

#include "zuvocore/err.h"
#include "zuvoservices/net.h"

int ZUVLNetCalMask(const int aParts[4])
{
    if (aParts == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    uint32_t mask = 0;
    for (int i = 0; i < 4; i++) {
        if (static_cast<unsigned>(aParts[i]) > 255) {
            ZUVLC_ERR_SET(ZUVO_ERR_NET_ADDR);
            return 0;
        }
        mask = (mask << 8) | static_cast<uint32_t>(aParts[i]);
    }
    int ones = 0;
    while (ones < 32 && (mask & (0x80000000u >> ones)) != 0) {
        ones++;
    }
    if (ones < 32 && (mask << ones) != 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_NET_ADDR);
        return 0;
    }
    return ones;
}
