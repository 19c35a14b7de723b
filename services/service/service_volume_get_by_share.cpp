// The volume of a service share: the parent folder of the share's path. Returns 1; 0 when there is no such
// share; -1 for bad arguments (0x0D00).
#include <cstdio>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "zuvoservices/service.h"
#include "zuvoshares/share_lookup.h"

int ZUVOServiceVolumeGetByShare(const char *szShareName, char *szVolume, int cbVolume)
{
    if (szShareName == nullptr || szShareName[0] == '\0' || szVolume == nullptr || cbVolume <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        zuvo::platform::Log(LOG_DEBUG, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    char path[4096];
    if (ZUVOSharePathGet(szShareName, path, sizeof(path)) != 0) {
        return 0;
    }
    std::string parent(path);
    size_t slash = parent.rfind('/');
    parent = slash == std::string::npos || slash == 0 ? std::string("/") : parent.substr(0, slash);
    std::snprintf(szVolume, static_cast<size_t>(cbVolume), "%s", parent.c_str());
    return 1;
}
