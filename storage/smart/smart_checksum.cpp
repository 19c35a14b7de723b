// The sum of the 512 bytes of a sector modulo 256; a valid SMART page sums to 0.
#include "zuvostorage/smart.h"

extern "C" int SmartChecksum(const void *sector)
{
    const auto *b = static_cast<const unsigned char *>(sector);
    unsigned sum = 0;
    for (int i = 0; i < 512; ++i) {
        sum += b[i];
    }
    return static_cast<int>(sum & 0xFF);
}
