#include <strings.h>

#include "shares/index/index_internal.h"
#include "zuvocore/file.h"
#include "zuvoshares/share_lookup.h"

namespace {

bool SettingOn(const char *file, const char *key)
{
    char value[16] = {};
    return ZUVLCFileGetKeyValue(file, key, value, sizeof(value), 0) > 0 && strcasecmp(value, "yes") == 0;
}

} // namespace

// 1 when media indexing covers the path: not in a recycle bin, and in a share with media indexing on, or in
// the "photo" or "music" folder of a user's home while that personal library is on. *pInRecycle is 1 for a
// path in a recycle bin, else 0.
extern "C" int IndexPersonalLibraryEnabled(const char *szPath, int *pInRecycle)
{
    if (pInRecycle != nullptr) {
        *pInRecycle = 0;
    }
    if (szPath == nullptr) {
        return 0;
    }
    if (ZUVOShareIsShareRecycle(szPath) == 1) {
        if (pInRecycle != nullptr) {
            *pInRecycle = 1;
        }
        return 0;
    }
    if (IndexIsPersonalHomePath(szPath)) {
        if (SettingOn("/var/packages/PhotoQuay/etc/settings.conf", "runpersonalphotoquay") &&
            IndexHomeCheck(szPath, "photo", nullptr, 0)) {
            return 1;
        }
        return SettingOn("/var/packages/AudioQuay/etc/audio.conf", "enable_personal_library") &&
                       IndexHomeCheck(szPath, "music", nullptr, 0)
                   ? 1
                   : 0;
    }
    ZUVOSHARE *share = nullptr;
    int covered = ZUVOShareGetByAttrStr(szPath, ZUVO_SHARE_ATTR_PATH, &share) == 0 &&
                          (share->flags & ZUVO_SHARE_MEDIAINDEX) != 0
                      ? 1
                      : 0;
    ZUVOShareFree(share);
    return covered;
}
