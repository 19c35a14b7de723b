// The engine of the cache databases that mirror configuration files (the user, group and share caches):
// a set of N B-tree files under one base path, opened together, checked against their sources, rebuilt
// into a fresh set of temporary files and moved over the live set file by file.
//
// Method: a live set is current while every file exists, is at least ZUVLC_BDB_MIN_FILE_SIZE bytes, is the
// file this process holds open, carries the deprecation flag 0 and stores its source's modification time.
// A rebuild never writes into the live files: it builds a set under "<tmp base>.<pid>", which it first
// clears of anything left there (pids repeat, and a failed rename leaves files behind), then renames each
// file over its live name. Two processes may rebuild at once (readers rebuild under a shared lock): each
// builds its own set from the same sources, and the live set ends up whole either way. After a rebuild the
// old files are flagged deprecated for the processes that still hold them; since a process reads pages it
// already holds from its own buffer, the engine also tells a replaced file by its inode, so a holder
// reopens even when it does not see the flag.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zuvocore/bdb.h"

namespace zuvo::shares::cachedb {

// One file of a set.
struct FileSpec {
    const char *suffix;  // appended to the base path
    int bDup;            // duplicate keys allowed
    const char *source;  // compared for staleness; NULL: not compared
    bool sourceOptional; // a missing source reads as empty, with modification time 0
};

struct CacheSetDesc {
    const char *liveBase;  // the live set, e.g. "/tmp/.db.user"
    const char *tmpBase;   // a rebuild builds "<tmpBase>.<pid>"
    const FileSpec *files; // in handle order
    int nFiles;
    const int *order;              // handle indexes in the order files are checked and renamed
    bool rebuildOnAnyOpenFailure;  // a live file that fails to open for any reason (not only a missing one)
                                   // is rebuilt
    bool returnOtherFlags;         // a deprecation flag other than 0 and 1 is handed back by the check
    int (*build)(ZUVLBDB **rgpDb); // fills a freshly created set; 0 or -1
    const char *rebuildName;       // the owner's rebuild function, for log lines
    const char *openFileName;      // the owner's open function, for log lines
    const char *kind;              // "user", "group", "share": "<kind> db is still not ready after rebuild"
};

// How a set is opened.
enum class Mode {
    Live,  // a missing file is reported (1) and left closed
    Other, // a missing file is created with deprecation flag 0 (1)
    Fresh, // every file is removed and created anew, so the set is always built
};

// The path of file i of the set at base into buf. False when it does not fit (0x0100).
bool FilePath(const CacheSetDesc &desc, const char *base, int i, char *buf, size_t cb);

// Opens one file. 1 when it was missing (Live) or created (Other, Fresh), 0 when opened, -1 on failure.
int OpenPath(ZUVLBDB **ppDb, const char *path, int bDup, Mode mode, bool anyFailureIsMissing);

// Opens all files of the set at base into rgpDb (nFiles slots, set to NULL first). 1 when a file was missing
// or created, 0 when all opened, -1 on failure (every file closed again).
int AllocSet(ZUVLBDB **rgpDb, const CacheSetDesc &desc, const char *base, Mode mode);

// Closes every open file of rgpDb and clears the slots.
void CloseSet(ZUVLBDB **rgpDb, int n);

// Opens the set at base and, when files were created, builds it and opens it again; on success the files
// in rgpDb are closed and replaced. 0 opened, 1 created and built, -1 failure (rgpDb untouched).
int OpenFileSet(ZUVLBDB **rgpDb, const CacheSetDesc &desc, const char *base, Mode mode);

// Builds a fresh set under "<tmpBase>.<pid>" and renames it file by file over the live set. 0 or -1.
int RebuildSet(const CacheSetDesc &desc);

// Applies the check-and-rebuild rules to the open live set in rgpDb: 0 current, 1 rebuilt or reopened (rgpDb
// then holds the new files), -1 failure, or a deprecation flag other than 0 and 1 when returnOtherFlags is set.
int CheckAndRebuildSet(ZUVLBDB **rgpDb, const CacheSetDesc &desc);

// Opens the live set, building it when files are missing and checking it otherwise. 0; -1 (rgpDb empty).
int OpenLiveSet(ZUVLBDB **rgpDb, const CacheSetDesc &desc);

// The number of the first complete next-id tag ("<tag><digits>$", after a '#') of path, if any; a missing
// file has none. 0; -1 when the file cannot be read.
int TagNumber(const char *path, const char *tag, long *pNumber, bool *pFound);
// The highest id of an ids file (keys "%016u" with NUL, read from the last record). False with 0xB200,
// 0x4000 or the cursor's code.
bool HighestId(ZUVLBDB *pdbIds, uint32_t *pId);

// The existence test of the caches keyed by upper-cased names: 1 when key (cchKey bytes and its NUL) is in
// db, with the stored line's text up to its first ':' (the name as stored) copied into buf when given; 0
// with notFound when absent, 0x4000 when the name does not fit buf (emptied), or the read's code.
int StoredName(ZUVLBDB *db, const char *key, int cchKey, char *buf, int cbBuf, int notFound);
// Opens one file "<base><suffix>" of the set of desc: missing files of the live base are reported (1),
// those of another base created (1). 0 opened; -1 (0x0D00, 0x0100 the path is too long).
int OpenSetPath(const CacheSetDesc &desc, ZUVLBDB **ppDb, const char *base, const char *suffix, int bDup);

} // namespace zuvo::shares::cachedb
