// The byte-wise order of two counter entries' names, for qsort.
#include <cstring>

#include "zuvoservices/net.h"

int ZUVLNetStatCompare(const void *pLeft, const void *pRight)
{
    return std::strcmp(static_cast<const ZUVO_NET_STAT *>(pLeft)->szName,
                       static_cast<const ZUVO_NET_STAT *>(pRight)->szName);
}
