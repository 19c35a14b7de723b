#include "shares/index/index_internal.h"

// 1 when the model supports media indexing of any kind (photo, media service, video or personal photo),
// else 0.
extern "C" int IndexIsMediaIndexSupported(void)
{
    IndexSupportFlagsInit();
    return zuvo::shares::index::g_mediaIndex;
}
