// Whether the pid file of a domain list build names a running builder.
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "services/domain/domain_list_internal.h"
#include "zuvocore/proc.h"

namespace zuvo::services::domain {

pid_t BuilderPidFileGet(const char *path)
{
    struct stat st;
    if (::lstat(path, &st) != 0) {
        return 0;
    }
    const int pid = S_ISREG(st.st_mode) && st.st_uid == 0 ? ZUVLCProcPidFileRead(path) : 0;
    if (pid > 1 && ::kill(pid, 0) == 0 && ::getpgid(pid) == pid) {
        return pid;
    }
    // A stale, planted or foreign file: left in place it would stop every build, or steer the join's signal.
    ::unlink(path);
    return 0;
}

} // namespace zuvo::services::domain
