// Records the core error of item idx. 0; -1 with 0x0D00 unless idx < nItems.
#include "core/plugin/plugin_internal.h"

int ZUVLCMResultSetCoreError(ZUVLMRESULT *pMResult, unsigned int idx, int err)
{
    ZUVLC_CHECK_ARG(((void *)0) != pMResult, -1);
    ZUVLC_CHECK_ARG(idx < pMResult->nItems, -1);
    pMResult->coreError[idx] = err;
    return 0;
}
