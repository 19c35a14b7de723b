// Makes the sites of the alternative ports inherit the main server's rewrite rules: busybox's find has sed
// add "RewriteOptions Inherit" after every "RewriteEngine on" of each "*.alt_port*" file in the folders of
// the available and enabled sites. Only regular files are patched, so the links of the enabled sites stay
// links. A failure is logged; always returns 0.
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/proc.h"

int UpdateApacheAltPortConf(void)
{
    constexpr const char *kAvailable = "/usr/zuvo/etc/sites-available";
    constexpr const char *kEnabled = "/usr/zuvo/etc/sites-enabled";
    if (access(kAvailable, F_OK) != 0 && access(kEnabled, F_OK) != 0) {
        return 0;
    }
    // "\n" here is sed's: a backslash and an n, which sed turns into a line break.
    const char *argv[] = {
        "/bin/busybox", "find", kAvailable, kEnabled,
        "-type",        "f",    "-name",    "*.alt_port*",
        "-exec",        "sed",  "-i",       "s/RewriteEngine on/RewriteEngine on\\nRewriteOptions Inherit/g",
        "{}",           ";",    nullptr};
    if (ZUVLCProcExecArgv("/bin/busybox", const_cast<char *const *>(argv), 1) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to UpdateApacheAltPortConf", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
    }
    return 0;
}
