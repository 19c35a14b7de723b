#include "core/internal.h"
#include "zuvocore/proc.h"

// 1 when the process lister shows at least one process of szName, else 0; NULL is 0x0D00.
int ZUVLCProcIsProcAlive(const char *szName)
{
    ZUVLC_CHECK_ARG(szName != nullptr, 0);
    int pids[256];
    return ZUVLCPs(szName, pids, 256) > 0 ? 1 : 0;
}
