// 1 when HA runs and the calling process is one of the storage web handlers, else 0.
#include <cstring>
#include <unistd.h>

#include "zuvocore/proc.h"
#include "zuvostorage/ha.h"

extern "C" int ZUVOHAIsStorageHandler(void)
{
    static const char *const kHandlers[] = {"iscsi.cgi", "iscsihandler.cgi", "poolhandler.cgi",
                                            "sparehandler.cgi", "storagehandler.cgi", "volumehandler.cgi"};
    if (!ZUVOHAIsRunning()) {
        return 0;
    }
    ZUVLPROCINFO *info = nullptr;
    if (ZUVLCProcGetByPid(getpid(), &info) != 0 || info == nullptr) {
        return 0;
    }
    // The kernel cuts process names to 15 characters, so the name is compared over its own length.
    size_t len = std::strlen(info->szName);
    int found = 0;
    for (const char *handler : kHandlers) {
        if (std::strncmp(handler, info->szName, len) == 0) {
            found = 1;
            break;
        }
    }
    ZUVLCProcInfoFree(info);
    return found;
}
