// Loads the HA library (once) and takes a reference. Returns 0; -2 when HA is not running; -1 on failure.
// A library whose environment could not be set up is unloaded again: left loaded, the next call would find it
// and use it uninitialised.
#include <dlfcn.h>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/ha/ha_internal.h"
#include "zuvostorage/ha.h"

extern "C" {
int gHADLHandleRef = 0;
void *gHADLHandle = nullptr;
}

namespace {

int Unload()
{
    dlclose(gHADLHandle);
    gHADLHandle = nullptr;
    return -1;
}

} // namespace

extern "C" int ZUVOHADlInit(void)
{
    if (gHADLHandleRef < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d gHADLHandleRef < 0.", __FILE_NAME__, __LINE__);
        gHADLHandleRef = 0;
    }
    if (gHADLHandle != nullptr) {
        ++gHADLHandleRef;
        return 0;
    }
    if (!ZUVOHAIsRunning()) {
        return -2;
    }
    gHADLHandle = dlopen(zuvo::storage::detail::kHALibrary, RTLD_LAZY);
    if (gHADLHandle == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to dlopen.\n", __FILE_NAME__, __LINE__);
        return -1;
    }
    dlerror();
    auto init = reinterpret_cast<int (*)(void)>(dlsym(gHADLHandle, "HAEnvPathInit"));
    if (const char *err = dlerror(); err != nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to dlsym: %s\n", __FILE_NAME__, __LINE__, err);
        return Unload();
    }
    if (init == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d null function pointer.\n", __FILE_NAME__, __LINE__);
        return Unload();
    }
    if (init() == -1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to HAEnvPathInit.\n", __FILE_NAME__, __LINE__);
        return Unload();
    }
    ++gHADLHandleRef;
    return 0;
}
