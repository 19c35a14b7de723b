// Shared internals of the share cache: its one-file set as the cache-set engine sees it, the keys of its
// records and the volume tests that the type mask and the lookups share.
#pragma once

#include <cstring>
#include <string_view>
#include <vector>

#include "shares/cachedb/cache_set.h"
#include "zuvoshares/sharedb.h"

namespace zuvo::shares::sharedb {

// The key of a share: its name upper-cased as UTF-8, at most 491 bytes, stored with its NUL.
inline constexpr int kKeySize = 492;

const cachedb::CacheSetDesc &ShareCacheSpec();

// Upper-cases the name into key (kKeySize bytes). Its length; -1 when it does not upper-case (0x8000) or
// fit (0x0100).
int ShareKey(const char *szName, char *key);

// The room SetNew packs and scrambles a record in, kept by a writer of many records.
struct SetNewRoom {
    std::vector<unsigned char> packed;
    std::vector<unsigned char> scrambled;
};

// ZUVOShareDBSet(pShareDb, NULL, &tmpl) for a template that share::TemplateIsValid accepts, in one write of
// the B-tree, which itself refuses a key it holds (0x1300): for a writer that puts many new records into a
// cache, with the same record bytes and codes. 0; -1.
int SetNew(ZUVOSHAREDB *pShareDb, const ZUVOSHARE &tmpl, SetNewRoom &room);

// A new zeroed box; NULL with 0x0200.
ZUVOSHAREDB *NewBox();

// True when the path begins with the prefix.
inline bool Begins(std::string_view path, std::string_view prefix)
{
    return path.substr(0, prefix.size()) == prefix;
}
// A USB share is the root of its USB volume ("/volumeUSB1/usbshare1-1").
bool PathIsUsbShare(const char *szPath);
inline bool PathIsSataShare(const char *szPath)
{
    return szPath != nullptr && Begins(szPath, "/volumeSATA");
}

} // namespace zuvo::shares::sharedb
