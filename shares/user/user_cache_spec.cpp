// The user cache as the cache-set engine sees it, the key form of user names, and the helpers of its steps.
#include <cstdlib>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"

#include "shares/user/user_internal.h"
#include "zuvocore/unicode.h"

namespace zuvo::shares::user {

// Connects the user cache to the shared cache-set engine and holds the small steps used around it.
// UserCacheSpec describes the file set, with BuildSet as the callback that puts the engine's
// database pointers into a ZUVOUSERDB for ZUVOUserDBBuild; only the pointers are copied, so the
// build works on the engine's own databases. OpenHandle passes the same description on whether it
// opens a set or allocates one.
static int BuildSet(ZUVLBDB **rgpDb)
{
    ZUVOUSERDB db;
    std::memcpy(db.rgpDb, rgpDb, sizeof db.rgpDb);
    return ZUVOUserDBBuild(&db);
}

const cachedb::CacheSetDesc &UserCacheSpec()
{
    static const cachedb::CacheSetDesc desc = {
        .liveBase = ZUVO_USERDB_BASE,
        .tmpBase = kTmpBase,
        .files = kFiles,
        .nFiles = ZUVO_USERDB_NFILES,
        .order = kOrder,
        .rebuildOnAnyOpenFailure = false,
        .returnOtherFlags = false,
        .build = BuildSet,
        .rebuildName = "ZUVOUserDBRebuild",
        .openFileName = "ZUVOUserDBOpenFile",
        .kind = "user",
    };
    return desc;
}

// Returns the key's length, without its terminator. The caller's buffer must hold kNameKeySize
// bytes. A name that fails to convert, does not fit or turns into nothing gives -1 and an empty
// key, while an empty name is valid and gives 0.
int UpperName(const char *szName, char *key)
{
    const int len = ZUVLCUnicodeUTF8StrUpper(szName, key, kNameKeySize);
    if (len < 0 || len >= kNameKeySize || (len == 0 && szName[0] != '\0')) {
        key[0] = '\0';
        return -1;
    }
    return len;
}

} // namespace zuvo::shares::user

namespace zuvo::shares::user {

// The terminator is stored with the value, so "ab" takes 3 bytes; the key is stored with just the
// length the caller gives.
int StoreValue(ZUVLBDB *db, const char *key, int cbKey, const char *value)
{
    if (ZUVLCBdbSet(db, key, cbKey, value, static_cast<int>(std::strlen(value) + 1)) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCBdbSet() failed! zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        return -1;
    }
    return 0;
}

void LogSkippedLine(const char *path, int number)
{
    zuvo::platform::Log(LOG_WARNING, "%s:%d %s line %d skipped, not an account line.", __FILE_NAME__, __LINE__, path,
                        number);
}

ZUVOUSERDB *NewHandle()
{
    auto *db = static_cast<ZUVOUSERDB *>(std::calloc(1, sizeof(ZUVOUSERDB)));
    if (db == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
    }
    return db;
}

int OpenHandle(const char *szBase, bool bBuild, ZUVOUSERDB **ppNew)
{
    if (szBase == nullptr || szBase[0] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueMalloc<ZUVOUSERDB> db(NewHandle());
    if (!db) {
        return -1;
    }
    // The base is compared as text, so another spelling of the live path counts as Other.
    const cachedb::Mode mode = std::strcmp(szBase, ZUVO_USERDB_BASE) == 0 ? cachedb::Mode::Live : cachedb::Mode::Other;
    const int r = bBuild ? cachedb::OpenFileSet(db->rgpDb, UserCacheSpec(), szBase, mode)
                         : cachedb::AllocSet(db->rgpDb, UserCacheSpec(), szBase, mode);
    // The caller owns the handle only from here; on a negative result it is freed and the caller's
    // pointer stays untouched.
    if (r >= 0) {
        *ppNew = db.release();
    }
    return r;
}

} // namespace zuvo::shares::user
