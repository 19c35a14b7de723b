// Frees an array from ZUVLNetStatInit; NULL is accepted.
#include <cstdlib>

#include "zuvoservices/net.h"

void ZUVLNetStatItemFree(ZUVO_NET_STAT *pStat)
{
    std::free(pStat);
}
