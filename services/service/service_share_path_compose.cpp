// Writes the folder name of a service's data below a volume: the share's name, "@<name>" or
// "@database/<name>". Returns 0; -1 (0x0D00, or an unknown share type); the size it needs (with the NUL), with
// 0x0200, when the buffer is too small.
#include <cstdio>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "zuvoservices/service.h"

int ZUVOServiceSharePathCompose(const ZUVO_SERVICE_INFO *pInfo, char *szBuf, int cbBuf)
{
    if (pInfo == nullptr || szBuf == nullptr || cbBuf <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int n;
    switch (pInfo->shareType) {
    case ZUVO_SERVICE_TYPE_SHARE:
        n = std::snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", pInfo->name);
        break;
    case ZUVO_SERVICE_TYPE_HIDDEN:
        n = std::snprintf(szBuf, static_cast<size_t>(cbBuf), "@%s", pInfo->name);
        break;
    case ZUVO_SERVICE_TYPE_DATABASE:
        n = std::snprintf(szBuf, static_cast<size_t>(cbBuf), "@%s/%s", "database", pInfo->name);
        break;
    default:
        zuvo::platform::Log(LOG_ERR, "%s:%d Unknown share type [%d]", __FILE_NAME__, __LINE__, pInfo->shareType);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (n >= cbBuf) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return n + 1;
    }
    return 0;
}
