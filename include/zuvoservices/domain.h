// Windows-domain membership as the rest of the system asks for it: the membership keys of smb.conf [global]
// and the advanced samba options of smbinfo.conf, whether the file service runs, the domain's SID and the names
// behind SIDs (asked of winbind), the small domain stores (state file, domain information, trusted domains,
// primary controller, winbind account), the steps of a join (discovery, the samba join, Kerberos), the
// name-service switch, and the domain user database (one SQLite table per domain) with the freshness tests of
// the cached domain lists.
#pragma once

#include <sqlite3.h>
#include <stddef.h>

#include "zuvocore/bdb.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    ZUVO_ERR_DOMAIN_SID = 0xDB00,         // winbind knows neither the membership name nor the workgroup
    ZUVO_ERR_NOT_CURRENT_DOMAIN = 0x0F00, // the name is not the joined domain
    ZUVO_ERR_ADDRESS_TOO_LONG = 0x1100,   // a recorded address is longer than an IPv4 address
};

// A join or leave request, and the join's working copy of it that the steps of a join fill in.
typedef struct _tag_ZUVO_WIN_JOIN_INFO {
    int iMode;            // 0: leave for the workgroup szDomain; else join the domain szDomain
    int blKeepService;    // non-zero: the SMB service is not restarted around the change
    char *szDomain;       // domain (join) or workgroup (leave), UTF-8; a '.' makes it a DNS name
    char *szUser;         // the domain's administrator account
    char *szPass;         // its password
    char szDCServer[128]; // optional comma list of controllers, each optionally with ":port"
    char szKDC[8196];     // LDAP servers of the domain found through DNS (filled by the join)
    char szFQDN[256];     // DNS name (Kerberos realm) of the domain
    char szNetBIOS[128];  // NetBIOS (workgroup) name of the domain
} ZUVO_WIN_JOIN_INFO;

// The administrator's advanced samba options of "/usr/zuvo/etc/smbinfo.conf" [global].
typedef struct _tag_ZUVO_WIN_ADV_CONF {
    int blFollowSymlinks;
    int blWideLinks;
    int blMsdfsRoot;
    int iLogLevel;
    int blEnableVetoFiles;
    char szVetoFiles[1024];
    int blServerSigning;
    int blDirSort;
    int blEnableNt4Enum;
    int blResetOnZeroVc;
    int blAdvancedDomainOption;
    int iWinbindExpandGroups;
    char szRegisterNic[1024]; // comma-separated interface names
} ZUVO_WIN_ADV_CONF;

