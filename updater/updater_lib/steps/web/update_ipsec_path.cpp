// Moves the IPsec program and its library and libexec folders from under "/usr/local" to the system's own
// places. Where the new place already holds them, the old copy is only removed. The command lines are fixed
// text; their results are not looked at, and the step always returns 0.
#include <cstdio>
#include <cstdlib>

#include "updater/updater_lib/config_update.h"
#include "zuvocore/stat.h"

namespace {

void Run(const char *szCommand)
{
    (void)!std::system(szCommand);
}

// Keeps what is at szNew and drops the old copy, or moves the old copy to szNew; isThere tells whether a
// path holds the kind of object that is moved.
void Settle(int (*isThere)(const char *), const char *szNew, const char *szOld)
{
    char command[512];
    if (isThere(szNew) == 1) {
        std::snprintf(command, sizeof command, "/bin/rm -rf %s", szOld);
        Run(command);
    } else if (isThere(szOld) == 1) {
        std::snprintf(command, sizeof command, "/bin/mv %s %s", szOld, szNew);
        Run(command);
    }
}

} // namespace

int UpdateIpsecPath(void)
{
    Settle(ZUVLCFileExist, "/usr/sbin/ipsec", "/usr/local/sbin/ipsec");
    if (ZUVLCFileCheckDir("/usr/zuvo/ipsec") != 1) {
        char command[512];
        std::snprintf(command, sizeof command, "/bin/mkdir -p %s", "/usr/zuvo/ipsec");
        Run(command);
    }
    Settle(ZUVLCFileCheckDir, "/usr/zuvo/ipsec/lib", "/usr/local/lib/ipsec");
    Settle(ZUVLCFileCheckDir, "/usr/zuvo/ipsec/libexec", "/usr/local/libexec/ipsec");
    return 0;
}
