// Shared internals of the group cache: its files and sources, and the cache-set description the engine
// works from.
#pragma once

#include "shares/cachedb/cache_set.h"
#include "zuvoshares/group.h"

namespace zuvo::shares::group {

inline constexpr const char kGroup[] = "/etc/group";
inline constexpr const char kGroupDesc[] = "/etc/group_desc";
inline constexpr const char kLdapGroup[] = "/usr/zuvo/etc/private/ldap_group";
inline constexpr const char kTmpBase[] = "/tmp/.db.group.tmp";
inline constexpr const char kCurrentGid[] = "#CURRENT_GID"; // stored without its NUL

// "/etc/group" must exist; the descriptions are an addition a fresh appliance may not have yet, and a
// missing file must not take every group (and with them every share section) down.
inline constexpr cachedb::FileSpec kFiles[ZUVO_GROUPDB_NFILES] = {
    {".name.3827", 0, kGroup, false},
    // The ids carry the time of "/etc/group" too, so that a rebuild cut short between the names and the ids
    // is seen.
    {".id.3827", 1, kGroup, false},
    {".desc.3827", 0, kGroupDesc, true},
};
inline constexpr int kOrder[ZUVO_GROUPDB_NFILES] = {ZUVO_GROUPDB_NAME, ZUVO_GROUPDB_ID, ZUVO_GROUPDB_DESC};

const cachedb::CacheSetDesc &GroupCacheSpec();

// A new handle in *ppNew with the three files of a base, opened (bBuild: and built when created) as the
// base asks. 0, 1 or -1 as AllocSet and OpenFileSet.
int OpenHandle(const char *szBase, bool bBuild, ZUVOGROUPDB **ppNew);

// Build steps of the names and ids, the next id and the descriptions. 0; -1.
int GroupListBuild(ZUVOGROUPDB *pDb);
int GroupNextGidBuild(ZUVLBDB *pdbId);
int GroupDescBuild(ZUVLBDB *pdbDesc);

} // namespace zuvo::shares::group
