// Reads the SATA host the chip hangs on (key "sata_host") of a handle's chip. Returns 1 with the value in buf, else 0.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBoxSataHostGet(EBOX_HANDLE *pHandle, char *buf, int cbBuf)
{
    return zuvo::storage::detail::EBoxHandleKeyGet(pHandle, "sata_host", buf, cbBuf, 32);
}
