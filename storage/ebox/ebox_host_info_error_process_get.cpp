// Whether the kernel is handling an error of the handle's host (key "error_handle"), in *pErr.
// Returns 1 when the value was understood, else 0.
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBoxHostInfoErrorProcessGet(EBOX_HANDLE *pHandle, int *pErr)
{
    if (pErr == nullptr) {
        return 0;
    }
    *pErr = 0;
    if (pHandle == nullptr) {
        return 0;
    }
    char value[256] = {0};
    if (ZUVOEBoxInfoKeyGet("error_handle", pHandle->szInfoPath, value, sizeof(value)) != 1) {
        return 0;
    }
    if (std::strncmp(value, "no", 2) == 0) {
        return 1;
    }
    if (std::strncmp(value, "yes", 3) == 0) {
        *pErr = 1;
        return 1;
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d value of [%s] is [%s]. Not right", __FILE_NAME__, __LINE__, "error_handle", value);
    return 0;
}