// Which options ZUVOWinSetAdvConf writes.
enum {
    ZUVO_WIN_ADV_SHARE_OPTS = 1,
    ZUVO_WIN_ADV_DOMAIN_OPTS = 2,
    ZUVO_WIN_ADV_ALL_OPTS = 3,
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

// 1 when the first "security" line of smb.conf has the value "ads", else 0 (also when unreadable).
int ZUVOWinIsADSSecurity(void);
// Rewrites the membership keys of smb.conf [global] for a join (pInfo->iMode not 0; fAds chooses ADS or NT4)
// or a leave (iMode 0), under the smb lock. 0; -1.
int ErrWINISmbConfModify1(const ZUVO_WIN_JOIN_INFO *pInfo, int fAds, int fSigning);
// Removes every key that begins with '#' or ';'. The number removed; -1 with 0x0200.
int ZUVOWinTrimMarkElements(ZUVLSZHASH *pHash);
// Fills the record from smbinfo.conf [global] (zeroed when the file or its keys are missing). 0; -1.
int ZUVOWinGetAdvConf(ZUVO_WIN_ADV_CONF *pConf);
// 1 when szKey exists in the hash and its value equals szExpected exactly, else 0.
int WINIAdvConfIsYes(const ZUVLSZHASH *pHash, const char *szKey, const char *szExpected);
// Writes the share options (1), the domain options (2) or both (3) of the record into smbinfo.conf. 0; -1.
int ZUVOWinSetAdvConf(const ZUVO_WIN_ADV_CONF *pConf, int which);
// Put the share or the domain options of the record into the hash. 0; -1 (0x2A00 a key not stored).
int WINIAdvConfShareOptsSet(const ZUVO_WIN_ADV_CONF *pConf, ZUVLSZHASH **ppHash);
int WINIAdvConfDomainOptsSet(const ZUVO_WIN_ADV_CONF *pConf, ZUVLSZHASH **ppHash);
// Keeps in the list only the names of existing network interfaces. The new item count; -1 (0x0D00).
int ZUVOWinCheckNic(ZUVLSZLIST *pList);

// The domain state file "/var/log/winlock.state": the step's own key always, and the pair winstate_func /
// winstate_error while no error text stands there. 0; -1 (0x0D00, a file operation failed).
int ZUVOWinState1Set(const char *szFunc, const char *szText);
// A key of "/usr/zuvo/etc/private/domain_info": strlen(value) + 1, 0 when absent, -1 (0x0D00, unreadable).
int ZUVOWinDomainInfoGet(const char *szKey, char *szBuf, int cbBuf);
// Sets a key of domain_info to the formatted value (at most 1023 bytes). 0; -1.
int ZUVOWinDomainInfoSet(const char *szKey, const char *szFormat, ...) __attribute__((format(printf, 2, 3)));
// The controller recorded under szDcKey: 1 when it is recorded and its time (szTimeKey) is absent or at most
// 30 seconds old (or in the future); 0 when none is recorded or the record is older; -1 (bad argument, read).
int ZUVOWinDomainDCGet(const char *szDcKey, const char *szTimeKey, char *szBuf, int cbBuf);

// 1 when the name equals the smb.conf workgroup ignoring ASCII case; else 0 (0x0F00; 0x0D00 NULL or empty).
int WINIIsCurrentDomain(const char *szName);
// The short name of a trusted domain by its DNS name, and the DNS name by the short name, from
// trust_domain_info. 0; -1 (0x0D00, 0xD900 no support, not an ADS member, the file missing, not found).
int ZUVOWinTrustDomainFQDNToName(const char *szFQDN, char *szBuf, int cbBuf);
int ZUVOWinTrustDomainNameToFQDN(const char *szName, char *szBuf, int cbBuf);
// Rebuilds trust_domain_info and domain_list from winbind (not while a list build runs). 0; -1.
int ZUVOWinTrustDomainInfoRefresh(void);
// Appends every name of domain_list (built first when missing) to the list. 0; -1.
int ZUVOWinGetAllTrustDomain(ZUVLSZLIST **ppList);
// 1: the callers build trusted-domain lists.
int WINITrustDomainBuildSupport(void);
// Writes enabletrustdomain="yes" (flag non-zero) or "no" into "/etc/zuvoinfo.conf". 0; -1 (0xD900).
int ZUVOWinIsEnableTrustDomain(int flag);

// The primary controller's address from pdc_ip (buffer of at least 16 bytes). 1; -1 (0x0D00, 0x0900 not
// opened, 0x0A00 empty, 0x1100 longer than 15 characters).
int ZUVOWinGetPDCIP(char *szBuf);
// Stores the account winbind authenticates with ("net setauthuser", the password on standard input).
void ZUVOWinSetWbinfoAuthUser(const char *szDomain, const char *szUser, const char *szPass);
// Reads that account back ("net getauthuser": DOMAIN\user%password). 0; -1.
int ZUVOWinGetWbinfoAuthUser(char *szDomain, int cbDomain, char *szUser, int cbUser, char *szPass, int cbPass);

// The steps of a join, on its working copy.
// Fills adsinfo ("net ads info") from the first server of the comma list that answers. 0; -1.
int WINIAdsInfoGet(const char *szServers);
// Sets szFQDN from the "Realm" that the domain's controllers report. 0; -1.
int WINIGetRealm(ZUVO_WIN_JOIN_INFO *pInfo);
// Fills kdc_ip with the LDAP servers of the DNS name. 1; 0 on failure.
int ZUVOWinISearchLDAP(const char *szFQDN);
// kdc_ip as one comma-joined text. 1 when it held a line; -1.
int ZUVOWinIGetKDCIP(char *szBuf, int cbBuf);
// The domain's NetBIOS workgroup from the first server that reports one; writes the workgroup file. 0; -1.
int WINIWorkgroup(char *szBuf, int cbBuf, const char *szServers);
// The name of the workgroup file. 0; -1.
int WINIReadADSWorkgroup(char *szBuf, int cbBuf);
// The appliance's NetBIOS name (buffer of at least 64 bytes). 0; -1.
int WINIHostNameGet(char *szBuf, int cbBuf);
// 1 when the appliance's name equals the domain's NetBIOS name ignoring case, else 0.
int WINICheckDCNameConflict(const char *szNetBIOS);
// 1 when <name>.<DNS name> resolves to addresses none of which is the appliance's; 0 when it does not
// resolve or resolves to one of them; -1 when the check cannot be made.
int CheckDNSHostConflict(const char *szFQDN);
// The samba join (ADS or NT4 form). 0; -1.
int WINICheckAndJoinDomain(ZUVO_WIN_JOIN_INFO *pInfo, int fAds, int fSigning);
// ADS join and the smb.conf rewrite. 0; -1.
int WINIAdsJoinSetConf(ZUVO_WIN_JOIN_INFO *pInfo, int fSigning);
// Writes "/etc/krb5.conf". 1; -1.
int ZUVOWinCreateKrb5Conf(const ZUVO_WIN_JOIN_INFO *pInfo, int fUseAddresses, int fDnsLookup);
// Clock sync and a Kerberos ticket for the administrator. 0; -1.
int WINIDoKrb5Login(ZUVO_WIN_JOIN_INFO *pInfo, int fUseAddresses);

// The name-service switch "/etc/nsswitch.conf": adds (flag 1) or removes (flag 0) one service word in one
// database's line. 0; -1 (0x0D00, 0x0700 no switch file, 0x4000 the line unreadable, the rewrite failed).
int ZUVOLDAPNssSet(const char *szDatabase, const char *szService, int flag);
// passwd, shadow and group: "winbind" then "ldap" (flag 1), or neither (flag 0). 0; -1.
int ZUVOWinNsswitchSet(int flag);
// The same with "ldap" first and then "winbind". 0; -1.
int ZUVOLDAPNsswitchSet(int flag);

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

#ifdef __cplusplus
extern "C" {
#endif

// The domain user (kind 0) and group (kind 1) lists. Starts a detached worker that fetches the lists of the
// domain (NULL: of every domain of domain_list) and rebuilds the kind's database. 0 when started or a build of
// the kind already runs; -1 (0xD900 no trusted-domain support, 0x0D00 bad kind, the domain list unavailable,
// the fork failed).
int ZUVOWinDomainUGListUpdate(int kind, const char *szDomain);
// The worker's body, on the list of domains. 0; -1.
int WINIDomainUGListBuild(int kind, ZUVLSZLIST **ppList);
// Rebuilds ".db.domain_user" (0) or ".db.domain_group" (1) from the per-domain lists. 0; -1.
int ZUVOWinBuildDomainDb(int kind);
// 0 when the file exists and is not empty, else -1.
int WINIFileIsNonEmpty(const char *szPath);

// Domain join (any mode but 0) or leave for a workgroup (mode 0). 0 when complete; -1 (the cause in the log
// and mostly in the domain state file). A failed step puts smb.conf and the workgroup file back.
int ZUVOWinJoin1(const ZUVO_WIN_JOIN_INFO *pInfo);
// The Active Directory and the NT4-style attempts, on the join's working copy. 0; -1.
int WINIAdsJoin(ZUVO_WIN_JOIN_INFO *pInfo);
int WININt4Join(ZUVO_WIN_JOIN_INFO *pInfo);
// Starts (flag 1) or stops (any other value) the SMB service. 1 when the service reported done; else -1.
int WINISambaServiceSet(int fStart);
// Tells the "dirsvs" plug-in scripts that the membership changed from the old one given.
void WINIDirsvsNotify(const char *szOldName, const char *szOldSid, int fOldDomain, int fOldSidKnown);
// Sets "domainjoined" to "yes" (mode non-zero, then the domain's administrator groups) or "no". 0; -1.
int ZUVOWinSetDomainJoined(int mode);

#ifdef __cplusplus
}
#endif
