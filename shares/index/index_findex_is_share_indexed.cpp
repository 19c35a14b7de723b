#include <cstdlib>

#include "shares/index/index_internal.h"
#include "zuvoshares/share_lookup.h"

// 1 when the share that holds szPath has file indexing on, 0 otherwise or when no share holds it.
extern "C" int ZUVOIndexFindexIsShareIndexed(const char *szPath)
{
    char *abs = IndexFindexShareAttrGet(szPath);
    if (abs == nullptr) {
        return 0;
    }
    ZUVOSHARE *share = nullptr;
    int indexed = ZUVOShareGetByAttrStr(abs, ZUVO_SHARE_ATTR_PATH, &share) == 0 &&
                          (share->flags & ZUVO_SHARE_FILEINDEX) != 0
                      ? 1
                      : 0;
    ZUVOShareFree(share);
    std::free(abs);
    return indexed;
}
