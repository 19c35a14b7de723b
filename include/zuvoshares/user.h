// Accounts: the user record and the user cache, six B-tree files under "/tmp" that mirror the account files
// ("/etc/passwd", "/etc/shadow", "/etc/zuvouser.conf", the samba password file, the application-privilege
// file) and the directory-service users, rebuilt when a file is missing, too small or older than its source.
#pragma once

#include <pwd.h>
#include <shadow.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include "zuvocore/bdb.h"
#include "zuvoshares/errors.h"

#ifdef __cplusplus
extern "C" {
#endif

// Kinds of user names.
enum {
    ZUVO_USER_NAME_LOCAL = 1,
    ZUVO_USER_NAME_DOMAIN = 2, // holds '\'
    ZUVO_USER_NAME_LDAP = 8,   // holds '@'
};

// One account in one heap block: this header, then the strings packed forward. A NULL string points at the
// last used byte of the block (a NUL); empty strings are stored.
typedef struct _tag_ZUVOUSER {
    char *szName;
    char *szPassword;
    uint32_t uid;
    uint32_t gid;
    char *szGecos;
    char *szHome;
    char *szShell;
    int32_t expireDay;       // days since 1970-01-01; -1: never
    int32_t fNoPasswdChange; // 1 when the password may not be changed now
    char *szMisc;
    int32_t nameType; // ZUVO_USER_NAME_*
    int32_t misc;
    int32_t cbAlloc;
} ZUVOUSER;

// The files of the user cache, in handle order.
enum {
    ZUVO_USERDB_NAME = 0,
    ZUVO_USERDB_UID,
    ZUVO_USERDB_SMB,
    ZUVO_USERDB_MISC,
    ZUVO_USERDB_SHADOW,
    ZUVO_USERDB_APPPRIV,
    ZUVO_USERDB_NFILES,
};

// The user cache handle.
typedef struct _tag_ZUVOUSERDB {
    ZUVLBDB *rgpDb[ZUVO_USERDB_NFILES];
} ZUVOUSERDB;

// Base path of the live cache.
#define ZUVO_USERDB_BASE "/tmp/.db.user"

// Fills (allocating or growing) the caller's block; misc is 0, nameType from the name. 0; -1 with 0x0D00 (a
// NULL or empty name, or a string inside the caller's block) or 0x0200.
int ZUVOUserAlloc(ZUVOUSER **ppUser, const char *szName, const char *szPassword, uint32_t uid, uint32_t gid,
                  const char *szGecos, const char *szHome, const char *szShell, int32_t expireDay,
                  int32_t fNoPasswdChange, const char *szMisc);
void ZUVOUserFree(ZUVOUSER *pUser);
// 2 when the name holds '\', else 8 when it holds '@', else 1; 0 for NULL.
int ZUVOUserNameTypeGet(const char *szName);

// The live cache, built when files are missing and checked otherwise; NULL on failure.
ZUVOUSERDB *ZUVOUserDBOpen(void);
// Opens the six files at a base; missing files are created and the set built. 0 opened, 1 created and built,
// -1 failure. On success a handle held at *ppDb is closed and replaced.
int ZUVOUserDBOpenFile(ZUVOUSERDB **ppDb, const char *szBase);
// 0 current, 1 rebuilt or reopened (*ppDb is then a new handle), -1 failure.
int ZUVOUserDBCheckAndRebuild(ZUVOUSERDB **ppDb);
// Builds a fresh set under "/tmp/.db.user.tmp.<pid>" and renames it over the live set. 0; -1.
int ZUVOUserDBRebuild(void);
// Fills freshly created files from the account files, as effective user 0. 0; -1.
int ZUVOUserDBBuild(ZUVOUSERDB *pDb);
// Closes every open file and frees the handle; NULL accepted.
void ZUVOUserDBClose(ZUVOUSERDB *pDb);
// The record of the user whose upper-cased name is given, into the caller's block. 0; -1 with 0x0D00,
// 0x1D00 (absent), 0x4000 (a damaged line), 0x1A00 (empty name) or the read's code.
int ZUVOUserDBGet(ZUVOUSERDB *pDb, const char *szUpperName, ZUVOUSER **ppUser);
// 1 when the user exists, else 0; with a buffer, the name as stored (case kept) is copied into it.
// Domain names (kind 2) are answered from the domain user database.
int ZUVOUserDBCheckExists(ZUVOUSERDB *pDb, const char *szUpperName, int cchName, char *szBuf, int cbBuf);
// Splits a stored passwd line into a passwd record in the caller's growable block (*ppPw of *pcb bytes).
// 0; -1 with 0x0D00, 0x4000 (not seven fields, a bad number) or 0x1A00 (empty name), 0x0200.
int ZUVOUserDBUnpack(const char *szLine, struct passwd **ppPw, size_t *pcb);
// Splits a stored shadow line (nine fields; empty numbers read as -1) in the same way. 0; -1 as above.
int UserDBUnpackLine(const char *szLine, struct spwd **ppSp, size_t *pcb);

// Lookups. ZUVOUserGet: local names from the cache under the password lock, domain and directory names from
// the system's account lookup; ZUVOUserGetByUid: the cache first, else the system lookup. 0; -1 with the
// error record set (0x0D00 for a missing argument, logged).
int ZUVOUserGet(const char *szUserName, ZUVOUSER **ppUser);
int ZUVOUserGetByUid(uid_t uid, ZUVOUSER **ppUser);
// The user on whose behalf the process acts, for event-log records: USERNAME when set, else the name of the
// effective uid; "root" reads "SYSTEM"; empty when the lookup fails. A process-wide 256-byte buffer that the
// next call overwrites; never NULL; the error record is left as it was.
char *ZUVOUserCurrentNameGet(void);

// Account expiry. ZUVOUserCheckExpired: 1 when an account with this expiry day (days since 1970) has
// expired now, from local midnight at the end of that day in the appliance's zone; 0 when not or when the
// day is negative. ZUVOUserIsExpired: 1 expired (or the check fails), 0 not, -1 when the user cannot be read.
int ZUVOUserCheckExpired(int32_t expireDay);
int ZUVOUserIsExpired(const char *szName);
// The stored form of a user name (local and directory users from the cache, domain users from the domain
// user database) into the buffer. 0; -1 with the buffer emptied.
int USERGetRealUsername(const char *szName, char *szBuf, int cbBuf);
// The two password-hash fields of the user's samba line into two buffers of exactly 33 bytes. 0; -1.
int UserGetFromDB(const char *szName, char *szLmHash, char *szNtHash, int cbLmHash, int cbNtHash);

// Canonical user lists: the stored forms of existing users and "@" + the stored forms of existing groups,
// comma-separated, no repeats (letter case ignored), never "nobody". The result goes into the caller's
// growable buffer *ppszOut of *pcbOut bytes (realloc'd as needed). 0; -1.
struct _tag_ZUVOGROUPDB;
int ZUVOUserGetValidUserList2(const char *szList, char **ppszOut, size_t *pcbOut, struct _tag_ZUVOGROUPDB *pGroupDb,
                              ZUVOUSERDB *pUserDb);
int ZUVOUserGetValidUserList(const char *const *rgszNames, char **ppszOut, size_t *pcbOut);
int UserValidListExpand(const char *const *rgszNames, char **ppszOut, size_t *pcbOut, struct _tag_ZUVOGROUPDB *pGroupDb,
                        ZUVOUSERDB *pUserDb);

// Writes "admin users" of smb.conf [global]: the domain's administrator groups when the server is a domain
// member, else the empty value. 0; -1.
int ZUVOGroupAddDomainAdminGroup(void);

// Build steps.
int UserDBPasswdBuild(ZUVLBDB *pdbName, ZUVLBDB *pdbUid);
int UserDBNextUidBuild(ZUVLBDB *pdbUid);
int UserDBLDAPBuild(ZUVLBDB *pdbName);
int UserDBGetLineBuild(ZUVLBDB *pdb, const char *szSource, const char *szSep);
int UserDBAppPrivBuild(ZUVLBDB *pdbAppPriv);
int UserDbConfSyncTimeSet(ZUVOUSERDB *pDb);

// Open steps. UserDBAlloc: a new handle with the six files of the base in *ppDb; 1 when a file was missing
// (the live base) or created (another base), 0 when all six opened, -1 on failure. UserDBOpenPath: one file;
// 1 missing (live base, handle left NULL) or created (another base), 0 opened, -1.
int UserDBAlloc(ZUVOUSERDB **ppDb, const char *szBase);
int UserDBOpenPath(ZUVLBDB **ppDb, const char *szBase, const char *szSuffix, int bDup);

// Starts the rebuild of the domain user lists when forced, or when "/usr/zuvo/etc/private/domain_user" is
// missing or older than 300 seconds. 0; -1 when the rebuild was not started.
int ZUVOUserDomainListRefresh(int fForce);

#ifdef __cplusplus
}
#endif
