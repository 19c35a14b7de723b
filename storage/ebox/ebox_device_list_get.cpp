// Reads the devices behind the chip, comma-separated (key "zuvo_device_list") of a handle's chip. Returns 1 with the value in buf, else 0.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBoxDeviceListGet(EBOX_HANDLE *pHandle, char *buf, int cbBuf)
{
    return zuvo::storage::detail::EBoxHandleKeyGet(pHandle, "zuvo_device_list", buf, cbBuf, 128);
}
