// A zero-filled meta entry.
#include <cstdlib>

#include "storage/space/space_meta_internal.h"

extern "C" SPACE_META *ZUVOSpaceMetaAlloc(void)
{
    return static_cast<SPACE_META *>(std::calloc(1, sizeof(SPACE_META)));
}
