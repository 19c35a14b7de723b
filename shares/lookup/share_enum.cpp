// Pushes the names of every share that matches the type mask into the caller's list, which may grow.
// Returns the number pushed; -1 (0x0D00 for a mask outside 1 to 0x307, 0x0400, 0x0900).
#include <cstdint>

#include "core/internal.h"
#include "shares/lookup/lookup_internal.h"

int ZUVOShareEnum(ZUVLSZLIST **ppList, int mask)
{
    ZUVLC_CHECK_ARG_TEXT(ppList != nullptr && *ppList != nullptr, "NULL != ppList", -1);
    ZUVLC_CHECK_ARG_TEXT(mask >= 1 && mask <= ZUVO_SHARE_ENUM_ALL, "0 < type && type <= 0x307", -1);
    static const ZUVOSHAREDB_ENUM_OPS kOps = {nullptr, ShareEnumCallback, nullptr};
    return zuvo::shares::lookup::WithShareCache([&](ZUVOSHAREDB *db) {
        return ZUVOShareDBEnumInternal(db, ppList, &kOps, nullptr,
                                       reinterpret_cast<void *>(static_cast<intptr_t>(mask)));
    });
}
