// The share cache "/tmp/.db.zuvoshare.3827": one packed share record per share and one line list per
// reserved smb.conf section, rebuilt from "/usr/zuvo/etc/smb.conf" whenever it is missing, too small or
// older than that file. None of these functions takes a lock: readers hold the smb lock shared, changes
// hold it exclusive.
#pragma once

#include <stdio.h>

#include "zuvocore/szlist.h"
#include "zuvoshares/share.h"
#include "zuvoshares/smbconf.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZUVO_SHAREDB_PATH "/tmp/.db.zuvoshare.3827"
#define ZUVO_SHAREDB_TMP_PATH "/tmp/.db.zuvoshare.tmp"
#define ZUVO_SMB_CONF_PATH "/usr/zuvo/etc/smb.conf"

// Bits of the enumeration type mask; a record matches when any chosen bit matches.
enum {
    ZUVO_SHARE_ENUM_LOCAL = 0x1, // neither USB nor eSATA, and not encrypted
    ZUVO_SHARE_ENUM_USB = 0x2,   // the root of a USB volume
    ZUVO_SHARE_ENUM_SATA = 0x4,  // on an eSATA volume
    ZUVO_SHARE_ENUM_ENC_LOCKED = 0x100,
    ZUVO_SHARE_ENUM_ENC_MOUNTED = 0x200,
    ZUVO_SHARE_ENUM_ALL = 0x307,
};

// The callbacks of a filtered walk. begin and end are both present or both NULL; filter is required and
// accepts a record by returning 0.
typedef struct _tag_ZUVOSHAREDB_ENUM_OPS ZUVOSHAREDB_ENUM_OPS;
struct _tag_ZUVOSHAREDB_ENUM_OPS {
    int (*pfnBegin)(const ZUVOSHAREDB_ENUM_OPS *pOps, void *pBeginArg);
    int (*pfnFilter)(const ZUVOSHAREDB_ENUM_OPS *pOps, const ZUVOSHARE *pShare, void *pFilterArg);
    void (*pfnEnd)(const ZUVOSHAREDB_ENUM_OPS *pOps);
};

// Opens the cache at szPath into *ppShareDb (a box held there is closed and replaced only on success).
// 0 an existing file opened, 1 a new file created and built from smb.conf, -1 failure.
int ZUVOShareDBOpen(ZUVOSHAREDB **ppShareDb, const char *szPath);
// Opens the live cache and brings it up to date; the box, or NULL.
ZUVOSHAREDB *ZUVOShareDBOpenDefault(void);
// 0 current, 1 rebuilt or reopened (*ppShareDb is then a new box), -1 failure, or a deprecation flag other
// than 0 and 1 as it stands.
int ZUVOShareDBCheckAndRebuild(ZUVOSHAREDB **ppShareDb);
// Builds a new cache file from smb.conf and renames it over the live one. 0; -1.
int ZUVOShareDBRebuild(void);
// Fills a freshly created cache from smb.conf open for reading and stores the file's modification time.
// 0; -1 (also when a section could not be stored for a reason that is not its own content).
int ZUVOShareDBBuild(FILE *fpSmbConf, ZUVOSHAREDB *pShareDb);
// The share's record unpacked into the caller's block (NULL or reused); 0; -1 (0x1400 absent). The caller
// frees the block also after a failure.
int ZUVOShareDBGet(ZUVOSHAREDB *pShareDb, const char *szShareName, ZUVOSHARE **ppShare);
// Stores the record under its upper-cased name. Without szOldName the name must be free; with it (a change
// or a rename) the record is stored first and the old key removed afterwards when it differs, and a rename
// onto another share's name is refused. 0; -1 (0x1300 the name is taken).
int ZUVOShareDBSet(ZUVOSHAREDB *pShareDb, const char *szOldName, const ZUVOSHARE *pShare);
// Removes the share's key. 0; -1 (0x1400 absent).
int ZUVOShareDBDelete(ZUVOSHAREDB *pShareDb, const char *szShareName);
// 1 when the upper-cased name (cchName bytes) is a key, with the stored name copied into szBuf when given;
// else 0 (0x1400 absent, 0x4000 the name does not fit szBuf, 0x0D00).
int ZUVOShareDBCheckExists(ZUVOSHAREDB *pShareDb, const char *szUpperName, int cchName, char *szBuf, int cbBuf);
// Closes the cache and frees the box. 0; -1 with 0x0D00 for NULL.
int ZUVOShareDBClose(ZUVOSHAREDB *pShareDb);
// The next share of the box's cursor walk (metadata and reserved sections skipped) unpacked into the
// caller's block. 0; -1 at the end (0xB500) or on failure.
int ZUVOShareDBCursorGet(ZUVOSHAREDB *pShareDb, ZUVOSHARE **ppShare);
// Pushes the name of every share the filter accepts into *ppList. The number pushed; -1.
int ZUVOShareDBEnumInternal(ZUVOSHAREDB *pShareDb, ZUVLSZLIST **ppList, const ZUVOSHAREDB_ENUM_OPS *pOps,
                            void *pBeginArg, void *pFilterArg);
// 0 when the record matches the type mask (1 to 0x307), -1 when not or for bad arguments (0x0D00).
int ZUVOShareDBEnumTypeMatched(const ZUVOSHARE *pShare, int mask);
// The text between the first '[' (or the start) and the last ']' of what fits szBuf, copied literally.
// 0; -1 with 0x0D00.
int ZUVOShareParseSectionName(const char *szLine, char *szBuf, int cbBuf);

#ifdef __cplusplus
}
#endif
