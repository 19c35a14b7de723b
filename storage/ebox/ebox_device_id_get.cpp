// Reads the chip id (key "deviceid") of a handle's chip. Returns 1 with the value in buf, else 0.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBoxDeviceIDGet(EBOX_HANDLE *pHandle, char *buf, int cbBuf)
{
    return zuvo::storage::detail::EBoxHandleKeyGet(pHandle, "deviceid", buf, cbBuf, 32);
}
