// The two step tables. The rows run in the order stored, also where the builds are out of order: a step may
// depend on what an earlier row did, whatever release brought it.
#include "updater/updater_lib/config_update.h"

namespace {

// A row's event is compared for equality with the event of the run, so each row belongs to one
// start-up moment; a run for CONFIG_UPDATE_EVENT_ALL skips that comparison and takes the rows of
// every event.
constexpr int32_t kNetwork = CONFIG_UPDATE_EVENT_BEFORE_NETWORK_START;
constexpr int32_t kSpace = CONFIG_UPDATE_EVENT_BEFORE_SPACE_ASSEMBLE;
constexpr int32_t kService = CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START;
// Fills the event field of the closing rows only. ZUVOConfigUpdateRun stops at the null step
// before it looks at the event, so this value selects nothing.
constexpr int32_t kEnd = CONFIG_UPDATE_EVENT_ALL;

}  // namespace

extern "C" {

// The null step in the last row is the only end mark, so new rows go above it. A row that is not
// due is passed over without ending the walk, which is why 3199 may stand before 3134: with build
// 3150 installed, a before_service_start run executes 3199, skips 3134 and 3142, then executes
// 3157.
const CONFIG_UPDATE_ENTRY gConfigUpdateTable[] = {
    {0, UpdateUnlinkManUtil, kService},
    {0, UpdateUnlinkOldPHPConf, kService},
    {0, UpdateCrondConf, kService},
    {0, UpdateZoneInfo, kService},
    {2170, UpdateServerCACertPath, kService},
    {2173, UpdateBkpConf, kService},
    {2177, UpdateApacheAltPortConf, kService},
    {2178, UpdateEventPassCrypted, kService},
    {2198, UpdateSmbPasswdDropSystemUsers, kService},
    {2201, UpdateRemovePackageRcScripts, kService},
    {2205, UpdateReEncryptEventPass, kService},
    {2205, UpdateReEncryptSmsPasswd, kService},
    {2520, UpdateNtpToNtpd, kService},
    {2532, UpdateSnmpCommunity, kService},
    {2534, UpdateRecycleBinConf, kService},
    {2558, UpdateBackupOldMailConf, kService},
    {2615, UpdateNtpdToNtpClientServer, kService},
    {2615, UpdateDomainDns, kService},
    {2636, UpdateDDNSHeartbeat, kService},
    {3199, UpdateNtpConf, kService},
    {3134, UpdateSmartTestSchedule, kService},
    {3142, UpdateGuestNetConf, kService},
    {3157, UpdateNsswitchConf, kService},
    {3174, UpdatePoweroffSchedule, kService},
    {3174, UpdateTftpServiceConf, kService},
    {3186, UpdateSmbMaxProtocol, kService},
    {3187, UpdateBackupTaskSchedule, kService},
    {3202, UpdateBackupSchedCommand, kService},
    {3716, UpdateConvertOldLogs, kService},
    {3738, UpdateHostnameConf, kNetwork},
    {3736, UpdateAutoUpdateSchedule, kService},
    {3744, UpdateDDNSConfDNSPod, kService},
    {3763, UpdateSmsProviderOrange, kService},
    {3763, UpdateFolderBkpMetadata, kService},
    {3767, UpdateDiskWarningPercent, kService},
    {3768, UpdateIpsecPath, kService},
    {3790, UpdateOpenVpnClientConf, kService},
    {3792, UpdateNfsV4Conf, kService},
    {3798, UpdateDDNSPasswdEncrypt, kService},
    {3816, UpdateLunBkpTaskConf, kService},
    {3827, UpdateProfileConf, kService},
    {0, nullptr, kEnd},
};

// With build 0 throughout, the installed build filters nothing here. RunConfigMigration walks this
// table after gConfigUpdateTable, while the update's own stage C walks only the other one. For
// before_space_assemble the first table has no row, so just the two kSpace steps here run.
const CONFIG_UPDATE_ENTRY gConfigUpdateEventTable[] = {
    {0, MigrateSetConfigureToNo, kSpace},
    {0, MigrateNoop, kService},
    {0, MigrateCheckInfoMaxLanPort, kNetwork},
    {0, MigrateCheckDomainConf, kSpace},
    {0, MigrateRemoveWirelessConf, kNetwork},
    {0, MigrateRemoveSataDeepSleep, kService},
    {0, MigrateRemoveSmbMaxProtocol, kService},
    {0, MigrateCheckRegisterNic, kService},
    {0, MigrateTruncateDpkgStatus, kNetwork},
    {0, nullptr, kEnd},
};

}
