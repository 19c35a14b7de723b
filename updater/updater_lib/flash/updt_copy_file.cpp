// Writes an image to a flash device block by block. Returns 0 or -1; an image shorter than the expected
// length is logged and accepted, since the whole file is written whatever length the record holds.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/mtd.h"
#include "platform/platform.h"
#include "updater/updater_lib/flash/flash_internal.h"
#include "updater/updater_lib/flash/flash_patch.h"

// Opens image and device, then lets ForEachImageBlock drive the loop over one shared cbBlock-sized
// buffer, with a callback that writes each block to the device. Nothing is unlocked or erased
// here, so the caller must do both first, as TryOnce in UPDTDoPatch does, and read the result back
// afterwards with UPDTVerifyFile.
int UPDTCopyFile(const char *szSource, const char *szDevice, int64_t llLength, size_t cbBlock)
{
    using namespace zuvo;
    constexpr const char *kFunc = "UPDTCopyFile";
    if (szSource == nullptr || szDevice == nullptr || llLength == 0 || cbBlock == 0) {
        return -1;
    }
    core::UniqueFd src, dev;
    if (!updater::detail::OpenImageAndDevice(__FILE_NAME__, __LINE__, kFunc, szSource, szDevice, O_WRONLY, src, dev)) {
        return -1;
    }
    core::UniqueMalloc<unsigned char> buf(static_cast<unsigned char *>(std::malloc(cbBlock)));
    if (!buf) {
        platform::Log(LOG_ERR, "%s:%d(%s) malloc [%zd] fail: (%d) %s.", __FILE_NAME__, __LINE__, kFunc,
                      static_cast<ssize_t>(cbBlock), errno, std::strerror(errno));
        return -1;
    }
    auto write = [&](size_t n, long long) {
        // A short write counts as a failure too: the rest of the block is not retried here.
        if (platform::MtdWrite(dev.get(), buf.get(), n) == static_cast<ssize_t>(n)) {
            return true;
        }
        platform::Log(LOG_ERR, "%s:%d(%s) write file [%s] error: (%d) %s.", __FILE_NAME__, __LINE__, kFunc, szDevice,
                      errno, std::strerror(errno));
        return false;
    };
    // A failure here can leave the device partly written; UPDTDoPatch recovers by erasing again
    // before its next try.
    if (!updater::detail::ForEachImageBlock(__FILE_NAME__, __LINE__, kFunc, szSource, src.get(), buf.get(), cbBlock,
                                            llLength, write)) {
        return -1;
    }
    // Closed by hand because an error reported only at close would be lost in a destructor, and
    // the image would pass as written.
    if (dev.close() != 0) {
        platform::Log(LOG_ERR, "%s:%d(%s) write file [%s] error: (%d) %s.", __FILE_NAME__, __LINE__, kFunc, szDevice,
                      errno, std::strerror(errno));
        return -1;
    }
    return 0;
}
