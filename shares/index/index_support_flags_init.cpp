#include "shares/index/index_internal.h"

// Reads the five support flags (photo, media service, video, personal photo, file index, in this order) and
// the media-indexing flag they give: on when any of the first four is. Returns the file-index flag.
extern "C" int IndexSupportFlagsInit(void)
{
    using namespace zuvo::shares::index;
    for (int which = 0; which < kFlagCount; ++which) {
        SupportFlag(which);
    }
    if (g_mediaIndex < 0) {
        g_mediaIndex = SupportFlag(kPhoto) == 1 || SupportFlag(kMediaService) == 1 || SupportFlag(kVideo) == 1 ||
                               SupportFlag(kPhotoPersonal) == 1
                           ? 1
                           : 0;
    }
    return SupportFlag(kFileIndex);
}
