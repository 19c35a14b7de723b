// Writes the host name of "/etc/sysconfig/network" into "/etc/hostname" and makes it the running host name.
// A name that begins with '-' (which "/bin/hostname" would take as an option) or holds a blank or a control
// character is no host name: it is refused and neither file nor host name changes.
// Returns 0; -1 when the name is missing or refused, "/etc/hostname" cannot be written or "/bin/hostname"
// cannot run.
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
        Log(LOG_ERR, "%s:%d failed to get HOSTNAME from %s" ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            kNetwork, ZUVLC_ERR_ARGS);
        return -1;
    }
    bool plain = name[0] != '-';
    for (const char *p = name; *p != '\0' && plain; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        plain = c > ' ' && c != 0x7f;
    }
    if (!plain) {
        Log(LOG_ERR, "%s:%d refused HOSTNAME of %s: not a host name", CONFIG_UPDATE_STEP_SOURCE, __LINE__, kNetwork);
        return -1;
    }
    zuvo::core::UniqueFile fp(std::fopen("/etc/hostname", "we"));
    // The line is flushed at once, so that a full disk counts as a failed write rather than a silent close.
    if (!fp || std::fprintf(fp.get(), "%s\n", name) < 0 || std::fflush(fp.get()) != 0) {
        Log(LOG_ERR, "%s:%d failed to write /etc/hostname [%m]", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    // Only a program that could not be run fails the step; its exit status is not looked at.
    char *argv[] = {const_cast<char *>("hostname"), name, nullptr};
    if (ZUVLCProcExecArgvEx("/bin/hostname", argv, nullptr) < 0) {
        Log(LOG_ERR, "%s:%d failed to exec /bin/hostname %s" ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__, name,
            ZUVLC_ERR_ARGS);
        return -1;
    }
    if (access("/sbin/initctl", X_OK) == 0 && access("/usr/sbin/syslog-ng", X_OK) == 0) {
        (void)ZUVLCProcExec("/sbin/initctl", "reload", "syslog-ng", nullptr, nullptr);
    }
    return 0;
}
