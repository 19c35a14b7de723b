// Fills one zeroed host record for a directory of "/sys/class/scsi_host/" such as host3.
// Returns 1, or 0 when the host carries no usable chip.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBoxHostInfoFill(const char *szHostDir, EBOX_HOST_INFO *pInfo)
{
    if (szHostDir == nullptr || pInfo == nullptr) {
        return 0;
    }
    const char *host = std::strstr(szHostDir, "host");
    if (host == nullptr) {
        return 0;
    }
    pInfo->host = static_cast<unsigned>(std::strtoul(host + 4, nullptr, 10));
    pInfo->unitNumber = 1;
    int n = std::snprintf(pInfo->szHostPath, sizeof(pInfo->szHostPath), "%s%s/", zuvo::storage::detail::kScsiHostDir,
                          szHostDir);
    if (n < 0 || n >= static_cast<int>(sizeof(pInfo->szHostPath))) {
        return 0;
    }
    if (ZUVOEBoxHandleGet(pInfo->szHostPath, &pInfo->handle, pInfo->host) != 1) {
        return 0;
    }
    return ZUVOEBoxHostInfoRefresh(pInfo);
}
