// 1 when the interface is a member of a bridge (its "brport" entry can be read), else 0.
#include <cstdio>
#include <unistd.h>

#include "zuvoservices/net.h"

int ZUVLNetIsBridgePort(const char *szName)
{
    if (szName == nullptr) {
        return 0;
    }
    char path[256];
    int n = std::snprintf(path, sizeof path, "/sys/class/net/%s/brport", szName);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
        return 0;
    }
    return access(path, R_OK) == 0 ? 1 : 0;
}
