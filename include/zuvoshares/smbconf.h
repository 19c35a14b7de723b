// The share sections of "/usr/zuvo/etc/smb.conf", the file of record for shared folders: reading one
// section into a share record, and regenerating the whole file from the share cache.
#pragma once

#include "zuvocore/bdb.h"
#include "zuvocore/szhash.h"
#include "zuvoshares/share.h"

#ifdef __cplusplus
extern "C" {
#endif

// The share cache box: one open cache file.
typedef struct _tag_ZUVOSHAREDB {
    ZUVLBDB *pDb;
} ZUVOSHAREDB;

// Kinds of smb.conf sections.
enum {
    ZUVO_SHARE_SECTION_SHARE = 0,
    ZUVO_SHARE_SECTION_RESERVED = 1, // "global", "home", "printers" (any case)
};
// The kind of a section name; -1 for NULL (0x0D00).
int ZUVOShareSectionTypeGet(const char *szName);

// A new share record (freed with ZUVOShareFree) from one section's key/value pairs; NULL with 0x0D00,
// 0x0900 (a cache cannot be opened) or the code of ZUVOShareAlloc.
ZUVOSHARE *ShareAllocFromConf(const char *szName, const ZUVLSZHASH *pHash);
// The access type of "guest ok" and "writeable": 1, 2 or 4; -1 (0x0D00, 0x8000 another pair).
int ShareFTypeGetFromConf(const char *szGuestOk, const char *szWriteable);
// The two values of an access type (bits tested in the order 4, 2, 1). 0; -1 (0x0D00, 0xB600).
int ShareFTypeSetToConf(int fType, char *szGuestOk, char *szWriteable, int cbGuestOk, int cbWriteable);
// Removes repeated names (exact) of a comma-separated list in place; the order of the rest carries no
// meaning. 0 for an empty list, 1 after rewriting it, -1 for NULL (0x0D00) or 0x0200.
int RemoveSameUsers(char *szUserList);
// Rewrites smb.conf from the cache (the reserved sections, then the shares) and stores its new modification
// time as the cache's sync time. 0; -1 (the old smb.conf stays whole unless the failure came after the
// replacement, when only the sync time is missing).
int ZUVOShareDBDump(ZUVOSHAREDB *pShareDb);

#ifdef __cplusplus
}
#endif
