// Helpers for the tests of the migration steps that move settings and stored passwords: what a key of a
// key=value or section file holds after a step, and the stored forms of a password.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zuvo::test {

// The value of key in a key=value file, or nullopt when it has none (or the file cannot be read).
std::optional<std::string> KeyValue(const std::string &file, const std::string &key);
// The value of key in the first section of that name, or nullopt.
std::optional<std::string> SectionValue(const std::string &file, const std::string &section, const std::string &key);

// A password as the older releases stored it: the older cipher's output in Base64.
std::string OlderStoredForm(const std::string &plain);
// The older form read back; nullopt when the text is not Base64.
std::optional<std::string> FromOlderStoredForm(const std::string &stored);
// The current encryption of plain, and the plain text of a value in that form (nullopt when it is not one).
std::string CurrentStoredForm(const std::string &plain);
std::optional<std::string> FromCurrentStoredForm(const std::string &stored);

// The appliance's zone folder "/usr/share/zoneinfo/Timezone/" (a tmpfs over the host's zoneinfo): the zones
// "Fiji" and "Berlin" as copies of the host's zone files, "Linked" a symbolic link to Fiji, and the list of
// short zone texts "tzlist" with Fiji and Berlin. Returns the folder.
std::string InstallZoneFolder();

// What an installed appliance carries for the steps that every migration of "before_service_start" meets, on
// top of what a test writes: the zone folder with the configured zone "Berlin" and its clock file, the
// external-disk warning percentages (usb 1, sdcard 2, esata 3; partitions 10, 20, 30), the shipped samba
// defaults "/usr/zuvo/etc.defaults/smb.conf", the SMS settings and the VPN client folder. The keys are added to
// "/etc/zuvoinfo.conf" as it stands (created when missing).
void LayOutInstalledSettings();

// An installed appliance on which every migration step finds the files it works on and succeeds: the model's
// shares and their smb.conf (LayOutShareModel), LayOutInstalledSettings, the host name, the count of LAN ports
// in the factory settings, the package status file, the samba password file and a VPN client profile. Keys are
// added to the settings files as they stand. With volumeBytes, the internal volumes are regular volumes of that
// size (LayOutShareModelOnVolumes), which an update medium can be written to after the layout.
void LayOutMigrationAppliance(uint64_t volumeBytes = 0);

// The log (texts without their source prefix) of the migration of one start-up event (a name that "-c" takes)
// against the installed build 3700 on that appliance: the lines of the steps that run, in their order, first
// the first table's, then the second's. A step of a build above 3700 shows as the dispatcher's line; a step of
// every run by the first line it logs, where it logs one.
std::vector<std::string> MigrationLogFromBuild3700(const std::string &event);

// A folder-based backup destination, the folder of that name in the share at sharePath, whose archive database
// lists rows (a NULL row where an entry is nullptr).
void WriteBackupDestination(const std::string &sharePath, const std::string &folder,
                            const std::vector<const char *> &rows);

// The lines of text in sorted order, each with a newline: where the text is a set of lines whose order carries
// no meaning (a crontab, whose lines a rerun may write in another order).
std::string SortedLines(const std::string &text);

} // namespace zuvo::test
