// Moves the certificate of the intermediate authority from the web server's conf folder to the system's folder
// of intermediate certificates. Returns 0, or -1 when the new folder cannot be made or the certificate cannot
// be copied there; the old certificate is removed only after a good copy.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/stat.h"

namespace {

// A fixed command line through the shell. Only a command that exits with 0 has done its work; one that a
// signal ended has not, whatever the low byte of its status says.
bool Run(const char *szCommand)
{
    int status = std::system(szCommand);
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return true;
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d %s failed.(errno:%d/%m)", CONFIG_UPDATE_STEP_SOURCE, __LINE__, szCommand,
                        errno);
    return false;
}

} // namespace

int UpdateServerCACertPath(void)
{
    constexpr const char *kOld = "/usr/zuvo/apache/conf/server-ca.crt";
    if (ZUVLCFileExist(kOld) != 1) {
        return 0;
    }
    char command[4096];
    std::snprintf(command, sizeof command, "/bin/mkdir -p %s", "/usr/zuvo/etc/ssl/ssl.intercrt");
    if (!Run(command)) {
        return -1;
    }
    std::snprintf(command, sizeof command, "/bin/cp /usr/zuvo/apache/conf/server-ca.crt '%s'",
                  "/usr/zuvo/etc/ssl/ssl.intercrt/server-ca.crt");
    if (!Run(command)) {
        return -1;
    }
    (void)!std::system("/bin/rm /usr/zuvo/apache/conf/server-ca.crt");
    return 0;
}
