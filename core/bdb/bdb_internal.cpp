// Readers of metadata records shared by the getters.
#include "core/bdb/bdb_internal.h"

namespace zuvo::core::bdb {

int GetNew(ZUVLBDB *pDb, const void *key, int cbKey, void **ppData, size_t *pcbData)
{
    *ppData = nullptr;
    *pcbData = 0;
    if (ZUVLCBdbGet(pDb, key, cbKey, ppData, pcbData) != 0) {
        // ZUVLCBdbGet can fail after the buffer was allocated, when unscrambling fails, so it is
        // freed here and the caller gets NULL.
        std::free(*ppData);
        *ppData = nullptr;
        return -1;
    }
    return 0;
}

int GetInt32(ZUVLBDB *pDb, const char *key, int cbKey, int32_t *pValue)
{
    void *data = nullptr;
    size_t cb = 0;
    if (GetNew(pDb, key, cbKey, &data, &cb) != 0) {
        return -1;
    }
    zuvo::core::UniqueMalloc<void> holder(data);
    // Checked before the copy: a record of 8 bytes, say, fails here, leaves *pValue untouched and
    // is freed by holder.
    if (cb != sizeof(int32_t)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return -1;
    }
    std::memcpy(pValue, data, sizeof(int32_t));
    return 0;
}

} // namespace zuvo::core::bdb
