/*
 * Tests the functions that work on MTD devices: decoding and encoding the FIS directory, and
 * querying, erasing, locking, moving and rewriting partitions. The directory tests write an image
 * built from kDirectory to /dev/mtd5 and compare what comes back field by field or byte by byte.
 * The device tests work on a small flash with a ramdisk partition and a directory partition, and
 * some inject faults to reach the error paths. Failures are expected to return -1, and many checks
 * also look for the logged function, device or errno.
 */
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/flash_fixture.h"
#include "tests/support/sandbox.h"
#include "updater/updater_lib/mtd/mtd.h"

using namespace zuvo::test;

namespace {

// Erase block of 4096 bytes; one block has room for 16 directory descriptors of 256 bytes.
constexpr uint32_t kErase = 0x1000;

// Values whose bytes differ, so a decode in the host's order or at a wrong offset shows.
const std::vector<FisEntry> kDirectory = {
    {"RedBoot", 0x01020304, 0x05060708, 0x00040000, 0x090A0B0C, 0x0001F00D},
    {"zImage", 0x00040000, 0x11121314, 0x00180000, 0x15161718, 0x00123456},
    {"FIS Directory", 0x00FE0000, 0x21222324, 0x00001000, 0x25262728, 0x00000300},
};

// Compares the six decoded fields one at a time, so a failure names the field that was read from a
// wrong offset.
void CheckDecoded(const ZUVO_MTD_FIS_ENTRY &got, const FisEntry &want)
{
    EXPECT_STREQ(got.name, want.name.c_str());
    EXPECT_EQ(got.flash_base, want.flashBase);
    EXPECT_EQ(got.mem_base, want.memBase);
    EXPECT_EQ(got.size, want.size);
    EXPECT_EQ(got.entry_point, want.entryPoint);
    EXPECT_EQ(got.data_length, want.dataLength);
}

TEST(FisDirectory, CountsThenDecodesEveryFieldFromBigEndian)
{
    WriteFile("/dev/mtd5", BuildFisImage(kDirectory, kErase));
    // Starts at -1 so that a call which never stores the byte count is noticed.
    int bytes = -1;
    // The first call, with no buffer and length 0, only counts: 3 descriptors of 256 bytes give
    // 768. That number is then the buffer length of the second call, which decodes.
    ASSERT_EQ(ZUVOMTDGetPartitionInfo("/dev/mtd5", nullptr, 0, &bytes), 3);
    ASSERT_EQ(bytes, 3 * 256);
    std::vector<ZUVO_MTD_FIS_ENTRY> entries(3);
    ASSERT_EQ(ZUVOMTDGetPartitionInfo("/dev/mtd5", entries.data(), bytes, &bytes), 3);
    for (size_t i = 0; i < 3; ++i) {
        CheckDecoded(entries[i], kDirectory[i]);
    }
    // The encoder gives back the very bytes of flash, the rest of each descriptor included.
    std::string image = ReadFile("/dev/mtd5");
    for (size_t i = 0; i < 3; ++i) {
        unsigned char raw[256];
        ZUVOMTDFISEntryEncode(&entries[i], raw);
        // The whole descriptor is compared, so bytes that CheckDecoded does not look at must
        // survive decoding and encoding too.
        EXPECT_EQ(std::string(reinterpret_cast<char *>(raw), 256), image.substr(i * 256, 256)) << i;
    }
}

// One directory image, the way it is read, and the outcome expected from that.
struct DirectoryCase {
    const char *name;
    std::string image;
    int room; // entries the buffer holds; -1: count only
    int result;
    int bytes;       // what bytes-out holds afterwards (-1: untouched)
    const char *log; // a line that must be logged, or ""
    // Lets GoogleTest name the case in its messages instead of dumping the bytes of the struct.
    friend void PrintTo(const DirectoryCase &c, std::ostream *os) { *os << c.name; }
};

class FisDirectoryRead : public ::testing::TestWithParam<DirectoryCase> {};

// Runs one case, either as a count without a buffer or as a read into a buffer of c.room entries.
TEST_P(FisDirectoryRead, ReportsCountOrFailure)
{
    const DirectoryCase &c = GetParam();
    WriteFile("/dev/mtd5", c.image);
    int bytes = -1;
    // A count-only case has room -1, which would be a huge size for the vector, so at least one
    // entry is allocated.
    std::vector<ZUVO_MTD_FIS_ENTRY> entries(std::max(c.room, 1));
    std::memset(entries.data(), 0, entries.size() * sizeof entries[0]);
    int ret = c.room < 0 ? ZUVOMTDGetPartitionInfo("/dev/mtd5", nullptr, 0, &bytes)
                         : ZUVOMTDGetPartitionInfo("/dev/mtd5", entries.data(), c.room * 256, &bytes);
    EXPECT_EQ(ret, c.result);
    EXPECT_EQ(bytes, c.bytes);
    if (*c.log != '\0') {
        EXPECT_TRUE(SyslogContains(c.log));
    }
    // What fitted was copied before the failure.
    for (int i = 0; i < c.room && i < static_cast<int>(kDirectory.size()); ++i) {
        CheckDecoded(entries[i], kDirectory[i]);
    }
}

// An erased descriptor closes the directory. An erased first one means zero entries and no error,
// while 768 bytes filled by three entries end without a closing one and fail, as does a tail of 3
// bytes, too short for a descriptor. The last case offers 512 bytes for three entries that need
// 768.
INSTANTIATE_TEST_SUITE_P(Images, FisDirectoryRead,
                         ::testing::Values(DirectoryCase{"FirstEntryErased", Erased(kErase), -1, 0, 0, ""},
                                           DirectoryCase{"NoClosingEntry", BuildFisImage(kDirectory, 3 * 256, true), -1,
                                                         -1, -1, "ZUVOMTDGetPartitionInfo("},
                                           DirectoryCase{"NoClosingEntryPartialTail",
                                                         BuildFisImage(kDirectory, 3 * 256, true) + "abc", -1, -1, -1,
                                                         "): failed to read from /dev/mtd5(errno = "},
                                           DirectoryCase{"BufferTooSmall", BuildFisImage(kDirectory, kErase), 2, -1, -1,
                                                         "): not enough memory"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FisDirectory, RefusesInconsistentArguments)
{
    WriteFile("/dev/mtd5", BuildFisImage(kDirectory, kErase));
    ZUVO_MTD_FIS_ENTRY entry{};
    int bytes = 0;
    // The path and the byte count are required, and the buffer and its length must be given
    // together or both left out. The next calls break one of these rules each.
    EXPECT_EQ(ZUVOMTDGetPartitionInfo(nullptr, nullptr, 0, &bytes), -1);
    EXPECT_EQ(ZUVOMTDGetPartitionInfo("/dev/mtd5", nullptr, 0, nullptr), -1);
    EXPECT_EQ(ZUVOMTDGetPartitionInfo("/dev/mtd5", &entry, 0, &bytes), -1);
    EXPECT_EQ(ZUVOMTDGetPartitionInfo("/dev/mtd5", nullptr, 256, &bytes), -1);
    EXPECT_TRUE(SyslogContains("ZUVOMTDGetPartitionInfo(") && SyslogContains("): parameter error"));
    // No such device was created, so opening it gives errno 2 (ENOENT).
    EXPECT_EQ(ZUVOMTDGetPartitionInfo("/dev/mtd9", nullptr, 0, &bytes), -1);
    EXPECT_TRUE(SyslogContains("): fail to open mtd device, errno = 2"));
}

// A flash with a ramdisk partition of three erase blocks at mtd2 and a one-block FIS directory at
// mtd5.
class FlashDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeFlash({{2, "rd.gz", 3 * kErase, kErase, "ramdisk"}, {5, "FIS Directory", kErase, kErase, ""}});
        WriteFile("/dev/mtd5", BuildFisImage(kDirectory, kErase));
    }
};

TEST_F(FlashDevice, InfoEraseAndLockCoverTheWholeDevice)
{
    mtd_info_user info{};
    // The caller states the size of its struct; 31 bytes is one short of mtd_info_user and is
    // refused.
    EXPECT_EQ(ZUVOMTDGetDeviceInfo("/dev/mtd2", &info, 31), -1);
    ASSERT_EQ(ZUVOMTDGetDeviceInfo("/dev/mtd2", &info, sizeof info), 0);
    EXPECT_EQ(info.size, 3 * kErase);
    EXPECT_EQ(info.erasesize, kErase);

    ASSERT_EQ(ZUVOMTDErasePartition("/dev/mtd2"), 0);
    // All three blocks must read as erased, not only the first, which held the content.
    EXPECT_EQ(ReadFile("/dev/mtd2"), Erased(3 * kErase));

    ASSERT_EQ(ZUVOMTDILock("/dev/mtd2", 1), 0);
    EXPECT_TRUE(MtdLocked(2));
    // A locked device refuses the erase with errno 30 (EROFS).
    EXPECT_EQ(ZUVOMTDErasePartition("/dev/mtd2"), -1);
    EXPECT_TRUE(SyslogContains("Could not erase MTD device: /dev/mtd2, errno = 30"));
    // Only the flag 1 locks.
    ASSERT_EQ(ZUVOMTDILock("/dev/mtd2", 2), 0);
    EXPECT_FALSE(MtdLocked(2));
    // Locked once more, so that the unlock below has something to undo.
    ASSERT_EQ(ZUVOMTDILock("/dev/mtd2", 1), 0);
    ASSERT_EQ(ZUVOMTDUnlock("/dev/mtd2"), 0);
    EXPECT_FALSE(MtdLocked(2));
}

TEST_F(FlashDevice, FailuresAreLoggedWithTheFunctionAndErrno)
{
    // The injected faults show up as errno 5 (EIO), unlike the missing mtd7 below, which gives 2
    // (ENOENT).
    SetMtdFaults({{"/dev/mtd2", "unlock", 1}, {"/dev/mtd2", "info", 2}});
    EXPECT_EQ(ZUVOMTDUnlock("/dev/mtd2"), -1);
    EXPECT_TRUE(SyslogContains("Could not lock/unlock MTD device: /dev/mtd2, errno = 5"));
    EXPECT_EQ(ZUVOMTDErasePartition("/dev/mtd2"), -1);
    EXPECT_TRUE(SyslogContains("ZUVOMTDErasePartition(") &&
                SyslogContains("): Could not get MTD device info for /dev/mtd2, errno = 5"));
    EXPECT_EQ(ZUVOMTDErasePartition("/dev/mtd7"), -1);
    EXPECT_TRUE(SyslogContains("): fail to open mtd device /dev/mtd7, errno = 2"));
    EXPECT_EQ(ZUVOMTDILock(nullptr, 1), -1);
    EXPECT_TRUE(SyslogContains("ZUVOMTDILock(") && SyslogContains("): parameter error"));
    // None of the failed calls may have erased anything.
    EXPECT_EQ(ReadFile("/dev/mtd2").substr(0, 7), "ramdisk");
}

TEST_F(FlashDevice, PartitionMoveAndFisEntryRewrite)
{
    // Moves the partition to 0x50000 and lets it grow from three erase blocks to four; both the
    // recorded request and the geometry in /proc/mtd must agree.
    ASSERT_EQ(ZUVOMTDModifyPartitionSize("/dev/mtd2", 0x50000, 4 * kErase), 0);
    EXPECT_EQ(MtdPartitionMove(2), std::make_pair(0x50000u, 4 * kErase));
    EXPECT_EQ(ProcMtdGeometry(2), std::make_pair(4 * kErase, kErase));
    // A size of 100 bytes is no whole number of 4096-byte blocks and gives errno 22 (EINVAL).
    EXPECT_EQ(ZUVOMTDModifyPartitionSize("/dev/mtd2", 0x50000, 100), -1);
    EXPECT_TRUE(SyslogContains("Failed to set the mtd info of /dev/mtd2 by ioctl, errno = 22"));

    // A name of 16 characters is cut to the 15 that the request carries.
    ZUVO_MTD_FIS_INFO info;
    // Copies 16 characters and no terminator, so the function cannot count on finding one. The cut
    // name matches no entry of the directory, hence errno 2 (ENOENT).
    std::memcpy(info.name, "zImageXXXXXXXXXX", 16);
    info.flash_base = 0x44000;
    info.size = 0x1C0000;
    info.data_length = 0x1A2B3C;
    EXPECT_EQ(ZUVOMTDModifyFISEntry("/dev/mtd5", &info), -1);
    EXPECT_TRUE(SyslogContains("ZUVOMTDModifyFISEntry: Failed to set the mtd info of /dev/mtd5 by ioctl, errno = 2"));
    std::snprintf(info.name, sizeof info.name, "%s", "zImage");
    ASSERT_EQ(ZUVOMTDModifyFISEntry("/dev/mtd5", &info), 0);
    // Only base, size and data length of zImage may change; its memory base and entry point and
    // the other two entries must stay as they were.
    std::vector<FisEntry> want = kDirectory;
    want[1].flashBase = 0x44000;
    want[1].size = 0x1C0000;
    want[1].dataLength = 0x1A2B3C;
    EXPECT_EQ(ParseFisImage(ReadFile("/dev/mtd5")), want);
    EXPECT_EQ(ZUVOMTDModifyFISEntry("/dev/mtd5", nullptr), -1);
}

} // namespace
