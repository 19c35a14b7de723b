// Makes the sites of the alternative ports inherit the main server's rewrite rules: busybox's find has sed
// add "RewriteOptions Inherit" after every "RewriteEngine on" of each "*.alt_port*" file in the folders of
// the available and enabled sites, save where the line after it is that line already (a second run, or a run
// after one that was killed once sed had rewritten a file, would add it again). Only regular files are
// patched, so the links of the enabled sites stay links. A failure is logged; always returns 0.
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
    // The script looks at each line with the next one beside it: a pair whose second line is the inherit
    // line is printed as it is (the first line of it, the second then being looked at with its own next one);
    // else the first line alone gets the inherit line after each "RewriteEngine on". "\n" is sed's: a
    // backslash and an n, which sed reads as a line break.
    constexpr const char *kScript = "$!N\n"
                                    "/RewriteEngine on.*\\nRewriteOptions Inherit$/{\nP\nD\n}\n"
                                    "h\n"
                                    "s/\\n.*//\n"
                                    "s/RewriteEngine on/RewriteEngine on\\nRewriteOptions Inherit/g\n"
                                    "p\n"
                                    "g\n"
                                    "D";
    const char *argv[] = {"/bin/busybox", "find", kAvailable, kEnabled, "-type", "f", "-name", "*.alt_port*",
                          "-exec",        "sed",  "-i",       kScript,  "{}",    ";", nullptr};
    if (ZUVLCProcExecArgv("/bin/busybox", const_cast<char *const *>(argv), 1) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to UpdateApacheAltPortConf", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
    }
    return 0;
}
