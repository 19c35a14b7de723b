// The support flags of indexing: one table of factory keys read once per process, and the getters of the
// single flags that it generates.
#include <strings.h>

#include "shares/index/index_internal.h"
#include "zuvocore/file.h"

namespace zuvo::shares::index {

namespace {

constexpr const char *kKeys[kFlagCount] = {"supportphoto", "supportmediaservice", "supportvideoquay",
                                           "supportphotopersonal", "supportfileindex"};
int g_flags[kFlagCount] = {-1, -1, -1, -1, -1};

} // namespace

int g_mediaIndex = -1;

int SupportFlag(int which)
{
    if (g_flags[which] < 0) {
        char value[16] = {};
        g_flags[which] =
            ZUVLCFileGetKeyValue("/etc.defaults/zuvoinfo.conf", kKeys[which], value, sizeof(value), 0) > 0 &&
                    strcasecmp(value, "yes") == 0
                ? 1
                : 0;
    }
    return g_flags[which];
}

} // namespace zuvo::shares::index

using namespace zuvo::shares::index;

extern "C" int IndexIsFileIndexSupported(void)
{
    return SupportFlag(kFileIndex);
}

extern "C" int IndexIsPhotoPersonalSupported(void)
{
    return SupportFlag(kPhotoPersonal);
}

extern "C" int IndexIsVideoQuaySupported(void)
{
    return SupportFlag(kVideo);
}

extern "C" int IndexIsMediaServiceSupported(void)
{
    return SupportFlag(kMediaService);
}

extern "C" int IndexIsPhotoSupported(void)
{
    return SupportFlag(kPhoto);
}
