/*
 * Builds small disks in a sandbox and checks how a backup disk, its file system and its marker
 * text are recognised, and whether the table /tmp/satatab names a disk. Each BkpCase row drives
 * both sides of the parameterised test: BackupDisk lays out what the row describes, then the test
 * compares the answers with the row's rc and fsId. The layout has to be complete before the first
 * call. The plain tests after it cover missing, short and unreadable input.
 */
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvostorage/esata.h"
#include "zuvostorage/fs.h"

using namespace zuvo::test;

namespace {

enum class Content { Empty, Ext4, Ext3, Rs2Fs };

struct BkpCase {
    const char *name;
    bool signature;
    uint8_t type;
    uint32_t start;
    bool marker;
    Content content;
    const char *defaultfs;  // nullptr: no key
    int rc;
    int fsId;  // 99: not stored
    // GoogleTest finds this overload through the argument's type and prints the row's name instead
    // of its raw bytes.
    friend void PrintTo(const BkpCase &c, std::ostream *os) { *os << c.name; }
};

// An external disk "/dev/sdq" with its first partition "/dev/sdq1" as a file of its own.
void BackupDisk(const BkpCase &c)
{
    // 9 MiB is 18432 sectors, enough to hold the marker in sector 16064.
    AddDisk("sdq", 9 << 20);
    AddPartition("sdq", 1, 8 << 20);
    if (c.signature) {
        WriteMbr("/dev/sdq", {c.type, 0, 0, 0});
        // Byte 454 is the start field of the first partition entry (446 + 8), little-endian: 16065
        // is 0x3EC1 and goes in as C1 3E 00 00.
        WriteSector("/dev/sdq", 0,
                    {uint8_t(c.start), uint8_t(c.start >> 8), uint8_t(c.start >> 16), uint8_t(c.start >> 24)}, 454);
    }
    if (c.marker) {
        std::string m = "U6S5B4B3K2P1M0G";
        // The sector stays the same whatever start the row gives, so LinuxAt2048WithMarker is
        // refused although its marker is in place.
        WriteSector("/dev/sdq", 16064, std::vector<uint8_t>(m.begin(), m.end() + 1));
    }
    if (c.content == Content::Ext4 || c.content == Content::Ext3) {
        RunResult r = RunProgram({c.content == Content::Ext4 ? "/sbin/mkfs.ext4" : "/sbin/mkfs.ext3", "-q", "-F",
                                  "/dev/sdq1"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    } else if (c.content == Content::Rs2Fs) {
        std::string sig = "ZuVoRs2Fs";
        // 128 * 512 + 52 is byte 65588: the ReiserFS superblock lies at 64 KiB and keeps its magic
        // text 52 bytes in.
        WriteSector("/dev/sdq1", 128, std::vector<uint8_t>(sig.begin(), sig.end()), 52);
    }
    if (c.defaultfs != nullptr) {
        SetDefaultsKey("defaultfs", c.defaultfs);
    }
}

class BkpDisk : public ::testing::TestWithParam<BkpCase> {};

TEST_P(BkpDisk, RecognisesTheLayoutAndItsFileSystem)
{
    const BkpCase &c = GetParam();
    BackupDisk(c);
    uint8_t buf[512];
    int fsId = 99;
    EXPECT_EQ(ZUVOUSBBkpIsDevBkpDisk("sdq", buf, &fsId), c.rc);
    EXPECT_EQ(fsId, c.fsId);
    // Back to 99, so that the second call has to store the id itself.
    fsId = 99;
    EXPECT_EQ(ZUVOUSBBkpIsDevBkpDisk("/dev/sdq", buf, &fsId), c.rc) << "by path";
    EXPECT_EQ(fsId, c.fsId);
    // The marker check does not depend on the partition table: EmptyTable expects 0 here and -1
    // above.
    EXPECT_EQ(ZUVOUSBBkpMarkerCheck("sdq", buf), c.marker ? 0 : -1);
}

// The one start the table accepts for a backup partition, directly after the marker's sector.
constexpr uint32_t kStart = 16065;

// Entry types 0x07 and 0x0B settle the id alone. For 0x83 the partition's content decides, and
// defaultfs counts only when nothing is found there: LinuxExt3 stays ext3 under a default of ext4.
// A default that is not accepted, such as vfat, gives the id -1 while rc stays 0.
// NoMarkerStillStoresTheId shows that the id can be set even when the call returns -1.
INSTANTIATE_TEST_SUITE_P(
    Table, BkpDisk,
    ::testing::Values(
        BkpCase{"EmptyTable", false, 0, 0, true, Content::Empty, nullptr, -1, 99},
        BkpCase{"GptProtectiveEntry", true, 0xEE, 1, true, Content::Empty, nullptr, -1, 99},
        BkpCase{"LinuxAt2048WithMarker", true, 0x83, 2048, true, Content::Ext4, nullptr, -1, 99},
        BkpCase{"NtfsEntryWinsOverExt4", true, 0x07, kStart, true, Content::Ext4, nullptr, 0, ZUVO_FS_NTFS},
        BkpCase{"Fat32Entry", true, 0x0B, kStart, true, Content::Empty, nullptr, 0, ZUVO_FS_VFAT},
        BkpCase{"LinuxExt4", true, 0x83, kStart, true, Content::Ext4, nullptr, 0, ZUVO_FS_EXT4},
        BkpCase{"LinuxExt3", true, 0x83, kStart, true, Content::Ext3, "ext4", 0, ZUVO_FS_EXT3},
        BkpCase{"LinuxSignature", true, 0x83, kStart, true, Content::Rs2Fs, "ext4", 0, ZUVO_FS_REISERFS},
        BkpCase{"LinuxNothingNoDefault", true, 0x83, kStart, true, Content::Empty, nullptr, 0, ZUVO_FS_REISERFS},
        BkpCase{"LinuxNothingDefaultExt4", true, 0x83, kStart, true, Content::Empty, "ext4", 0, ZUVO_FS_EXT4},
        BkpCase{"LinuxNothingEmptyDefault", true, 0x83, kStart, true, Content::Empty, "", 0, ZUVO_FS_REISERFS},
        BkpCase{"LinuxNothingDefaultVfat", true, 0x83, kStart, true, Content::Empty, "vfat", 0, -1},
        BkpCase{"LinuxNothingDefaultTooLong", true, 0x83, kStart, true, Content::Empty, "ext4ext4ext4ext4x", 0, -1},
        BkpCase{"NoMarkerStillStoresTheId", true, 0x83, kStart, false, Content::Ext4, nullptr, -1, ZUVO_FS_EXT4}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BkpDiskFaults, UnreadableDisksAreNoBackupDisks)
{
    uint8_t buf[512];
    int fsId = 99;
    EXPECT_EQ(ZUVOUSBBkpIsDevBkpDisk("sdr", buf, &fsId), -1);
    EXPECT_TRUE(SyslogContains("ZUVOReadOneSectorFromDev failed. szDevPath=[sdr], errno=[0x0900]"));
    EXPECT_EQ(ZUVOUSBBkpIsDevBkpDisk(nullptr, buf, &fsId), -1);
    EXPECT_EQ(ZUVOUSBBkpIsDevBkpDisk("sdr", nullptr, &fsId), -1);
    EXPECT_EQ(ZUVOUSBBkpIsDevBkpDisk("sdr", buf, nullptr), -1);
    EXPECT_EQ(ZUVOUSBBkpMarkerCheck(nullptr, buf), -1);
    // A disk too short to hold the marker sector.
    AddDisk("sds", 1 << 20);
    WriteMbr("/dev/sds", {0x83, 0, 0, 0});
    // C1 3E is 16065 again, so the entry itself is acceptable; 1 MiB has just 2048 sectors and
    // sector 16064 is out of reach.
    WriteSector("/dev/sds", 0, {0xC1, 0x3E, 0, 0}, 454);
    EXPECT_EQ(ZUVOUSBBkpIsDevBkpDisk("sds", buf, &fsId), -1);
    EXPECT_EQ(ZUVOUSBBkpMarkerCheck("sds", buf), -1);
    // The marker followed by more text is another text.
    AddDisk("sdt", 9 << 20);
    // The first 15 characters are the whole marker, so a comparison of that prefix alone would
    // accept this text.
    std::string longer = "U6S5B4B3K2P1M0GX";
    WriteSector("/dev/sdt", 16064, std::vector<uint8_t>(longer.begin(), longer.end()));
    EXPECT_EQ(ZUVOUSBBkpMarkerCheck("sdt", buf), -1);
}

// The contents that answer 1 have a line starting with "sd" after optional blanks; it needs
// neither a value nor a final newline. A missing table answers 0 like an empty one.
TEST(SataDevEnum, AnswersWhetherTheTableNamesADisk)
{
    struct Case {
        const char *content;  // nullptr: no file
        int rc;
    } cases[] = {{nullptr, 0},           {"", 0},           {"\n\n  \t\n", 0},          {"a=1\nb\n=x\n", 0},
                 {"sde=GUID-1\n", 1},    {"\n=x\n sdf\n", 1}, {"e\n\tsdg = y", 1},     {"x=\"\"\nsd\n", 1}};
    for (const Case &c : cases) {
        // Removes the previous case's table, without which the case with no file would read a
        // leftover.
        unlink("/tmp/satatab");
        if (c.content != nullptr) {
            WriteFile("/tmp/satatab", c.content);
        }
        EXPECT_EQ(ZUVOSATADevEnum(), c.rc) << (c.content ? c.content : "(none)");
    }
    // Root's own file that opens but cannot be read (this process's memory, whose first page is unmapped).
    WriteFile("/tmp/satatab", "");
    // The bind mount needs an existing file as its target. The open then succeeds and the first
    // read fails, which gives the read error and not the open error.
    ASSERT_EQ(mount("/proc/self/mem", "/tmp/satatab", nullptr, MS_BIND, nullptr), 0);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOSATADevEnum(), 0);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_READ);
    // The mount has to go first, because a file that is a mount point cannot be unlinked.
    umount("/tmp/satatab");
    unlink("/tmp/satatab");
    MakeDirs("/tmp/satatab"); // not a table of root's: as if there were none
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOSATADevEnum(), 0);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
}

}  // namespace
