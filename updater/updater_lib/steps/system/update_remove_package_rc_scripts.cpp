// Removes the start scripts that installed packages left in the system's rc.d folder: a package now starts
// from its own folder, and the old script would start it a second time. A script whose package is not
// installed stays. Returns 0, or -1 when the folder holds no script at all.
#include <cstdio>
#include <cstring>
#include <glob.h>
#include <unistd.h>

#include "updater/updater_lib/config_update.h"

int UpdateRemovePackageRcScripts(void)
{
    glob_t found{};
    if (glob("/usr/local/etc/rc.d/*.sh", GLOB_ERR, nullptr, &found) != 0) {
        globfree(&found);
        return -1;
    }
    for (size_t i = 0; i < found.gl_pathc; ++i) {
        const char *script = found.gl_pathv[i];
        const char *base = std::strrchr(script, '/') + 1;
        // The package folder is the script's name without ".sh".
        char package[4096];
        std::snprintf(package, sizeof package, "%s/%s", "/var/packages", base);
        package[std::strlen(package) - 3] = '\0';
        if (access(package, F_OK) == 0) {
            unlink(script);
        }
    }
    globfree(&found);
    return 0;
}
