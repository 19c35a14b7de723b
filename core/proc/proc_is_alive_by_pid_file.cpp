#include "zuvocore/proc.h"

// 1 when szPath holds the pid of a live process, else 0 (also for a missing file or one without a pid).
int ZUVLCProcIsAliveByPidFile(const char *szPath)
{
    return ZUVLCProcPidIsAlive(ZUVLCProcPidFileRead(szPath));
}
