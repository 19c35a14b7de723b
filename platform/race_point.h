// Named moments just before a step on a path that another user may change in between: the open of a file
// whose states are carried over, the create of a side file in a folder every user may write. On the appliance
// nothing happens there. In the sandbox appliance a test hangs a callback on them, so that it can plant a link
// at exactly that moment and show that the step does not follow it.
#pragma once

namespace zuvo::platform {

// A builder's pid file, once its name appears, once it is removed and once it is judged stale; a daemon's pid,
// once its name is checked; the resolver file, once its source is chosen and before the host lock is taken.
inline constexpr const char kRaceDomainListPidFile[] = "domain_list_build.pid_file";
inline constexpr const char kRaceDomainListPidFileGone[] = "domain_list_build.pid_file_gone";
inline constexpr const char kRaceDomainListPidFileStale[] = "domain_list_build.pid_file_stale";
inline constexpr const char kRaceSignalDaemonCheck[] = "signal_daemon.checked";
inline constexpr const char kRaceDnsSourceChosen[] = "net_dns_update.chosen";

inline constexpr const char kRaceEaResourceStates[] = "ea_upgrade_resource.states"; // before the data file opens
inline constexpr const char kRaceEaStreamCreate[] = "ea_upgrade_ea_stream.create";  // before the stream is made
inline constexpr const char kRaceEaMkdirMade[] = "ea_mkdir_one.made";     // a new "@eaDir" folder, not yet opened
inline constexpr const char kRaceEaSideCopy[] = "ea_copy.side_file";      // before a side file lands at its name
inline constexpr const char kRaceEaSideMoved[] = "ea_copy.side_moved";    // a side file moved, its mode not set
inline constexpr const char kRaceDnsListMode[] = "net_dns_list_set.mode"; // list in place, mode not stored
inline constexpr const char kRaceEncKeyBackupRead[] = "share_encryption.backup"; // before the key file is read
inline constexpr const char kRaceEncLockStore[] = "share_encryption.lock_store"; // before a lock stores its status
inline constexpr const char kRaceRunFileOpen[] = "run_file.open"; // between the look at a root file and its open
inline constexpr const char kRaceFindexSocket[] = "index_findex_notify.socket"; // socket looked at, not connected
inline constexpr const char kRaceNsswitchRestore[] = "ldap_nss_set.restore";    // switch found missing, not restored

// A folder of a copy made, its content not yet written; a staged copy renamed into place, its metadata not yet
// carried.
inline constexpr const char kRaceCopyDirMade[] = "copy_directory.made";
inline constexpr const char kRaceStagedPlaced[] = "share_change.placed";

// A backup task's new task recorded in its settings, its old crontab line not yet removed.
inline constexpr const char kRaceBackupLineRemove[] = "convert_backup_task.remove_line";

// The power-off lines taken out of the crontab: before the list of their times is written, and before each of
// their new lines is written.
inline constexpr const char kRacePoweroffLinesOut[] = "update_poweroff_schedule.lines_out";

// An old log's records in place in its text log, the old ring not yet removed.
inline constexpr const char kRaceOldLogConverted[] = "update_convert_old_logs.converted";

// A line file read by a line edit, its rewrite not yet in place.
inline constexpr const char kRaceLineEditRead[] = "file_line_edit.read";

// The fixed servers installed by a refresh, their hand-over file not yet removed.
inline constexpr const char kRaceDnsStaticInstalled[] = "net_dns_update.static";

// A side file's new name of the ':' conversion, found free and not yet taken.
inline constexpr const char kRaceEaColonMove[] = "ea_upgrade_colon_name.move";

using RacePointHook = void (*)(const char *point, const char *path);

// Sets (or with nullptr clears) the callback of every race point. Sandbox only: elsewhere it is ignored.
void RacePointHookSet(RacePointHook hook);
// Runs the callback, if any, with the point's name and the path about to be used.
void RacePoint(const char *point, const char *path);

} // namespace zuvo::platform
