// Windows-domain membership as the rest of the system asks for it: the membership keys of smb.conf [global],
// whether the file service runs, the domain's SID and the names behind SIDs (asked of winbind), and the
// domain user database (one SQLite table per domain) with the freshness tests of the cached domain lists.
#pragma once

#include <sqlite3.h>
#include <stddef.h>

#include "zuvocore/bdb.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    ZUVO_ERR_DOMAIN_SID = 0xDB00, // winbind knows neither the membership name nor the workgroup
};

// The membership: the buffer (zero-filled, cut to cbBuf - 1) receives "realm" when "security" is "ads",
// else "workgroup"; *pfDomain becomes 1 for security "domain" or "ads", else 0; with pfSamba, whether the
// file service is enabled. 0; -1 (0x0200, the section unreadable, a needed key absent).
int WINIQuery1(char *szBuf, int cbBuf, int *pfDomain, int *pfSamba);
// 1 when "runsamba" of "/etc/zuvoinfo.conf" is "yes" (any case), else 0 (also when unreadable or unlocked).
int WINIIsSambaEnabled(void);
// The first "workgroup" value of smb.conf into the zero-filled buffer (empty when absent). 0; -1 when the
// file cannot be read.
int ZUVOWinWorkgroupGet(char *szBuf, int cbBuf);

// The joined domain's SID: 1 with the SID; 0 when not a member or the file service is off; -1 (0xDB00).
int ZUVOWinDomSidGet(char *szBuf, int cbBuf);
// The value of the "SID" line of "wbinfo -D <domain>". 0; -1 (0x0900 not started, 0x2900 too long, no line).
int WINIWbinfoDomSidRun(const char *szDomain, char *szBuf, int cbBuf);
// The name behind a SID ("wbinfo -s <sid>", the first line up to its last space). 0; -1.
int ZUVODomainNameGetBySid(const char *szSid, char *szBuf, int cbBuf);

// 1 when the qualified name DOMAIN\name is in its domain's table (any letter case), with the stored spelling
// in the buffer; 0 otherwise (0x0D00, 0x0200, 0x1D00 no row, 0x4000 the stored name does not fit).
int ZUVOWinDbCheckDomainUserExist(sqlite3 *db, const char *szName, char *szBuf, int cbBuf);
// 1 when the path is NULL, missing, or was modified more than 300 seconds ago or in the future; else 0.
int ZUVOWinIsFileExpired(const char *szPath);
// Reads "#ZUVO@EXPIRE@TIME" of a cache file into *ppValue (released with ZUVLCBdbFree). 0; -1.
int ZUVOWinBdbExpireTimeGet(ZUVLBDB *pDb, void **ppValue);
// 1 when the cache's domain entries need refreshing: no expiry record, or one more than 300 seconds old or
// in the future; 0 when it is newer, on another read error, or for a NULL database (0x0D00).
int ZUVOWinBdbIsNeedToRebuild(ZUVLBDB *pDb);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Removes the file manager's caches of shares valid for domain users (entries of "/tmp/webfm" whose name
// holds "webfm.domain.validshare"). 0; -1 when the folder cannot be opened.
int ZUVOWinWebfmCacheRemove(void);

#ifdef __cplusplus
}
#endif
