// 1 when the kernel reports the disk's device state as running, else 0.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/internal.h"
#include "storage/disk/disk_internal.h"
#include "zuvostorage/disk.h"

// Reads the first line of the disk's "state" file in sysfs. NULL, a path outside "/dev/" and a
// file that cannot be read all give 0, so 0 does not prove that the disk exists.
extern "C" int ZUVODiskIsRunning(const char *szDevPath)
{
    if (szDevPath == nullptr || std::strncmp(szDevPath, "/dev/", 5) != 0) {
        return 0;
    }
    std::string file =
        std::string("/sys/block/") + zuvo::storage::detail::DiskBaseName(szDevPath) + "/device/state";
    zuvo::core::UniqueFile fp(std::fopen(file.c_str(), "re"));
    char line[64] = {0};
    if (!fp || std::fgets(line, sizeof(line), fp.get()) == nullptr) {
        return 0;
    }
    // Comparing seven characters leaves the line's trailing newline out of the test.
    return std::strncmp(line, "running", 7) == 0 ? 1 : 0;
}
