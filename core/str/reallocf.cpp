#include <cstdlib>

#include "zuvocore/str.h"

// realloc (malloc for a NULL p) that frees p when it fails, and for a size of 0.
void *ZUVLCReallocf(void *p, size_t cb)
{
    if (cb != 0) {
        void *pNew = std::realloc(p, cb);
        if (pNew)
            return pNew;
    }
    std::free(p);
    return nullptr;
}
