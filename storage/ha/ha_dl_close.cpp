// Drops one reference on the HA library and unloads it with the last one.
#include <dlfcn.h>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/ha/ha_internal.h"
#include "zuvostorage/ha.h"

extern "C" void ZUVOHADlClose(void)
{
    if (gHADLHandleRef < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d gHADLHandleRef < 0.", __FILE_NAME__, __LINE__);
        gHADLHandleRef = 0;
    } else if (gHADLHandleRef == 0 && gHADLHandle != nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d gHADLHandleRef == 0 but gHADLHandle exists.", __FILE_NAME__, __LINE__);
    } else if (gHADLHandleRef > 0) {
        --gHADLHandleRef;
    }
    if (gHADLHandleRef == 0 && gHADLHandle != nullptr) {
        dlclose(gHADLHandle);
        gHADLHandle = nullptr;
    }
}
