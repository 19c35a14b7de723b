#include <cerrno>
#include <signal.h>

#include "zuvocore/proc.h"

// 1 when pid names a live process (one this process may not signal included), else 0.
int ZUVLCProcPidIsAlive(pid_t pid)
{
    // kill(0, 0) and kill(-1, 0) ask about process groups and would always answer yes.
    if (pid <= 0) {
        return 0;
    }
    return kill(pid, 0) == 0 || errno == EPERM ? 1 : 0;
}
