// The support flags of indexing: one table of factory keys read once per process, and its getters.
#include <strings.h>

#include "zuvocore/file.h"
#include "zuvoshares/index.h"

namespace {

enum Flag { kPhoto, kMediaService, kVideo, kPhotoPersonal, kFileIndex, kFlagCount };

constexpr const char *kKeys[kFlagCount] = {"supportphoto", "supportmediaservice", "supportvideoquay",
                                           "supportphotopersonal", "supportfileindex"};

int g_flags[kFlagCount] = {-1, -1, -1, -1, -1};
int g_mediaIndex = -1;

int Flag(int which)
{
    if (g_flags[which] < 0) {
        char value[16] = {};
        g_flags[which] = ZUVLCFileGetKeyValue("/etc.defaults/zuvoinfo.conf", kKeys[which], value, sizeof(value), 0) > 0 &&
                                 strcasecmp(value, "yes") == 0
                             ? 1
                             : 0;
    }
    return g_flags[which];
}

} // namespace

extern "C" int IndexIsFileIndexSupported(void)
{
    return Flag(kFileIndex) == 1 ? 1 : 0;
}

extern "C" int IndexIsPhotoPersonalSupported(void)
{
    return Flag(kPhotoPersonal) == 1 ? 1 : 0;
}

extern "C" int IndexIsVideoQuaySupported(void)
{
    return Flag(kVideo) == 1 ? 1 : 0;
}

extern "C" int IndexIsMediaServiceSupported(void)
{
    return Flag(kMediaService) == 1 ? 1 : 0;
}

extern "C" int IndexIsPhotoSupported(void)
{
    return Flag(kPhoto) == 1 ? 1 : 0;
}

// Reads the five flags (photo, media service, video, personal photo, file index) and the media-indexing flag
// they give. Returns the file-index flag.
extern "C" int IndexSupportFlagsInit(void)
{
    for (int which = 0; which < kFlagCount; ++which) {
        Flag(which);
    }
    if (g_mediaIndex < 0) {
        g_mediaIndex = (g_flags[kPhoto] == 1 || g_flags[kMediaService] == 1 || g_flags[kVideo] == 1 ||
                        g_flags[kPhotoPersonal] == 1)
                           ? 1
                           : 0;
    }
    return g_flags[kFileIndex];
}

// 1 when media indexing of any kind is supported, else 0.
extern "C" int IndexIsMediaIndexSupported(void)
{
    IndexSupportFlagsInit();
    return g_mediaIndex;
}
