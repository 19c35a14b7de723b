// Stores a share record under its upper-cased name. A new share (no old name) must not exist yet. A change
// passes the share's name before the change: the record is stored first and the old key removed only after
// that and only when it differs, so that a failed store loses nothing; a rename onto the name of another
// share is refused rather than overwriting it. Returns 0; -1 (0x0D00, 0x1300 the name is taken, or the code
// of the copy, the pack or the store).
#include <cstdint>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "shares/sharedb/sharedb_internal.h"

using namespace zuvo::shares;

namespace {

// True when the key is in the cache; false with 0x1400 when not, or with the read's code.
bool HasKey(ZUVLBDB *db, const char *key, int len)
{
    void *data = nullptr;
    size_t cb = 0;
    const int r = ZUVLCBdbGet(db, key, len + 1, &data, &cb);
    ZUVLCBdbFree(data);
    if (r != 0 && ZUVLCErrGet() == ZUVLC_ERR_NOT_FOUND) {
        ZUVLC_ERR_SET(ZUVO_ERR_SHARE_NOT_FOUND);
    }
    return r == 0;
}

} // namespace

int ZUVOShareDBSet(ZUVOSHAREDB *pShareDb, const char *szOldName, const ZUVOSHARE *pShare)
{
    if (pShareDb == nullptr || pShareDb->pDb == nullptr || pShare == nullptr || pShare->szName == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char key[sharedb::kKeySize];
    const int len = sharedb::ShareKey(pShare->szName, key);
    if (len < 0) {
        return -1;
    }
    char oldKey[sharedb::kKeySize];
    int oldLen = -1;
    if (szOldName != nullptr) {
        oldLen = sharedb::ShareKey(szOldName, oldKey);
        if (oldLen < 0) {
            return -1;
        }
    }
    const bool renamed = oldLen >= 0 && (oldLen != len || std::memcmp(oldKey, key, static_cast<size_t>(len)) != 0);
    if (oldLen < 0 || renamed) {
        if (HasKey(pShareDb->pDb, key, len)) {
            ZUVLC_ERR_SET(ZUVO_ERR_SHARE_EXISTS);
            return -1;
        }
        if (ZUVLCErrGet() != ZUVO_ERR_SHARE_NOT_FOUND) {
            return -1;
        }
    }
    ZUVOSHARE *copy = ZUVOShareAlloc(pShare);
    if (copy == nullptr) {
        return -1;
    }
    void *packed = ZUVOShareDBPack(copy);
    ZUVOShareFree(copy);
    if (packed == nullptr) {
        return -1;
    }
    int32_t cbPacked = 0;
    std::memcpy(&cbPacked, static_cast<const char *>(packed) + 44, sizeof cbPacked);
    const int r = ZUVLCBdbSet(pShareDb->pDb, key, len + 1, packed, cbPacked);
    ZUVOShareFree(packed);
    if (r != 0) {
        return -1;
    }
    if (renamed && ZUVLCBdbDelete(pShareDb->pDb, oldKey, oldLen + 1) != 0 && ZUVLCErrGet() != ZUVLC_ERR_NOT_FOUND) {
        // The record is stored under its new name; the old one is left for the caller to remove.
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCBdbDelete [%s] failed. zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                            szOldName, ZUVLCErrGet());
        return -1;
    }
    return 0;
}
