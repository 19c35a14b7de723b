// Reads the port the chip hangs on (key "port_no") of a handle's chip. Returns 1 with the value in buf, else 0.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBoxPortNoGet(EBOX_HANDLE *pHandle, char *buf, int cbBuf)
{
    return zuvo::storage::detail::EBoxHandleKeyGet(pHandle, "port_no", buf, cbBuf, 32);
}
