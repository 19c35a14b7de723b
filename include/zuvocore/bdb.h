// Cached key/value databases: B-tree files (Berkeley DB through its 1.85 interface) that other subsystems
// build from their configuration files and rebuild when the sources change. Every stored value is scrambled;
// keys are stored as given. Keys that begin with '#' are metadata records, which keep one value each.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <db_185.h>

#include "zuvocore/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

// Cursor types of ZUVLCBdbCursorSetType.
enum {
    ZUVLC_BDB_CURSOR_AT_KEY = 1,
    ZUVLC_BDB_CURSOR_FIRST = 2,
    ZUVLC_BDB_CURSOR_LAST = 3,
    ZUVLC_BDB_CURSOR_NEXT = 4,
    ZUVLC_BDB_CURSOR_PREV = 5,
};

// Page size of every database this library creates. A new database is a meta page and a root page, so a
// healthy cache is never smaller than ZUVLC_BDB_MIN_FILE_SIZE bytes; owners rebuild a smaller file.
#define ZUVLC_BDB_PAGE_SIZE 4096
#define ZUVLC_BDB_MIN_FILE_SIZE (2 * ZUVLC_BDB_PAGE_SIZE)

// Metadata keys.
#define ZUVLC_BDB_KEY_SYNC_TIME "#ZUVO@SYNC@TIME"         // stored without its NUL (15 bytes)
#define ZUVLC_BDB_KEY_FILE_SYNC_TIME "#ZUVO@SYNC@TIME@%s" // with a file path, stored with its NUL
#define ZUVLC_BDB_KEY_DEPRECATED "#ZUVO@DEPRECATED"       // stored with its NUL (17 bytes)

typedef struct _tag_ZUVLBDB {
    DB *db;         // the open B-tree
    int cursorType; // ZUVLC_BDB_CURSOR_*; NEXT after opening
    int fdFile;     // the checked descriptor of the file, whose name the database reopens it by; closed last
} ZUVLBDB;

// A new handle on the B-tree file szPath opened with the open() flags (mode 0666; chmod'ed to 0666 when
// running as root) and, when bDup is 1, duplicate keys allowed. NULL with 0x0D00, 0x0200, 0x0700 (missing),
// 0x0300 (denied), 0xB100 (not a database; the file is removed), 0x2900 (no space) or 0x0900.
ZUVLBDB *ZUVLCBdbOpen(const char *szPath, int flags, int bDup);
// Writes the pages the handle holds back to its file, as a close would, and keeps it open: a process killed
// afterwards leaves the file with every record stored so far. 0; -1 (logged and recorded).
int ZUVLCBdbSync(ZUVLBDB *pDb);
// Closes and frees the handle. 0 (a failed close is logged and recorded); -1 with 0x0D00 for NULL.
int ZUVLCBdbClose(ZUVLBDB *pDb);
// The unscrambled value of the key in the caller's growable buffer (*ppData NULL, or a malloc'd buffer of
// *pcbData bytes); *pcbData then holds the value's length. 0; -1 with 0x2000 when the key is absent, 0x0D00,
// 0x0200 or the code of the failed read.
int ZUVLCBdbGet(ZUVLBDB *pDb, const void *key, int cbKey, void **ppData, size_t *pcbData);
// Stores a scrambled copy of the value (a metadata key first loses its old record). 0; -1.
int ZUVLCBdbSet(ZUVLBDB *pDb, const void *key, int cbKey, const void *data, int cbData);
// Deletes every record of the key. 0; -1 with 0x2000 when the key is absent.
int ZUVLCBdbDelete(ZUVLBDB *pDb, const void *key, int cbKey);
// 0; -1 with 0x0D00 unless type is 1-5.
int ZUVLCBdbCursorSetType(ZUVLBDB *pDb, int type);
// The record the cursor type asks for (type 1: the key in *ppKey/*pcbKey) with its key and unscrambled value
// in the two growable buffers; with bSkipMeta keys beginning with '#' are passed over. 0; -1 with 0xB500 at
// the end.
int ZUVLCBdbCursorGet(ZUVLBDB *pDb, int bSkipMeta, void **ppKey, size_t *pcbKey, void **ppData, size_t *pcbData);
// Frees a buffer of ZUVLCBdbGet or ZUVLCBdbCursorGet; NULL accepted.
void ZUVLCBdbFree(void *buffer);
// Stores "#ZUVO@SYNC@TIME" (4 bytes). 0; -1.
int ZUVLCBdbConfSyncTimeSet(ZUVLBDB *pDb, int32_t time);
// 0 and a new malloc'd buffer in *ppTime (NULL on entry) holding the stored 4-byte time; -1.
int ZUVLCBdbConfSyncTimeGet(ZUVLBDB *pDb, int32_t **ppTime);
// 1 when the stored "#ZUVO@SYNC@TIME" differs from time, 0 when equal, -1 when it cannot be read (0x2000 when
// there is none).
int ZUVLCBdbIsNeedToRebuild(ZUVLBDB *pDb, int32_t time);
// Stores the modification time of szFileName under "#ZUVO@SYNC@TIME@<path>". 0; -1 with 0x0100 (path too
// long), 0x2700 (no such file) or the code of the store.
int ZUVLCBdbFileSyncTimeSet(ZUVLBDB *pDb, const char *szFileName);
// Stores "#ZUVO@DEPRECATED". 0; -1.
int ZUVLCBdbDeprecatedSet(ZUVLBDB *pDb, int32_t value);
// The stored "#ZUVO@DEPRECATED"; -1 when it is absent or cannot be read.
int ZUVLCBdbDeprecatedGet(ZUVLBDB *pDb);

// Stores the packed list under ("#" when bMeta) + szName upper-cased as UTF-8, the key with its NUL. 0; -1.
int ZUVLCListDBSetEx(ZUVLBDB *pDb, const char *szName, const ZUVLSZLIST *pList, int bMeta);
// ZUVLCListDBSetEx with bMeta 1.
int ZUVLCListDBSet(ZUVLBDB *pDb, const char *szName, const ZUVLSZLIST *pList);
// A new malloc'd packed image of the list (cb must be its cbSize). NULL with 0x0D00 or 0x0200.
void *ZUVLCListDBPack(const ZUVLSZLIST *pList, int cb);
// A new list (freed with ZUVLCSzListFree) from a packed image of cb bytes. NULL with 0x0D00 (also for an image
// that is not a well-formed list) or 0x0200.
ZUVLSZLIST *ZUVLCListDBUnpack(const void *image, int cb);

#ifdef __cplusplus
}
#endif
