// The nice value and the I/O priority of the calling process. Returns 1, or 0 with 0x0D00 for NULL.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "zuvocore/err.h"
#include "zuvostorage/ha.h"

extern "C" int ZUVOHAGetPriority(int *pNice, int *pIoPrio)
{
    if (pNice == nullptr || pIoPrio == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    constexpr int kIoprioWhoProcess = 1;
    *pNice = getpriority(PRIO_PROCESS, 0);
    *pIoPrio = static_cast<int>(syscall(SYS_ioprio_get, kIoprioWhoProcess, getpid()));
    return 1;
}
