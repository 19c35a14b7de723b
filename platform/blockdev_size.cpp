#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/blockdev.h"
#include "platform/platform.h"

namespace zuvo::platform {

int OpenBlockDevice(const char *path, int flags)
{
    int fd = open(path, flags | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && path[0] == '/') {
        // A stand-in disk that the fixture unplugged: its node stays, its driver is gone.
        std::string gone = std::string(kStandinRoot) + "/gone" + path;
        if (access(gone.c_str(), F_OK) == 0) {
            close(fd);
            errno = ENXIO;
            return -1;
        }
        // A stand-in card-reader slot without a card: the slot is there, its medium is not.
        std::string empty = std::string(kStandinRoot) + "/nomedium" + path;
        if (access(empty.c_str(), F_OK) == 0) {
            close(fd);
            errno = ENOMEDIUM;
            return -1;
        }
    }
    return fd;
}

int BlockDeviceSize(int fd, uint64_t *pBytes)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return -1;
    }
    if (S_ISREG(st.st_mode)) {
        *pBytes = static_cast<uint64_t>(st.st_size);
        return 0;
    }
    return ioctl(fd, BLKGETSIZE64, pBytes);
}

}  // namespace zuvo::platform
