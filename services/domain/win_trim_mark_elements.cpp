// Drops the commented settings that the section reader hands back as keys beginning '#' or ';', so that a
// rewrite of the section (which keeps the comment lines where they stand) does not also write them as keys.
// Returns the number removed (0 for an empty hash); -1 with 0x0200 when the key list cannot be made, or
// 0x0D00 for a NULL hash.
#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;

int ZUVOWinTrimMarkElements(ZUVLSZHASH *pHash)
{
    if (pHash == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (pHash->nItems == 0) {
        return 0;
    }
    UniqueSzList keys(ZUVLCSzListAlloc(1024));
    if (!keys) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    ZUVLSZLIST *raw = keys.release();
    const int n = ZUVLCSzHashEnumKey(pHash, &raw);
    keys.reset(raw);
    if (n < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    int removed = 0;
    for (int i = 0; i < keys->nItem; ++i) {
        const char *key = ZUVLCSzListGet(keys.get(), i);
        if (key != nullptr && (key[0] == '#' || key[0] == ';') && ZUVLCSzHashRemoveKey(pHash, key) != nullptr) {
            ++removed;
        }
    }
    return removed;
}
