// Writes the host name of "/etc/sysconfig/network" into "/etc/hostname" and makes it the running host name.
// Returns 0; -1 when the name is missing, "/etc/hostname" cannot be written or "/bin/hostname" cannot run.
#include <cstdio>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/proc.h"

int UpdateHostnameConf(void)
{
    using zuvo::platform::Log;
    constexpr const char *kNetwork = "/etc/sysconfig/network";
    char name[128] = {};
    if (ZUVLCFileGetKeyValue(kNetwork, "HOSTNAME", name, sizeof name, 0) <= 0) {
        Log(LOG_ERR, "%s:%d failed to get HOSTNAME from %s" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, kNetwork,
            ZUVLC_ERR_ARGS);
        return -1;
    }
    zuvo::core::UniqueFile fp(std::fopen("/etc/hostname", "we"));
    // The line is flushed at once, so that a full disk counts as a failed write rather than a silent close.
    if (!fp || std::fprintf(fp.get(), "%s\n", name) < 0 || std::fflush(fp.get()) != 0) {
        Log(LOG_ERR, "%s:%d failed to write /etc/hostname [%m]", __FILE_NAME__, __LINE__);
        return -1;
    }
    // Only a program that could not be run fails the step; its exit status is not looked at.
    char *argv[] = {const_cast<char *>("hostname"), name, nullptr};
    if (ZUVLCProcExecArgvEx("/bin/hostname", argv, nullptr) < 0) {
        Log(LOG_ERR, "%s:%d failed to exec /bin/hostname %s" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, name,
            ZUVLC_ERR_ARGS);
        return -1;
    }
    if (access("/sbin/initctl", X_OK) == 0 && access("/usr/sbin/syslog-ng", X_OK) == 0) {
        (void)ZUVLCProcExec("/sbin/initctl", "reload", "syslog-ng", nullptr, nullptr);
    }
    return 0;
}
