// Reads the chip's vendor id (key "vendorid") of a handle's chip. Returns 1 with the value in buf, else 0.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBoxVendorIDGet(EBOX_HANDLE *pHandle, char *buf, int cbBuf)
{
    return zuvo::storage::detail::EBoxHandleKeyGet(pHandle, "vendorid", buf, cbBuf, 1);
}
