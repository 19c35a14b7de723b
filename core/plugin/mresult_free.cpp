// Frees a result block; NULL accepted.
#include <cstdlib>

#include "core/plugin/plugin_internal.h"

void ZUVLCMResultFree(ZUVLMRESULT *pMResult)
{
    std::free(pMResult);
}
