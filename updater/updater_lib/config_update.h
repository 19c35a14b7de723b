// The configuration-migration dispatcher and its two step tables. Each step brings one change of one
// release to the configuration files of the installed system; the dispatcher runs, from a table, every
// step whose start-up event is due and whose release is not older than the installed build.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The start-up events at which steps are due; ALL (only as the event of a run) means every event at once.
typedef enum {
    CONFIG_UPDATE_EVENT_BEFORE_NETWORK_START = 1,
    CONFIG_UPDATE_EVENT_BEFORE_SPACE_ASSEMBLE = 2,
    CONFIG_UPDATE_EVENT_BEFORE_TOLVD_START = 3,
    CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START = 4,
    CONFIG_UPDATE_EVENT_ALL = 5,
} CONFIG_UPDATE_EVENT;

// What is known of the release installed before the update.
typedef struct {
    int32_t buildnumber;     // never 0 after a successful read; compared as an unsigned number
    int32_t smallfixnumber;  // -1 when the VERSION file has none
    int32_t event;           // CONFIG_UPDATE_EVENT of the run
} CONFIG_UPDATE_INFO;

// The source name that begins every log line of the steps ("%s:%d "), and that of the dispatcher's lines:
// the web interface and the firmware engineers read the migration's lines by these two names.
#define CONFIG_UPDATE_STEP_SOURCE "updater_lib"
#define CONFIG_UPDATE_RUN_SOURCE "libconfigupdate"

// A migration step: no arguments, 0 for success, -1 for failure.
typedef int (*CONFIG_UPDATE_STEP)(void);

// One row of a step table. A table ends with the row {0, NULL, CONFIG_UPDATE_EVENT_ALL}; the missing step
// alone marks the end.
typedef struct {
    uint32_t build;           // release that introduced the change; 0: due at every run of its event
    CONFIG_UPDATE_STEP step;
    int32_t event;            // CONFIG_UPDATE_EVENT at which the step is due (1 to 4)
} CONFIG_UPDATE_ENTRY;

// Step table 1 (41 rows) and step table 2 (9 rows, all of build 0), each run in the order stored.
extern const CONFIG_UPDATE_ENTRY gConfigUpdateTable[];
extern const CONFIG_UPDATE_ENTRY gConfigUpdateEventTable[];

// Maps szEvent to its number and reads "buildnumber" and "smallfixnumber" of the VERSION file
// szVersionFile into *pInfo. Returns 0 with the record filled, or -1 (logged).
int ZUVOConfigUpdateInfoRead(const char *szVersionFile, const char *szEvent, CONFIG_UPDATE_INFO *pInfo);

// Runs every due step of pTable for event against the installed build; a failed step never stops the run.
// Returns 0 when no step that ran failed, -1 when at least one did.
int ZUVOConfigUpdateRun(uint32_t buildnumber, int event, const CONFIG_UPDATE_ENTRY *pTable);

// The steps of table 1.
int UpdateUnlinkManUtil(void);
int UpdateUnlinkOldPHPConf(void);
int UpdateCrondConf(void);
int UpdateZoneInfo(void);
int UpdateServerCACertPath(void);
int UpdateBkpConf(void);
int UpdateApacheAltPortConf(void);
int UpdateEventPassCrypted(void);
int UpdateSmbPasswdDropSystemUsers(void);
int UpdateRemovePackageRcScripts(void);
int UpdateReEncryptEventPass(void);
int UpdateReEncryptSmsPasswd(void);
int UpdateNtpToNtpd(void);
int UpdateSnmpCommunity(void);
int UpdateRecycleBinConf(void);
int UpdateBackupOldMailConf(void);
int UpdateNtpdToNtpClientServer(void);
int UpdateDomainDns(void);
int UpdateDDNSHeartbeat(void);
int UpdateNtpConf(void);
int UpdateSmartTestSchedule(void);
int UpdateGuestNetConf(void);
int UpdateNsswitchConf(void);
int UpdatePoweroffSchedule(void);
int UpdateTftpServiceConf(void);
int UpdateSmbMaxProtocol(void);
int UpdateBackupTaskSchedule(void);
int UpdateBackupSchedCommand(void);
int UpdateConvertOldLogs(void);
int UpdateHostnameConf(void);
int UpdateAutoUpdateSchedule(void);
int UpdateDDNSConfDNSPod(void);
int UpdateSmsProviderOrange(void);
int UpdateFolderBkpMetadata(void);
int UpdateDiskWarningPercent(void);
int UpdateIpsecPath(void);
int UpdateOpenVpnClientConf(void);
int UpdateNfsV4Conf(void);
int UpdateDDNSPasswdEncrypt(void);
int UpdateLunBkpTaskConf(void);
int UpdateProfileConf(void);

// The steps of table 2.
int MigrateSetConfigureToNo(void);
int MigrateNoop(void);
int MigrateCheckInfoMaxLanPort(void);
int MigrateCheckDomainConf(void);
int MigrateRemoveWirelessConf(void);
int MigrateRemoveSataDeepSleep(void);
int MigrateRemoveSmbMaxProtocol(void);
int MigrateCheckRegisterNic(void);
int MigrateTruncateDpkgStatus(void);

#ifdef __cplusplus
}
#endif
