// Tells whether writing the record's image would change "/dev/mtd<index>": the CRC of the device against
// the CRC of the image filled up with erased bytes to the device's size. Returns 1 when they differ or the
// comparison could not be made (the write that follows is verified, so a needless write costs time only,
// while a wrong "unchanged" would skip a boot-loader update), 0 when they are the same, -1 for a record
// without an image file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "core/internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/flash/flash_internal.h"
#include "updater/updater_lib/flash/flash_patch.h"

namespace {

using zuvo::core::UniqueFd;

constexpr int kChanged = 1;

bool WriteAll(int fd, const unsigned char *p, size_t n)
{
    while (n > 0) {
        ssize_t done = write(fd, p, n);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return false;
        }
        p += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

// Copies the image into the private copy; false when the image cannot be read whole or the copy not written.
bool CopyImage(const std::string &image, int to)
{
    UniqueFd from(open(image.c_str(), O_RDONLY | O_CLOEXEC));
    if (!from) {
        return false;
    }
    std::vector<unsigned char> block(64 * 1024);
    for (;;) {
        ssize_t n = read(from.get(), block.data(), block.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (!WriteAll(to, block.data(), static_cast<size_t>(n))) {
            return false;
        }
    }
}

// Appends count erased bytes to the copy.
bool PadErased(int fd, uint64_t count)
{
    std::vector<unsigned char> block(64 * 1024, 0xFF);
    while (count > 0) {
        size_t n = count < block.size() ? static_cast<size_t>(count) : block.size();
        if (!WriteAll(fd, block.data(), n)) {
            return false;
        }
        count -= n;
    }
    return fsync(fd) == 0;
}

int Compare(const UPDT_PATCH_INFO *pInfo, int idxMtd, const char *szCopy, int fdCopy)
{
    using namespace zuvo;
    char szDevice[32];
    std::snprintf(szDevice, sizeof szDevice, "%s%d", "/dev/mtd", idxMtd);
    char crcDevice[16], sizeDevice[16];
    if (UPDTGetFileChecksum(szDevice, crcDevice, sizeDevice) != 0) {
        return kChanged;
    }
    std::string image = updater::detail::PatchPath(pInfo->file);
    if (!CopyImage(image, fdCopy)) {
        platform::Log(LOG_ERR, "%s:%d fail to copy Image (%s) to a temp file. WEXITSTATUS()=%d", __FILE_NAME__,
                      __LINE__, image.c_str(), 1);
        return kChanged;
    }
    uint64_t deviceSize = std::strtoull(sizeDevice, nullptr, 10);
    if (pInfo->datalen > deviceSize) {
        return kChanged; // it cannot be what the device holds
    }
    if (!PadErased(fdCopy, deviceSize - pInfo->datalen)) {
        platform::Log(LOG_ERR, "%s:%d fail to fill up the copy of Image (%s), errno = %d", __FILE_NAME__, __LINE__,
                      image.c_str(), errno);
        return kChanged;
    }
    char crcImage[16], sizeImage[16];
    if (UPDTGetFileChecksum(szCopy, crcImage, sizeImage) != 0) {
        return kChanged;
    }
    return std::strcmp(crcDevice, crcImage) != 0 || std::strcmp(sizeDevice, sizeImage) != 0 ? kChanged : 0;
}

} // namespace

int UPDTIsImageChanged(const UPDT_PATCH_INFO *pInfo, int idxMtd)
{
    if (pInfo == nullptr || pInfo->file == nullptr) {
        return -1;
    }
    // A private copy: nothing another process planted under a known name can receive the image or hand in
    // other bytes to compare.
    char szCopy[] = "/tmp/imgbuff.XXXXXX";
    UniqueFd fd(mkostemp(szCopy, O_CLOEXEC));
    if (!fd) {
        zuvo::platform::Log(LOG_ERR, "%s:%d fail to create a temp file for %s, errno = %d", __FILE_NAME__, __LINE__,
                            pInfo->file, errno);
        return kChanged;
    }
    int ret = Compare(pInfo, idxMtd, szCopy, fd.get());
    unlink(szCopy);
    return ret;
}
