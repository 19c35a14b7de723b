// Whether an external disk may be written to now, by its entry in "/tmp/usbdiskapplying", the table that the
// disk tools keep while they work on a disk. A disk without an entry is ready; one that failed, is being
// checked, formatted or set up is not, and neither is any disk while the table cannot be read.
#include <cstring>
#include <initializer_list>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/fs/fs_enum_scope.h"
#include "storage/volume/volume_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"

bool zuvo::storage::detail::MountVolUSBDiskIsReady(const char *szDisk)
{
    char szStatus[32] = "";
    int rc = FsKeyValueGet("/tmp/usbdiskapplying", szDisk, szStatus, sizeof szStatus, 0);
    if (rc < 0 && ZUVLCErrGet() == ZUVLC_ERR_BUFFER_TOO_SMALL) {
        return true; // longer than any of the busy states
    }
    if (rc < 0) {
        zuvo::platform::Log(LOG_ERR, "%s (%d) Failed to get usb disk [%s] status", __FILE_NAME__, __LINE__, szDisk);
        return false;
    }
    if (rc == 0) {
        return true;
    }
    for (const char *busy : {"fail", "fsck", "formatting", "init"}) {
        if (std::strcmp(szStatus, busy) == 0) {
            return false;
        }
    }
    return true;
}
