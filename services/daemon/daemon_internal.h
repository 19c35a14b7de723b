// Shared internals of the daemon control and the daemon switches: the files, the locks, and the two ways a
// daemon is driven (its init script without a shell, a fixed shell line for the reloads that read a pid file).
#pragma once

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "zuvocore/proc.h"

namespace zuvo::services::daemon {

inline constexpr const char kInfoConf[] = "/etc/zuvoinfo.conf";
inline constexpr const char kDefaultsConf[] = "/etc.defaults/zuvoinfo.conf";
inline constexpr const char kRcDir[] = "/usr/zuvo/etc/rc.d";
inline constexpr unsigned kInfoLock = 0x800;
inline constexpr unsigned kAppleLock = 0x1000;
inline constexpr unsigned kServiceManagerLock = 0x1000000;

// Runs "/usr/zuvo/etc/rc.d/<script> <arg>": the exit status, or -1 when no child ran to its end.
inline int RunScript(const char *script, const char *arg)
{
    const std::string path = std::string(kRcDir) + "/" + script;
    return ZUVLCProcExec(path.c_str(), arg, nullptr, nullptr, nullptr);
}

// Runs a fixed shell line (constant text only): the exit status, or -1 when the shell did not run to its end.
inline int RunShell(const char *line)
{
    int status = std::system(line);
    if (status == -1 || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace zuvo::services::daemon

namespace zuvo::services::daemon {

// Stores the Time Machine share (and, with bMap, its map entry) and restarts the Bonjour advertiser so that
// Macs see the change. 0; -1 (logged).
int TimeMachineStore(const char *szName, bool bMap);

} // namespace zuvo::services::daemon
