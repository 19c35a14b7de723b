// 1 when the handle's chip lists devices behind it, else 0.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBoxHasDeviceList(EBOX_HANDLE *pHandle)
{
    char value[128] = {0};
    return zuvo::storage::detail::EBoxHandleKeyGet(pHandle, "zuvo_device_list", value, sizeof(value), 1) == 1 &&
                   value[0] != '\0'
               ? 1
               : 0;
}
