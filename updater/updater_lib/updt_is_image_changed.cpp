// Tells whether writing the record's image would change "/dev/mtd<index>": the CRC of the device against
// the CRC of the image filled up with erased bytes to the device's size. Returns 1 when they differ, 0 or
// below when they are the same or could not be compared, the exit status of "/bin/cp" when the image could
// not be copied.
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
#include "updater/updater_lib/flash_internal.h"
#include "updater/updater_lib/flash_patch.h"

namespace {

constexpr const char kTempImage[] = "/tmp/imgbuff.tmp";

// Appends count erased bytes to the copy. The copy is opened without following links, so a link planted
// under the fixed name cannot make this write elsewhere.
bool PadErased(uint64_t count)
{
    zuvo::core::UniqueFd fd(open(kTempImage, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        return false;
    }
    std::vector<unsigned char> block(64 * 1024, 0xFF);
    while (count > 0) {
        size_t n = count < block.size() ? static_cast<size_t>(count) : block.size();
        ssize_t done = write(fd.get(), block.data(), n);
        if (done <= 0) {
            return false;
        }
        count -= static_cast<uint64_t>(done);
    }
    return fd.close() == 0;
}

int Compare(const UPDT_PATCH_INFO *pInfo, int idxMtd)
{
    using namespace zuvo;
    char szDevice[32];
    std::snprintf(szDevice, sizeof szDevice, "%s%d", "/dev/mtd", idxMtd);
    char crcDevice[16], sizeDevice[16];
    if (UPDTGetFileChecksum(szDevice, crcDevice, sizeDevice) != 0) {
        return -1;
    }
    std::string image = updater::detail::PatchPath(pInfo->file);
    std::string shown = "/bin/cp " + image + " " + kTempImage;
    char *argv[] = {const_cast<char *>("/bin/cp"), const_cast<char *>(image.c_str()), const_cast<char *>(kTempImage),
                    nullptr};
    int status = ZUVLCProcExecArgv(argv[0], argv, 1);
    if (status != 0) {
        platform::Log(LOG_ERR, "%s:%d fail to copy Image (%s) to a temp file. WEXITSTATUS()=%d", __FILE_NAME__,
                      __LINE__, image.c_str(), status);
        // A copy that was killed tells nothing about the image: write it, as for any failed copy.
        return status > 0 ? status : 1;
    }
    uint64_t deviceSize = std::strtoull(sizeDevice, nullptr, 10);
    if (pInfo->datalen > deviceSize) {
        return 1; // it cannot be what the device holds
    }
    if (!PadErased(deviceSize - pInfo->datalen)) {
        return -1;
    }
    char crcImage[16], sizeImage[16];
    if (UPDTGetFileChecksum(kTempImage, crcImage, sizeImage) != 0) {
        return 0;
    }
    return std::strcmp(crcDevice, crcImage) != 0 ? 1 : 0;
}

} // namespace

int UPDTIsImageChanged(const UPDT_PATCH_INFO *pInfo, int idxMtd)
{
    if (pInfo == nullptr || pInfo->file == nullptr) {
        return -1;
    }
    // Whatever lies under the fixed name (a stale copy, a planted link) goes before the copy is made.
    unlink(kTempImage);
    int ret = Compare(pInfo, idxMtd);
    unlink(kTempImage);
    return ret;
}
