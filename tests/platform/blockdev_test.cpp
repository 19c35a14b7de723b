#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/hdreg.h>
#include <unistd.h>

#include "platform/bios.h"
#include "platform/blockdev.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"

using namespace zuvo::test;
namespace platform = zuvo::platform;

namespace {

TEST(BlockDevice, RegularFileAnswersItsSizeAndAGoneDiskFailsToOpen)
{
    AddDisk("sda", 123456);
    int fd = platform::OpenBlockDevice("/dev/sda", O_RDONLY);
    ASSERT_GE(fd, 0);
    uint64_t bytes = 0;
    EXPECT_EQ(platform::BlockDeviceSize(fd, &bytes), 0);
    EXPECT_EQ(bytes, 123456u);
    close(fd);
    UnplugDisk("/dev/sda");
    // The unplugged disk answers ENXIO, while sdb, which this test never added, answers ENOENT, so
    // a caller can tell the two apart.
    errno = 0;
    EXPECT_EQ(platform::OpenBlockDevice("/dev/sda", O_RDONLY), -1);
    EXPECT_EQ(errno, ENXIO);
    EXPECT_EQ(platform::OpenBlockDevice("/dev/sdb", O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(platform::BlockDeviceSize(-1, &bytes), -1);
}

TEST(BlockDevice, CharacterDeviceGoesToTheKernel)
{
    int fd = platform::OpenBlockDevice("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    uint64_t bytes = 0;
    EXPECT_EQ(platform::BlockDeviceSize(fd, &bytes), -1) << "no block device";
    EXPECT_EQ(platform::DriveCommand(fd, HDIO_DRIVE_CMD, nullptr), -1);
    close(fd);
}

TEST(DriveCommand, StandinAnswersSmartReadsFromItsPages)
{
    AddDisk("sdb", 1 << 20);
    auto page = SmartValuePage({{194, 30}});
    SetSmartPages("sdb", page);
    int fd = platform::OpenBlockDevice("/dev/sdb", O_RDONLY);
    ASSERT_GE(fd, 0);
    // The four request bytes stand first and the 512-byte page comes back behind them, hence the
    // buffer of 516 bytes and the comparison from args + 4.
    unsigned char args[4 + 512] = {0xB0, 0, 0xD0, 1};
    ASSERT_EQ(platform::DriveCommand(fd, HDIO_DRIVE_CMD, args), 0);
    EXPECT_EQ(0, memcmp(args + 4, page.data(), 512));
    unsigned char bad[4 + 512] = {0xEC, 0, 0, 1};
    EXPECT_EQ(platform::DriveCommand(fd, HDIO_DRIVE_CMD, bad), -1);
    SetSmartFailing("sdb");
    EXPECT_EQ(platform::DriveCommand(fd, HDIO_DRIVE_CMD, args), -1);
    close(fd);
}

TEST(BiosRequest, StandinAnswersReadsAndKeepsWrites)
{
    AddBiosDevice();
    int fd = open(platform::kBiosDevice, O_RDWR);
    ASSERT_GE(fd, 0);
    int value = 0;
    errno = 0;
    EXPECT_EQ(platform::BiosRequest(fd, platform::kBiosEboxSupport, &value), -1);
    EXPECT_EQ(errno, ENOTTY);
    SetBiosAnswer(platform::kBiosEboxSupport, 7);
    ASSERT_EQ(platform::BiosRequest(fd, platform::kBiosEboxSupport, &value), 0);
    EXPECT_EQ(value, 7);
    constexpr unsigned long kWrite = _IOW('K', 42, int);
    int power = 1;
    ASSERT_EQ(platform::BiosRequest(fd, kWrite, &power), 0);
    char name[64];
    // The file is named after the request in eight hex digits. With Linux's generic encoding
    // _IOW('K', 42, int) is 0x40044b2a, so the value is kept in 40044b2a.written.
    snprintf(name, sizeof(name), "/.standin/bios/%08lx.written", kWrite);
    EXPECT_EQ(ReadFile(name), "1\n");
    close(fd);
}

}  // namespace
