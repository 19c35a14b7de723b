// The array of core errors; NULL when there are no items.
#include "core/plugin/plugin_internal.h"

int *ZUVLCMResultCoreErrorsGet(ZUVLMRESULT *pMResult)
{
    if (pMResult == nullptr || pMResult->nItems == 0) {
        return nullptr;
    }
    return pMResult->coreError;
}
