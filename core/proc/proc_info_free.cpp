#include <cstdlib>

#include "zuvocore/proc.h"

// Frees a record of ZUVLCProcGetByPid; NULL is accepted.
void ZUVLCProcInfoFree(ZUVLPROCINFO *pInfo)
{
    free(pInfo);
}
