// Compares an image with what a flash device holds, block by block. Returns 0 or -1; an image shorter than
// the expected length is logged and accepted, as by the copy.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/mtd.h"
#include "platform/platform.h"
#include "updater/updater_lib/flash/flash_internal.h"
#include "updater/updater_lib/flash/flash_patch.h"

namespace {

// Reads count bytes from the device, going on after short reads; returns what it got, or -1.
ssize_t ReadDevice(int fd, unsigned char *buf, size_t count)
{
    // Bytes gathered so far; each read goes to buf + done, so a short read is continued and not
    // overwritten.
    size_t done = 0;
    while (done < count) {
        ssize_t n = zuvo::platform::MtdRead(fd, buf + done, count - done);
        // An interrupted call delivered nothing, so the same range is asked for again with done
        // unchanged.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        // A zero read ends the loop early, and the short total tells the caller that the device
        // had no more to give.
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

// Two buffers of cbBlock bytes are kept: ForEachImageBlock is given the image buffer, and the
// compare callback fills the flash buffer with the same stretch of the device. The device is
// opened read-only, since nothing is written here.
int UPDTVerifyFile(const char *szSource, const char *szDevice, int64_t llLength, size_t cbBlock)
{
    using namespace zuvo;
    constexpr const char *kFunc = "UPDTVerifyFile";
    // A zero length is refused, since a run that compared nothing would otherwise count as a
    // match.
    if (szSource == nullptr || szDevice == nullptr || llLength == 0 || cbBlock == 0) {
        return -1;
    }
    core::UniqueFd src, dev;
    if (!updater::detail::OpenImageAndDevice(__FILE_NAME__, __LINE__, kFunc, szSource, szDevice, O_RDONLY, src, dev)) {
        return -1;
    }
    core::UniqueMalloc<unsigned char> image(static_cast<unsigned char *>(std::malloc(cbBlock)));
    core::UniqueMalloc<unsigned char> flash(static_cast<unsigned char *>(std::malloc(cbBlock)));
    if (!image || !flash) {
        platform::Log(LOG_ERR, "%s:%d(%s) malloc [%zd] fail: (%d) %s.", __FILE_NAME__, __LINE__, kFunc,
                      static_cast<ssize_t>(cbBlock), errno, std::strerror(errno));
        return -1;
    }
    auto compare = [&](size_t n, long long offset) {
        // Reaching the end of the device sets no errno, so it is cleared first to keep an older
        // error out of the log line.
        errno = 0;
        // A short block counts as a failure: if n is 16384 and the device ends after 4096 bytes,
        // ReadDevice returns 4096 and the callback gives false.
        if (ReadDevice(dev.get(), flash.get(), n) != static_cast<ssize_t>(n)) {
            platform::Log(LOG_ERR, "%s:%d(%s) read file [%s] error: (%d) %s.", __FILE_NAME__, __LINE__, kFunc, szDevice,
                          errno, std::strerror(errno));
            return false;
        }
        if (std::memcmp(image.get(), flash.get(), n) != 0) {
            platform::Log(LOG_ERR, "%s:%d(%s) compare file [%s] vs [%s] error at offset 0x%lld", __FILE_NAME__,
                          __LINE__, kFunc, szSource, szDevice, offset);
            return false;
        }
        return true;
    };
    return updater::detail::ForEachImageBlock(__FILE_NAME__, __LINE__, kFunc, szSource, src.get(), image.get(), cbBlock,
                                              llLength, compare)
               ? 0
               : -1;
}
