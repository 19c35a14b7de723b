#include <cstdlib>

#include "zuvocore/szlist.h"

// Frees a list; NULL accepted.
void ZUVLCSzListFree(ZUVLSZLIST *pList)
{
    std::free(pList);
}
