// Releases a share record or a packed value; NULL does nothing.
#include <cstdlib>

#include "zuvoshares/share.h"

void ZUVOShareFree(void *pShare)
{
    std::free(pShare);
}
