// Reads and writes of flash content: the device's own for a character device, NOR behaviour for the stand-in.
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "platform/mtd.h"
#include "platform/mtd_internal.h"

namespace zuvo::platform {

using namespace detail;

ssize_t MtdWrite(int fd, const void *buf, size_t count)
{
    if (!IsStandinFile(fd)) {
        return write(fd, buf, count);
    }
    std::string device = FdPath(fd);
    std::string name = DeviceName(device);
    uint32_t size = 0, eraseSize = 0;
    if (!ReadGeometry(name, size, eraseSize)) {
        errno = ENODEV;
        return -1;
    }
    if (IsLocked(name)) {
        errno = EROFS;
        return -1;
    }
    if (FaultHits(device, "write")) {
        errno = EIO;
        return -1;
    }
    off_t pos = lseek(fd, 0, SEEK_CUR);
    if (pos < 0) {
        return -1;
    }
    if (static_cast<uint64_t>(pos) >= size) {
        errno = ENOSPC;
        return -1;
    }
    size_t n = count;
    if (static_cast<uint64_t>(pos) + n > size) {
        n = static_cast<size_t>(size - static_cast<uint64_t>(pos));
    }
    // A program operation can only clear bits; bytes past the file's end are erased flash. The cells are
    // read through a descriptor of their own, since the device may have been opened for writing only.
    std::vector<unsigned char> cells(n, 0xFF);
    int reader = open(device.c_str(), O_RDONLY | O_CLOEXEC);
    if (reader < 0) {
        return -1;
    }
    ssize_t have = pread(reader, cells.data(), n, pos);
    int saved = errno;
    close(reader);
    if (have < 0) {
        errno = saved;
        return -1;
    }
    const auto *data = static_cast<const unsigned char *>(buf);
    for (size_t i = 0; i < n; ++i) {
        cells[i] = static_cast<unsigned char>(i < static_cast<size_t>(have) ? cells[i] & data[i] : data[i]);
    }
    ssize_t done = pwrite(fd, cells.data(), n, pos);
    if (done > 0 && lseek(fd, pos + done, SEEK_SET) < 0) {
        return -1;
    }
    return done;
}

ssize_t MtdRead(int fd, void *buf, size_t count)
{
    if (IsStandinFile(fd) && FaultHits(FdPath(fd), "verify")) {
        errno = EIO;
        return -1;
    }
    return read(fd, buf, count);
}

} // namespace zuvo::platform
