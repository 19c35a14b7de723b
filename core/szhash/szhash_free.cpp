#include <cstdlib>

#include "zuvocore/szhash.h"

// Frees a hash; NULL accepted.
void ZUVLCSzHashFree(ZUVLSZHASH *pHash)
{
    std::free(pHash);
}
