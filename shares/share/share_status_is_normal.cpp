// 1 when the low four bits of the flag word (encryption status, autodecrypt, blocked) are all clear, else 0.
#include "zuvoshares/share.h"

int ShareStatusIsNormal(uint32_t flags)
{
    return (flags & 0xF) == 0 ? 1 : 0;
}
