// FTP and SFTP settings as the daemons and the other settings code read them: the keys of
// "/etc/zuvoinfo.conf", the users the FTP server confines to their homes, the default passive port range, and
// the SFTP service actions.
#pragma once

#include "zuvocore/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

// The FTP settings; flags are 1 or 0.
typedef struct _tag_ZUVO_FTP_CONF {
    char szPort[8];             // ftpport, "21" when empty or absent
    char szAnonymousRoot[492];  // ftpanonymousroot, empty when absent
    int blExtIp;                // ftp_trans_ext_ip
    int blFlowControl;          // ftpflowcontrol
    int maxUploadRate;          // ftpmaxuploadrate
    int maxDownloadRate;        // ftpmaxdownloadrate
    int blAnonymousLogin;       // ftpanonymouslogin
    int blAnonymousChroot;      // ftpanonymouschroot
    int lowPort;                // ftplowport
    int highPort;               // ftphighport
    int sslMode;                // 0 off, 1 plain only, 2 secure only, 3 both
    int blUtf8;                 // ftpsupportutf8
    int maxConnPerIp;           // ftpmaxconnperip
    int blXferLog;              // ftpxferlog
    int blFxp;                  // ftp_enable_fxp
    int blUserChroot;           // ftpUserChroot
} ZUVO_FTP_CONF;

// The SFTP settings; the record belongs to the caller, its contents are released by ZUVOSftpConfFree.
typedef struct _tag_ZUVO_SFTP_CONF {
    int blEnabled;           // runsftp
    int blUserChroot;        // the FTP settings' flags
    int blAnonymousLogin;
    int blAnonymousChroot;
    int blXferLog;
    int port;                // sftpPort, 22 when absent, empty or 0
    char *szAnonymousRoot;   // malloc'd copy of the FTP anonymous root, NULL when that is empty
    ZUVLSZLIST *pChrootUsers; // the users confined to their homes, or NULL
} ZUVO_SFTP_CONF;

// Flags of ZUVOSftpConfigGet.
enum {
    ZUVO_SFTP_CONF_SETTINGS = 1,
    ZUVO_SFTP_CONF_CHROOT_USERS = 2,
};

// Actions of ZUVOSftpService.
enum {
    ZUVO_SFTP_RELOAD = 0,
    ZUVO_SFTP_START = 1,
    ZUVO_SFTP_STOP = 2,
    ZUVO_SFTP_RESTART = 3,
};

// Clears the record and fills it from "/etc/zuvoinfo.conf". 0; -1 when a key cannot be read (the fields read
// so far stay).
int ZUVOFtpConfigGet(ZUVO_FTP_CONF *pConf);
// The default passive range: 55536 to 55535 + 2 * (maxservices / 32). 0; -1 with 0x0D00.
int ZUVOFtpDefaultPasvPortGet(int *pLow, int *pHigh);
// Adds the users of "/usr/zuvo/etc/ftpchroot.conf" to *ppList (domain users only while user homes are on).
// The number of items of the list afterwards; 0 when the file does not exist; -1 on failure.
int ZUVOFtpChrootUserEnum(ZUVLSZLIST **ppList);
// 1 when the key reads "yes" (any case), else 0.
int ZUVOFtpUmaskIsEnabled(void);
int ZUVOFtpAsciiModeIsEnabled(void);
// The same, but -1 when the settings file cannot be read.
int ZUVOFtpFipsIsEnabled(void);
// ftptimeout when it is 1 to 7200, else 300.
int ZUVOFtpTimeoutGet(void);

// Fills the settings part of the record (flag 1 of ZUVOSftpConfigGet). 0; -1 (the contents released).
int ZUVOSftpConfigRead(ZUVO_SFTP_CONF *pConf);
// Flag 1 reads the settings, flag 2 the chroot users (a list that cannot be had leaves NULL). 0; -1.
int ZUVOSftpConfigGet(int flags, ZUVO_SFTP_CONF *pConf);
// Releases the contents and clears the record.
void ZUVOSftpConfFree(ZUVO_SFTP_CONF *pConf);
// 1 when SFTP is enabled and its daemon runs, else 0.
int ZUVOSftpIsRunning(void);
// 0 reload, 1 start, 2 stop, 3 restart. 0; -1.
int ZUVOSftpService(int action);
// Sends SIGHUP to every SFTP server process of the stand-alone daemon. 0; -1 when the processes cannot be
// listed.
int ZUVOSftpProcessHup(void);

#ifdef __cplusplus
}
#endif
