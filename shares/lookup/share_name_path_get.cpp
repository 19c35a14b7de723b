// Writes the root of the volume that holds a path ("/volume1", "/volumeUSB1/usbshare1-1"). Returns 0; -1
// (0x0D00, 0xBE00 a path on no volume, 0x0100 the root does not fit).
#include <cstring>

#include "core/internal.h"
#include "zuvoshares/share_lookup.h"
#include "zuvostorage/volume.h"

int ZUVOShareNamePathGet(const char *szSharePath, char *szVolPath, int sizeVolPath)
{
    ZUVLC_CHECK_ARG(((void *)0) != szSharePath, -1);
    ZUVLC_CHECK_ARG(((void *)0) != szVolPath, -1);
    ZUVLC_CHECK_ARG(0 < sizeVolPath, -1);
    VOLUME_PATH_INFO info;
    if (ZUVOVolumeRootPathParse(szSharePath, &info) != 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_NOT_VOLUME_PATH);
        return -1;
    }
    const size_t len = std::strlen(info.szRootPath);
    if (len >= static_cast<size_t>(sizeVolPath)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    std::memcpy(szVolPath, info.szRootPath, len + 1);
    return 0;
}
