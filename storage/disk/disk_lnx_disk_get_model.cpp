// The model text of a disk from "/sys/block/<name>/device/model" (first line; the kernel's padding blanks
// are kept). Returns 0 or -1.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "platform/blockdev.h"
#include "storage/disk/disk_internal.h"
#include "zuvostorage/disk.h"

// Opens the device once as a test, then takes the model from sysfs by the path's last component.
// The text is cut to fit cbModel without an error.
extern "C" int ZUVODiskLnxDiskGetModel(const char *szDevPath, char *szModel, int cbModel)
{
    if (szDevPath == nullptr || szModel == nullptr || cbModel < 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters.", __FILE_NAME__, __LINE__);
        return -1;
    }
    {
        // The inner block closes the descriptor before sysfs is read; nothing is read through it.
        zuvo::core::UniqueFd fd(zuvo::platform::OpenBlockDevice(szDevPath, O_RDONLY));
        if (!fd) {
            // Saved first, since later calls may change errno.
            int err = errno;
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to open %s. %d (%s)", __FILE_NAME__, __LINE__, szDevPath, err,
                                std::strerror(err));
            return -1;
        }
    }
    std::string file =
        std::string("/sys/block/") + zuvo::storage::detail::DiskBaseName(szDevPath) + "/device/model";
    zuvo::core::UniqueFile fp(std::fopen(file.c_str(), "re"));
    if (!fp) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to open %s", __FILE_NAME__, __LINE__, file.c_str());
        return -1;
    }
    // A cbModel of 1 has room only for the terminator, so it ends here as a failure with an empty
    // string.
    if (std::fgets(szModel, cbModel, fp.get()) == nullptr || szModel[0] == '\0') {
        szModel[0] = '\0';
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed get disk model", __FILE_NAME__, __LINE__);
        return -1;
    }
    // If the line was cut and has no newline, strcspn stops at the terminator and this write
    // changes nothing.
    szModel[std::strcspn(szModel, "\n")] = '\0';
    return 0;
}
