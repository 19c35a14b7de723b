#include <unistd.h>

#include "shares/eastream/eastream_internal.h"

// Forces the stream file to disk. Returns 0; -1 (0x0D00, 0x2A00 fsync failed).
extern "C" int ZUVOEASFlush(ZUVOEASTREAM *pStream)
{
    if (pStream == nullptr || pStream->fd < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (::fsync(pStream->fd) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return -1;
    }
    return 0;
}
