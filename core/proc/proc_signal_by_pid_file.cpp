#include <signal.h>

#include "core/internal.h"
#include "zuvocore/proc.h"

// Sends sig to the pid of szPath. 0; -1 with 0x0D00, 0x0900 (no pid of 2 or more in the file) or 0x8100
// (kill). Pids below 2 are refused: a file holding "-1", "0" or "1" would have root signal every process,
// its own group or init.
int ZUVLCProcSignalByPidFile(const char *szPath, int sig)
{
    ZUVLC_CHECK_ARG(szPath != nullptr, -1);
    ZUVLC_CHECK_ARG(sig >= 0, -1);
    int pid = ZUVLCProcPidFileRead(szPath);
    if (pid < 2) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    if (kill(pid, sig) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
        return -1;
    }
    return 0;
}
