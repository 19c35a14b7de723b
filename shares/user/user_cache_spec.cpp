// The user cache as the cache-set engine sees it, and the key form of user names.
#include <cstring>

#include "shares/user/user_internal.h"
#include "zuvocore/unicode.h"

namespace zuvo::shares::user {

static int BuildSet(ZUVLBDB **rgpDb)
{
    ZUVOUSERDB db;
    std::memcpy(db.rgpDb, rgpDb, sizeof db.rgpDb);
    return ZUVOUserDBBuild(&db);
}

const cachedb::Spec &UserCacheSpec()
{
    static const cachedb::Spec spec = {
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
    return spec;
}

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
