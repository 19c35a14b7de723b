// Empties the package manager's status file (creating it when missing) at every start, before the network
// comes up. Returns 0, or -1 when the file cannot be opened for writing.
#include <cstdio>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"

int MigrateTruncateDpkgStatus(void)
{
    constexpr const char *kStatus = "/var/lib/dpkg/status";
    std::FILE *fp = std::fopen(kStatus, "w");
    if (fp == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to truncate the file [%s] [%m]", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                            kStatus);
        return -1;
    }
    std::fclose(fp);
    return 0;
}
