// 1 when the disk hangs on the SoC's own SATA driver (its SCSI host's driver name is "mvSata"), 0 when not,
// -1 when the host cannot be found.
#include <cstdio>
#include <cstring>
#include <glob.h>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "storage/disk/disk_internal.h"
#include "zuvostorage/disk.h"

extern "C" int ZUVODiskIsMVSocDriver(const char *szDevPath)
{
    if (szDevPath == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameter", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::string pattern =
        std::string("/sys/block/") + zuvo::storage::detail::DiskBaseName(szDevPath) + "/device/../../scsi*/proc_name";
    glob_t g{};
    if (glob(pattern.c_str(), 0, nullptr, &g) != 0) {
        globfree(&g);
        zuvo::platform::Log(LOG_ERR, "%s:%d Can't get sata chip name from pattern %s", __FILE_NAME__, __LINE__,
                            pattern.c_str());
        return -1;
    }
    int result = 0;
    for (size_t i = 0; i < g.gl_pathc && result == 0; ++i) {
        zuvo::core::UniqueFile fp(std::fopen(g.gl_pathv[i], "re"));
        if (!fp) {
            zuvo::platform::Log(LOG_ERR, "%s:%d can't open %s", __FILE_NAME__, __LINE__, g.gl_pathv[i]);
            continue;
        }
        char line[16] = {0};
        // The whole name must match: an empty or shorter line names another driver.
        if (std::fgets(line, sizeof(line), fp.get()) != nullptr) {
            line[std::strcspn(line, "\n")] = '\0';
            result = std::strcmp(line, "mvSata") == 0 ? 1 : 0;
        }
    }
    globfree(&g);
    return result;
}
