// 1 when the low four bits of the flag word are exactly the locked status, else 0; callers that want the
// encryption status alone mask the word with 3 first.
#include "zuvoshares/share.h"

int ShareStatusIsLocked(uint32_t flags)
{
    return (flags & 0xF) == ZUVO_SHARE_ENC_LOCKED ? 1 : 0;
}
