// Frees a chain of chip handles; NULL is allowed.
#include <cstdlib>

#include "zuvostorage/ebox.h"

extern "C" void ZUVOEBoxChipChainFree(EBOX_HANDLE *pFirst)
{
    while (pFirst != nullptr) {
        EBOX_HANDLE *next = pFirst->pChain;
        std::free(pFirst);
        pFirst = next;
    }
}
