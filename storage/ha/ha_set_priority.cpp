// Sets the nice value and the I/O priority of the calling process; a refusal leaves them as they were.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "zuvostorage/ha.h"

extern "C" void ZUVOHASetPriority(int nice, int ioPrio)
{
    constexpr int kIoprioWhoProcess = 1;
    setpriority(PRIO_PROCESS, 0, nice);
    syscall(SYS_ioprio_set, kIoprioWhoProcess, getpid(), ioPrio);
}
