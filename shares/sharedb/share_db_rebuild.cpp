// Builds a new share cache under "/tmp/.db.zuvoshare.tmp.<pid>" from smb.conf and renames it over the live
// file; the live file stays as it was when the build fails. Returns 0; -1 (0x0900 the build failed, 0x0300
// or 0x2800 the rename failed).
#include "shares/sharedb/sharedb_internal.h"

int ZUVOShareDBRebuild(void)
{
    return zuvo::shares::cachedb::RebuildSet(zuvo::shares::sharedb::ShareCacheSpec());
}
