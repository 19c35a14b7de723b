// The shares that match a type mask read one after another under one hold of the smb lock and one opening
// of the cache, for a caller that would otherwise list the names and then look each one up.
#include <cstdint>

#include "core/internal.h"
#include "shares/lookup/lookup_internal.h"

namespace zuvo::shares::lookup {

int ShareEnumRead(ZUVLSZLIST **ppNames, int mask, const ShareReadFn &each)
{
    ZUVLC_CHECK_ARG_TEXT(ppNames != nullptr && *ppNames != nullptr, "NULL != ppList", -1);
    ZUVLC_CHECK_ARG_TEXT(mask >= 1 && mask <= ZUVO_SHARE_ENUM_ALL, "0 < type && type <= 0x307", -1);
    static const ZUVOSHAREDB_ENUM_OPS kOps = {nullptr, ShareEnumCallback, nullptr};
    struct Walk {
        ZUVLSZLIST **ppNames;
        int mask;
        const ShareReadFn &each;
        ZUVOSHARE *pShare;
    } walk{ppNames, mask, each, nullptr};
    // One pointer taken, so that the read fits in the function object itself: nothing is allocated, and
    // nothing can fail, on the way to the lock.
    const int n = WithShareCache([w = &walk](ZUVOSHAREDB *db) {
        const int listed = ZUVOShareDBEnumInternal(db, w->ppNames, &kOps, nullptr,
                                                   reinterpret_cast<void *>(static_cast<intptr_t>(w->mask)));
        for (int i = 0; i < listed; ++i) {
            const char *szName = ZUVLCSzListGet(*w->ppNames, i);
            if (szName == nullptr) {
                continue;
            }
            const int rc = ZUVOShareDBGet(db, szName, &w->pShare);
            if (!w->each(szName, rc, w->pShare)) {
                break;
            }
        }
        return listed;
    });
    ZUVOShareFree(walk.pShare);
    return n;
}

} // namespace zuvo::shares::lookup
