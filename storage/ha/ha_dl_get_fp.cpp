// Looks up a function of the HA library and takes a reference on the library. Returns 0 with the pointer
// stored (NULL when the library lacks it); -2 when HA is not running; -1 on failure.
#include <dlfcn.h>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/ha/ha_internal.h"
#include "zuvocore/err.h"
#include "zuvostorage/ha.h"

extern "C" int ZUVOHADlGetFP(const char *szSymbol, void **ppFunc)
{
    if (ppFunc == nullptr || szSymbol == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to ZUVOHADlGetFP: %s.\n", __FILE_NAME__, __LINE__,
                            szSymbol ? szSymbol : "(null)");
        return -1;
    }
    int rc = ZUVOHADlInit();
    if (rc == -2) {
        return -2;
    }
    if (rc != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to ZUVOHADlGetFP: %s.\n", __FILE_NAME__, __LINE__, szSymbol);
        return -1;
    }
    dlerror();
    *ppFunc = dlsym(gHADLHandle, szSymbol);
    dlerror();
    return 0;
}
