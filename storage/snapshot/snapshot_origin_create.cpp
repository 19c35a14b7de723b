// Creates the snapshot-origin target of a volume over szUnderDev, as large as the device. Returns 0 with the
// target's device path in the buffer, -1 (a path that gives no target name, a failed dmsetup).
//
// The device comes from the layer status file, which any user can write first in "/tmp": dmsetup runs
// without a shell and takes the table line on its standard input, and a device whose name would add fields
// or lines to the table is refused.
#include <cstdio>

#include "storage/snapshot/snapshot_internal.h"

extern "C" int ZUVOSnapshotOriginCreate(const char *szUnderDev, const char *szVolumePath, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    if (szUnderDev == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char *szName = ZUVOSnapshotOriginNameGet(szVolumePath);
    if (szName == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    long long sectors = ZUVOSnapshotOriginSectorsGet(szUnderDev);
    std::string table = SnapOriginTable(sectors, szUnderDev);
    int rc = table.empty() ? -1 : SnapOriginDmRun("create", szName, table.c_str());
    if (rc != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Creating snapshot-origin of [%s] is failed\n", __FILE_NAME__, __LINE__,
                            ("echo 0 " + std::to_string(sectors) + " snapshot-origin " + szUnderDev +
                             " | dmsetup create " + szName + " 2>&1 > /dev/null")
                                .c_str());
        ZUVOSnapshotOriginStrFree(szName);
        return -1;
    }
    char *szPath = ZUVOSnapshotOriginDevPathGet(szVolumePath);
    if (szBuf != nullptr && cbBuf > 0) {
        std::snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", szPath != nullptr ? szPath : "");
    }
    ZUVOSnapshotOriginStrFree(szPath);
    ZUVOSnapshotOriginStrFree(szName);
    return 0;
}
