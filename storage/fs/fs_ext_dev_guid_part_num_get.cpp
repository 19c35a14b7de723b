// The GUID and partition number of the external disk under a path on a USB or eSATA volume, from the hot-plug
// tables "/tmp/usbguidtab" and "/tmp/esataguidtab" (disk name = GUID). Returns 1 with both, 0 for a path on
// another kind of volume or a disk on another kind of port, -1.
#include <cstdio>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/fs/fs_enum_scope.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvostorage/fs_util.h"
#include "zuvostorage/mount_vol.h"
#include "zuvostorage/port.h"
#include "zuvostorage/volume.h"

extern "C" int ZUVOFSExtDevGuidPartNumGet(const char *szPath, char *szGuid, int cbGuid, int *pPartNum)
{
    using zuvo::platform::Log;
    if (szPath == nullptr || szGuid == nullptr || pPartNum == nullptr || cbGuid < 1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    VOLUME_PATH_INFO root{};
    if (ZUVOVolumeRootPathParse(szPath, &root) != 0) {
        Log(LOG_ERR, "%s:%d Fail to parse volume path of [%s]", __FILE_NAME__, __LINE__, szPath);
        return -1;
    }
    if (root.kind != ZUVO_VOLUME_USB && root.kind != ZUVO_VOLUME_SATA) {
        return 0;
    }
    ZUVOVOLINFOLIST vol{};
    if (ZUVOMountVolInfoGet(szPath, &vol) != 0) {
        Log(LOG_ERR, "%s:%d Fail to get mount volume info of [%s]", __FILE_NAME__, __LINE__, szPath);
        return -1;
    }
    const char *szTable;
    switch (ZUVOExternalDiskPortCheck(vol.szDevice)) {
    case DISK_PORT_TYPE_USB:
        szTable = "/tmp/usbguidtab";
        break;
    case DISK_PORT_TYPE_ESATA:
        szTable = "/tmp/esataguidtab";
        break;
    default:
        return 0;
    }
    char szDisk[32] = "";
    int part = 0;
    char tail = 0;
    int n = std::sscanf(vol.szDevice, "/dev/%31[a-z]%d%c", szDisk, &part, &tail);
    if (n == 1) {
        part = 0;
    } else if (n != 2) {
        Log(LOG_ERR, "%s:%d Fail to parse dev name and partition number from [%s]", __FILE_NAME__, __LINE__,
            vol.szDevice);
        return -1;
    }
    if (zuvo::storage::detail::FsKeyValueGet(szTable, szDisk, szGuid, cbGuid, 0) <= 0) {
        Log(LOG_ERR, "%s:%d Failed to get GUID of %s from %s", __FILE_NAME__, __LINE__, szDisk, szTable);
        return -1;
    }
    *pPartNum = part;
    return 1;
}
