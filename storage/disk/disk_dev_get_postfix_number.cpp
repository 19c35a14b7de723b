// The number an external disk is shown under ("USB Disk 3"), by its name: the GUID table of its port kind
// gives the disk's GUID, the number map the number. Returns 0 with the number, -1 with *pNumber -1.
#include <syslog.h>

#include "platform/platform.h"
#include "storage/fs/fs_enum_scope.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/port.h"

extern "C" int ZUVODiskDevGetPostfixNumber(const char *szDisk, int *pNumber, int portType)
{
    if (szDisk == nullptr || pNumber == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    *pNumber = -1;
    const char *table = nullptr;
    if (portType == DISK_PORT_TYPE_ESATA) {
        table = "/tmp/esataguidtab";
    } else if (portType == DISK_PORT_TYPE_USB) {
        table = "/tmp/usbguidtab";
    } else {
        zuvo::platform::Log(LOG_ERR, "%s:%d DISK_PORT_TYPE unsupported %d", __FILE_NAME__, __LINE__, portType);
        ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
        return -1;
    }
    char szGuid[256];
    if (zuvo::storage::detail::FsKeyValueGet(table, szDisk, szGuid, sizeof szGuid, 0) <= 1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
        return -1;
    }
    return ZUVODiskGuidGetPostfixNumber(szGuid, pNumber, portType);
}
