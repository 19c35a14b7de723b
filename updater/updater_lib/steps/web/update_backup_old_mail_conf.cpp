// Keeps a copy of the old mail server's four configuration files in the mail package's "OldConf" folder.
// Failures are logged; always returns 0.
#include <cstdlib>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/proc.h"

int UpdateBackupOldMailConf(void)
{
    using zuvo::platform::Log;
    if (std::system("/bin/mkdir -p /usr/zuvo/etc/packages/PostQuay/OldConf > /dev/null 2>&1") != 0) {
        Log(LOG_ERR, "%s:%d backup aliases failed.", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
    }
    struct Copy {
        const char *source;
        const char *name;
    };
    constexpr Copy kCopies[] = {
        {"/usr/zuvo/raviveru/etc/aliases", "aliases"},
        {"/usr/zuvo/raviveru/etc/main.cf", "main.cf"},
        {"/usr/zuvo/raviveru/etc/master.cf", "master.cf"},
        {"/usr/zuvo/raviveru/etc/dovecot.conf", "dovecot.conf"},
    };
    for (const Copy &copy : kCopies) {
        if (ZUVLCProcExec("/bin/cp", copy.source, "/usr/zuvo/etc/packages/PostQuay/OldConf/", nullptr, nullptr) < 0) {
            Log(LOG_ERR, "%s:%d backup %s failed.", CONFIG_UPDATE_STEP_SOURCE, __LINE__, copy.name);
        }
    }
    return 0;
}
