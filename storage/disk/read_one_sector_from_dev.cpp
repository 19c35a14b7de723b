// Reads one 512-byte sector of a device given by name ("sda") or path ("/dev/sda"). Returns 0 or -1.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/blockdev.h"
#include "storage/fs/fs_enum_scope.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"

extern "C" int ZUVOReadOneSectorFromDev(const char *szDev, unsigned long long ulSector, void *pBuf)
{
    if (szDev == nullptr || pBuf == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char path[128];
    if (std::strncmp(szDev, "/dev/", 5) == 0) {
        std::snprintf(path, sizeof(path), "%s", szDev);
    } else {
        std::snprintf(path, sizeof(path), "/dev/%s", szDev);
    }
    // A listing asks for the first sector of each disk several times (is it readable, is it a backup disk).
    if (ulSector == 0 && zuvo::storage::detail::FsFirstSectorKnown(path, pBuf)) {
        return 0;
    }
    zuvo::core::UniqueFd fd(zuvo::platform::OpenBlockDevice(path, O_RDONLY));
    if (!fd) {
        zuvo::platform::Log(LOG_ERR, "%s(%d): failed to open device [%s] (errno = %d)", "ZUVOReadOneSectorFromDev",
                            __LINE__, path, errno);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    if (ulSector != 0 && lseek(fd.get(), static_cast<off_t>(ulSector * 512), SEEK_SET) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s(%d): failed to seek device [%s] (errno = %d)", "ZUVOReadOneSectorFromDev",
                            __LINE__, path, errno);
        return -1;
    }
    ssize_t n = read(fd.get(), pBuf, 512);
    if (n != 512) {
        zuvo::platform::Log(LOG_ERR, "%s(%d): failed to read device [%s] (errno = %d)", "ZUVOReadOneSectorFromDev",
                            __LINE__, path, n < 0 ? errno : 0);
        ZUVLC_ERR_SET(ZUVLC_ERR_IO);
        return -1;
    }
    if (ulSector == 0) {
        zuvo::storage::detail::FsFirstSectorSet(path, pBuf);
    }
    return 0;
}
