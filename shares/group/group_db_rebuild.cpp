// Builds a fresh group cache under "/tmp/.db.group.tmp.<pid>" and renames its files over the live ones
// (names, ids, descriptions). Returns 0; -1 (0x0300 or 0x2800 for a failed rename).
#include "shares/group/group_internal.h"

int ZUVOGroupDBRebuild(void)
{
    return zuvo::shares::cachedb::RebuildSet(zuvo::shares::group::GroupCacheSpec());
}
