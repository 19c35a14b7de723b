// Stores the packed list under ("#" when bMeta) + szName upper-cased as UTF-8, the key with its NUL. 0; -1.
#include "core/bdb/bdb_internal.h"
#include "zuvocore/unicode.h"

int ZUVLCListDBSetEx(ZUVLBDB *pDb, const char *szName, const ZUVLSZLIST *pList, int bMeta)
{
    ZUVLC_BDB_REQUIRE(pDb != nullptr && szName != nullptr && szName[0] != '\0' && pList != nullptr, -1);
    // Upper-casing can lengthen a name, so the room is measured first.
    int cbUpper = ZUVLCUnicodeUTF8StrUpper(szName, nullptr, 0);
    if (cbUpper < 0) {
        return -1;
    }
    const size_t cbKey = static_cast<size_t>(cbUpper) + 2;
    zuvo::core::UniqueMalloc<char> key(static_cast<char *>(std::calloc(cbKey, 1)));
    if (!key) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    char *dst = key.get();
    if (bMeta) {
        *dst++ = '#';
    }
    if (ZUVLCUnicodeUTF8StrUpper(szName, dst, cbUpper + 1) != cbUpper) {
        return -1;
    }
    zuvo::core::UniqueMalloc<void> image(ZUVLCListDBPack(pList, pList->cbSize));
    if (!image) {
        return -1;
    }
    return ZUVLCBdbSet(pDb, key.get(), static_cast<int>(std::strlen(key.get()) + 1), image.get(), pList->cbSize);
}
