// Whether data may be written to the volume that holds a path: it is mounted read-write and neither its space
// nor its disk forbids writing. Returns 1 or 0 (0x0D00 for NULL, 0xBE00 for a path on no volume, else the
// error of the volume look-up).
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/mount_vol.h"
#include "zuvostorage/volume.h"

constexpr int kErrNotVolumePath = 0xBE00;

extern "C" int ZUVOVolumeIsWritable(const char *szPath)
{
    using zuvo::platform::Log;
    if (szPath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    VOLUME_PATH_INFO root{};
    if (ZUVOVolumeRootPathParse(szPath, &root) != 0) {
        ZUVLC_ERR_SET(kErrNotVolumePath);
        Log(LOG_ERR, "%s:%d Fail to parse volume path from [%s]", __FILE_NAME__, __LINE__, szPath);
        return 0;
    }
    ZUVOVOLINFOLIST info{};
    if (ZUVOMountVolInfoGet(root.szRootPath, &info) != 0) {
        Log(LOG_ERR, "%s:%d Fail to get mount volume info of path [%s]. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
            root.szRootPath, ZUVLC_ERR_ARGS);
        return 0;
    }
    return info.writable ? 1 : 0;
}
