// Whole runs of the real updater program in a sandbox appliance: an installed system, an update directory
// with the program itself, the boot medium of either kind, and a record of everything a run leaves behind
// (exit status, every progress value in order, message file, update log, syslog lines, stand-in calls).
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/flash_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/update_fixture.h"

namespace zuvo::test {

inline constexpr char kVolumeDevice[] = "/dev/md2";
inline constexpr char kZuvobootBackup[] = "/volume1/zuvob@ckup";
inline constexpr char kSystemPatchDir[] = "/tmpRoot/.zuvo/patch";
inline constexpr uint32_t kE2eErase = 0x1000;

// data compressed by the host's xz (the archive "hda1.tgz" of an update is xz data whatever its name).
std::string XzData(const std::string &data);

// What an update directory carries.
struct UpdateContent {
    KeyFile version = UpdateVersion();
    std::string kernel = PatternBytes(5000, 'k');
    std::string ramdisk = PatternBytes(7000, 'r');
    std::string vendor = PatternBytes(300, 'v');
    std::string bootLoader = PatternBytes(2500, 'b'); // "RedBoot.msys"; empty: not carried
    std::string archive = PatternBytes(60000, 'a');   // the tar that "hda1.tgz" decompresses to; empty: no archive
    bool packages = true;
    bool indexdb = true;
    std::string script; // body of "uboot_do_upd.sh"; empty: none
};

// What one run of the program left.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::vector<std::string> progress; // every value written, in order ("A:0", "P:60", "R:-21", ...)
    std::string message;               // "/tmp/update.message", empty when absent
    std::vector<std::string> log;      // update-log texts after their time stamps
    std::vector<std::string> runLines; // the program's own syslog lines, "file:line " cut off
    std::vector<std::string> syslog;   // every syslog text of the run, "file:line " cut off
    bool logWellFormed = true;         // every update-log line is "YYYY/MM/DD HH:MM:SS<TAB>text"

    bool Logged(const std::string &text) const;
    bool RanLine(const std::string &text) const;
};

class E2eTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The installed system on a volume of volumeBytes ("/dev/md2"), with the stand-ins every run meets.
    void InstallSystem(const Appliance &appliance = {}, uint64_t volumeBytes = 256ull << 20);
    // USB-boot appliance: boot partition holding the installed kernel and ramdisk with their list, and a
    // "u-boot" flash partition at /dev/mtd0.
    void MakeZuvobootMedium();
    // Junior appliance: the six FIS partitions of junior mode (kJuniorBlocks erase blocks each).
    void MakeJuniorMedium();
    // Writes the update directory "/volume1/upd@te" with the program itself and its checksum list.
    void WriteUpdate(const UpdateContent &content = {});
    // Runs the program with args; program is the path it is started under.
    Outcome Run(const std::vector<std::string> &args,
                const std::string &program = std::string(kUpdateDir) + "/updater");

    // Contents of the boot partition's files and of every flash partition.
    std::vector<std::string> Devices() const;
    static std::string Boot(const std::string &name);
    static std::string Upd(const std::string &name);

    UpdateContent content_;
    std::string oldKernel_ = PatternBytes(4000, 'K');
    std::string oldRamdisk_ = PatternBytes(6000, 'R');
    std::string oldBootLoader_ = PatternBytes(2000, 'L');
    std::vector<std::string> juniorOld_;
    std::vector<FisEntry> fis_;
    bool junior_ = false;
};

inline const std::vector<uint32_t> kJuniorBlocks = {4, 6, 6, 2, 1, 1}; // RedBoot .. FIS Directory

} // namespace zuvo::test
