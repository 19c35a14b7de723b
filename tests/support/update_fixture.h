// Fake appliances and updates for the updater's tests: the installed system ("/etc.defaults/VERSION", its
// model in "/etc.defaults/zuvoinfo.conf", the system partition), an update directory with its "VERSION", and
// the system on the disks that a network installation mounts at "/tmpRoot".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zuvo::test {

inline constexpr char kModel[] = "ZV4100";
inline constexpr char kUpdateDir[] = "/volume1/upd@te";

// The lines of a key=value file such as "VERSION", in order, each value in double quotes.
class KeyFile {
public:
    KeyFile() = default;
    KeyFile(std::initializer_list<std::pair<std::string, std::string>> keys) : keys_(keys) {}
    KeyFile &Set(const std::string &key, const std::string &value);  // replaces the key's value or appends it
    KeyFile &Remove(const std::string &key);
    std::string Text() const;

private:
    std::vector<std::pair<std::string, std::string>> keys_;
};

// "VERSION" of an installed system: majorversion, minorversion, buildphase, buildnumber, smallfixnumber.
KeyFile InstalledVersion(int major = 4, int minor = 0, int build = 3700);
// "VERSION" of an update: unique, majorversion, minorversion, buildphase, buildnumber and the three extract
// sizes in KB (extractsize 20480, packageextractsize 1024, indexdbextractsize 512).
KeyFile UpdateVersion(int major = 4, int minor = 0, int build = 3800, const std::string &unique = kModel);

// The installed system. With raid the system partition is "/dev/md0" (a file of systemPartitionBytes);
// without, "/sbin/sfdisk" answers for partitions 1 and 3 of "/dev/hda".
struct Appliance {
    std::string unique = kModel;
    KeyFile version = InstalledVersion();
    bool raid = true;
    uint64_t systemPartitionBytes = 2048ull << 20;
    uint64_t hda1Sectors = 4980736;  // non-RAID: size of partition 1
    uint64_t hda3Start = 4980736 + 1056321;  // non-RAID: first sector of partition 3
    bool networkInstall = false;  // true: no "/initrd", as on a system started from the network installer
};
void InstallAppliance(const Appliance &appliance = {});

// Writes the update's "VERSION" into dir (created as needed); content goes in as it stands.
void WriteUpdateDir(const KeyFile &version, const std::string &dir = kUpdateDir);
void WriteUpdateVersionText(const std::string &content, const std::string &dir = kUpdateDir);

// The system on the disks: "/bin/mount <device> <dir>" mounts a small tmpfs named after the device at dir
// holding these files (nothing when unique is empty: no system installed), and "/bin/umount" unmounts it.
// Both record their calls. mountStatus other than 0 makes the mount fail with that status.
void InstallSystemDisk(const std::optional<std::pair<std::string, KeyFile>> &system, int mountStatus = 0);

// The syslog texts without their "file:line " prefix, so that a test names a line without the source line
// number; Logged tells whether one of them is exactly text.
std::vector<std::string> LoggedTexts();
// What "/tmp/update.progress" holds now; "" before the first write.
std::string ProgressText();
bool Logged(const std::string &text);

}  // namespace zuvo::test
