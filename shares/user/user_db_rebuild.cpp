// Builds a fresh user cache under "/tmp/.db.user.tmp.<pid>" and renames its files over the live ones, in
// the order names, misc, shadow, samba, ids, application privileges. Returns 0; -1 (0x0900 when the set
// could not be built, 0x0300 or 0x2800 for a failed rename).
#include "shares/user/user_internal.h"

int ZUVOUserDBRebuild(void)
{
    return zuvo::shares::cachedb::RebuildSet(zuvo::shares::user::UserCacheSpec());
}
