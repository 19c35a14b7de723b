// Groups: a cache of three B-tree files under "/tmp" built from "/etc/group" (members in canonical form),
// "/etc/group_desc" and the directory-service groups, rebuilt when a file is missing, too small or older than
// its source. The open, check, rebuild and replace rules are those of the user cache.
#pragma once

#include <stdio.h>

#include <stdio.h>

#include "zuvocore/bdb.h"
#include "zuvoshares/errors.h"

#ifdef __cplusplus
extern "C" {
#endif

// The files of the group cache, in handle order.
enum {
    ZUVO_GROUPDB_NAME = 0,
    ZUVO_GROUPDB_ID,
    ZUVO_GROUPDB_DESC,
    ZUVO_GROUPDB_NFILES,
};

typedef struct _tag_ZUVOGROUPDB {
    ZUVLBDB *rgpDb[ZUVO_GROUPDB_NFILES];
} ZUVOGROUPDB;

// Base path of the live cache.
#define ZUVO_GROUPDB_BASE "/tmp/.db.group"

// The live cache, built when files are missing and checked otherwise; NULL on failure.
ZUVOGROUPDB *ZUVOGroupDBOpen(void);
// Opens the three files at a base; missing files are created and the set built. 0 opened, 1 created and
// built, -1 failure. On success a handle held at *ppDb is closed and replaced.
int ZUVOGroupDBOpenFile(ZUVOGROUPDB **ppDb, const char *szBase);
// 0 current, 1 rebuilt or reopened (*ppDb is then a new handle), -1 failure.
int ZUVOGroupDBCheckAndRebuild(ZUVOGROUPDB **ppDb);
// Builds a fresh set under "/tmp/.db.group.tmp.<pid>" and renames it over the live set. 0; -1.
int ZUVOGroupDBRebuild(void);
// Fills freshly created files from the group files. 0; -1.
int ZUVOGroupDBBuild(ZUVOGROUPDB *pDb);
// Closes every open file and frees the handle; NULL accepted.
void ZUVOGroupDBClose(ZUVOGROUPDB *pDb);
// 1 when the group whose upper-cased name is given exists, else 0 (0x1800); with a buffer, the name as
// stored is copied into it (0x4000 and 0 when it does not fit). 0x0D00 and 0 for bad arguments.
int ZUVOGroupDBCheckExists(ZUVOGROUPDB *pDb, const char *szUpperName, int cchName, char *szBuf, int cbBuf);

// Build and open steps.
int GroupDBAlloc(ZUVOGROUPDB **ppDb, const char *szBase);
int GroupDBOpenPath(ZUVLBDB **ppDb, const char *szBase, const char *szSuffix, int bDup);
int GroupDBLDAPBuild(ZUVLBDB *pdbName);
int GroupDbConfSyncTimeSet(ZUVOGROUPDB *pDb, FILE *fpGroup, FILE *fpGroupDesc);

// The same for the domain group lists ("/usr/zuvo/etc/private/domain_group"). 0; -1.
int ZUVOGroupDomainListRefresh(int fForce);

#ifdef __cplusplus
}
#endif
