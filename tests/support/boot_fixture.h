// Fixtures of the USB-boot appliance: its boot partition (the directory "/dev/zuvoboot2" that the platform
// mount binds at "/tmp/bootmnt"), the kernel flags of a USB boot, the appliance's "cksum -o 3" and a writer of
// checksum lists for fixture directories.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zuvo::test {

inline constexpr const char kBootDevice[] = "/dev/zuvoboot2";
inline constexpr const char kBootMount[] = "/tmp/bootmnt";
inline constexpr const char kInstallFlag[] = "/.standin/proc/sys/kernel/zuvo_install_flag";

// Makes the appliance one that booted from its USB boot disk (or not), with its install flag file holding
// flagText (no flag file when withFlag is false).
void SetUsbBoot(bool usbBoot, bool withFlag = true, const std::string &flagText = "0");

// Puts the stand-in of the appliance's "cksum -o 3" at "/usr/bin/cksum" (its calls are recorded).
void InstallChecksumTool();

// The CRC and size texts that the appliance's "cksum -o 3" prints for a file.
std::pair<std::string, std::string> ChecksumOf(const std::string &path);

// One line of a checksum list for dir/name, sampling at offset (the position field is offset + size, or
// negative for a random sample): "<crc> <size> <name> <position field> <sum>\n". Devices, FIFOs, links and
// empty files get their fixed values.
std::string ChecksumLine(const std::string &dir, const std::string &name, long long offset = 0);

// The lines of names in dir, closed by the totals line when withTotals.
std::string ChecksumList(const std::string &dir, const std::vector<std::string> &names, bool withTotals);

// The totals line of a list of file lines.
std::string ChecksumTotals(const std::string &lines);

// True when a syslog line starts with prefix and ends with ending (log lines carry their source line number).
bool SyslogHasLine(const std::string &prefix, const std::string &ending);

// Writes the version files of the installed system and of the update directory dir ("VERSION"), with the
// given build numbers.
void WriteVersions(const std::string &dir, int installedBuild, int updateBuild);

} // namespace zuvo::test
