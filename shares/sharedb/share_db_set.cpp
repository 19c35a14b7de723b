// Stores a share record under its upper-cased name. A new share (no old name) must not exist yet. A change
// passes the share's name before the change: the record is stored first and the old key removed only after
// that and only when it differs, so that a failed store loses nothing; a rename onto the name of another
// share is refused rather than overwriting it. Returns 0; -1 (0x0D00, 0x1300 the name is taken, or the code
// of the record's checks, the pack or the store).
#include <cstdint>
#include <cstring>
#include <syslog.h>
#include <vector>

#include "core/bdb/bdb_internal.h"
#include "core/internal.h"
#include "shares/share/share_internal.h"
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
    std::vector<unsigned char> packed;
    if (!share::TemplateIsValid(pShare) || !share::PackTemplate(*pShare, packed) ||
        ZUVLCBdbSet(pShareDb->pDb, key, len + 1, packed.data(), static_cast<int>(packed.size())) != 0) {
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

int zuvo::shares::sharedb::SetNew(ZUVOSHAREDB *pShareDb, const ZUVOSHARE &tmpl, SetNewRoom &room)
{
    char key[kKeySize];
    const int len = ShareKey(tmpl.szName, key);
    if (len < 0 || !share::PackTemplate(tmpl, room.packed)) {
        return -1;
    }
    const int r = zuvo::core::bdb::SetNew(pShareDb->pDb, key, len + 1, room.packed.data(),
                                          static_cast<int>(room.packed.size()), room.scrambled);
    if (r == 1) {
        ZUVLC_ERR_SET(ZUVO_ERR_SHARE_EXISTS);
    }
    return r == 0 ? 0 : -1;
}
