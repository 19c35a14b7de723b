// Finds the record's partition in the kernel's partition list and completes the record from it.
// Returns 0 with the device path in szDevice, or -1.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/boot/uboot.h"

namespace {

struct MtdLine {
    char device[32]; // "mtd2", without its ':'
    uint32_t size;
    uint32_t eraseSize;
    char name[32]; // without the quotes
};

// Reads one partition line: mtd2: 00040000 00010000 "u-boot". The name is everything between the first and
// the last quote, so that a name with blanks ("RedBoot Config") neither breaks its own line nor shifts the
// lines after it. Returns false at the end of the list or at a line that is not a partition line.
bool ReadLine(FILE *fp, MtdLine &out)
{
    char line[256];
    if (std::fgets(line, sizeof line, fp) == nullptr) {
        return false;
    }
    char device[32];
    unsigned size = 0, eraseSize = 0;
    if (std::sscanf(line, "%31s %8x %8x", device, &size, &eraseSize) != 3) {
        return false;
    }
    const char *open = std::strchr(line, '"');
    const char *close = std::strrchr(line, '"');
    if (open == nullptr || close == open) {
        return false;
    }
    size_t len = std::strlen(device);
    if (len > 0 && device[len - 1] == ':') {
        device[len - 1] = '\0';
    }
    std::snprintf(out.device, sizeof out.device, "%s", device);
    std::snprintf(out.name, sizeof out.name, "%.*s", static_cast<int>(close - open - 1), open + 1);
    out.size = size;
    out.eraseSize = eraseSize;
    return true;
}

// The partition's blocks less those the image takes. A list without an erase size cannot tell them; nothing
// here depends on them. With tiny erase sizes the counts go beyond 32 bits: worked out wide, held at the
// bounds of the record's field.
int32_t SpareBlocks(const MtdLine &line, uint32_t datalen)
{
    if (line.eraseSize == 0) {
        return 0;
    }
    int64_t spare = int64_t{line.size / line.eraseSize} -
                    static_cast<int64_t>((uint64_t{datalen} + line.eraseSize - 1) / line.eraseSize);
    return static_cast<int32_t>(std::clamp<int64_t>(spare, INT32_MIN, INT32_MAX));
}

} // namespace

int FillupPatchInfoWithSpecifiedMTD(UPDT_PATCH_INFO *pInfo, char *szDevice, size_t cbDevice)
{
    using zuvo::platform::Log;
    if (pInfo == nullptr || pInfo->part == nullptr || szDevice == nullptr || cbDevice == 0) {
        Log(LOG_ERR, "%s:%d %s(%d):Invalid parameters.", __FILE_NAME__, __LINE__, __func__, __LINE__);
        return -1;
    }
    zuvo::core::UniqueFile fp(zuvo::platform::FOpenKernelFile("/proc/mtd", "r"));
    if (fp) {
        char header[256];
        if (std::fgets(header, sizeof header, fp.get()) != nullptr) {
            uint32_t start = 0;
            MtdLine line{};
            while (ReadLine(fp.get(), line)) {
                if (std::strncmp(line.name, pInfo->part, 32) != 0) {
                    start += line.size;
                    continue;
                }
                int n = std::snprintf(szDevice, cbDevice, "/dev/%s", line.device);
                if (n < 0 || static_cast<size_t>(n) >= cbDevice) {
                    Log(LOG_ERR, "%s:%d %s(%d):Invalid parameters.", __FILE_NAME__, __LINE__, __func__, __LINE__);
                    return -1;
                }
                pInfo->fneedupdate = 1;
                pInfo->start = start;
                pInfo->size = line.size;
                pInfo->delta = 0;
                pInfo->balance = SpareBlocks(line, pInfo->datalen);
                return 0;
            }
        }
    }
    Log(LOG_ERR, "%s:%d %s(%d): %s not found in system MTD devices.", __FILE_NAME__, __LINE__, __func__, __LINE__,
        pInfo->part);
    return -1;
}
