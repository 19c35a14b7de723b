#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "platform/mtd.h"
#include "tests/support/emulator.h"
#include "tests/support/flash_fixture.h"
#include "tests/support/sandbox.h"

using namespace zuvo::test;
namespace platform = zuvo::platform;

namespace {

// The erase block, 4096 bytes. Partition 1 starts as four of them, 0x4000 bytes, and the expected
// sizes below are multiples of this.
constexpr uint32_t kErase = 0x1000;

// Gives each test a fresh flash with a kernel partition at index 1 and a one-block FIS directory
// at index 5.
class FlashStandin : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeFlash({{1, "zImage", 4 * kErase, kErase, "old kernel"}, {5, "FIS Directory", kErase, kErase, ""}});
    }
    // A failed open is reported, but the test runs on with the bad descriptor: gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    int Open(int index, int flags = O_RDWR)
    {
        int fd = open(MtdDevice(index).c_str(), flags | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        return fd;
    }
    // The length is fixed at the four blocks that SetUp gives partition 1. It does not follow a
    // resize, and on the one-block partition 5 it would reach past the end.
    int EraseAll(int fd)
    {
        erase_info_user area{0, 4 * kErase};
        return platform::MtdIoctl(fd, MEMERASE, &area);
    }
};

TEST_F(FlashStandin, GeometryComesFromProcMtdAndEraseFillsWithOnes)
{
    int fd = Open(1);
    mtd_info_user info{};
    ASSERT_EQ(platform::MtdIoctl(fd, MEMGETINFO, &info), 0);
    EXPECT_EQ(info.size, 4 * kErase);
    EXPECT_EQ(info.erasesize, kErase);
    EXPECT_EQ(info.type, MTD_NORFLASH);

    // Two requests that must be refused whole: a start of 0x10 lies inside a block, and a length
    // of 0x5000 runs past the 0x4000 bytes of the partition. The old content read afterwards shows
    // that neither erased a part before failing.
    erase_info_user unaligned{0x10, kErase};
    EXPECT_EQ(platform::MtdIoctl(fd, MEMERASE, &unaligned), -1);
    EXPECT_EQ(errno, EINVAL);
    erase_info_user beyond{0, 5 * kErase};
    EXPECT_EQ(platform::MtdIoctl(fd, MEMERASE, &beyond), -1);
    EXPECT_EQ(ReadFile("/dev/mtd1").substr(0, 10), "old kernel");

    ASSERT_EQ(EraseAll(fd), 0);
    EXPECT_EQ(ReadFile("/dev/mtd1"), Erased(4 * kErase));
    close(fd);
}

TEST_F(FlashStandin, WriteOnlyClearsBitsAndStopsAtThePartitionEnd)
{
    int fd = Open(1);
    ASSERT_EQ(EraseAll(fd), 0);
    ASSERT_EQ(platform::MtdWrite(fd, "\x0F\xF0", 2), 2);
    // Written again without an erase: the cells keep the bits already cleared.
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    ASSERT_EQ(platform::MtdWrite(fd, "\xF3\x3F", 2), 2);
    // Each byte is the AND of both writes: 0x0F & 0xF3 is 0x03 and 0xF0 & 0x3F is 0x30. The third
    // byte was never written and still holds the erased 0xFF.
    EXPECT_EQ(ReadFile("/dev/mtd1").substr(0, 3), std::string("\x03\x30\xFF", 3));

    // Three bytes are left from here, so a write of six is cut to three without an error. Only the
    // next one, starting at the very end, fails with ENOSPC, and the file must not have grown.
    ASSERT_EQ(lseek(fd, 4 * kErase - 3, SEEK_SET), static_cast<off_t>(4 * kErase - 3));
    EXPECT_EQ(platform::MtdWrite(fd, "abcdef", 6), 3);
    EXPECT_EQ(platform::MtdWrite(fd, "x", 1), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(ReadFile("/dev/mtd1").size(), 4 * kErase);
    close(fd);
}

TEST_F(FlashStandin, LockedPartitionRefusesEraseAndWrite)
{
    int fd = Open(1);
    erase_info_user all{0, 4 * kErase};
    ASSERT_EQ(platform::MtdIoctl(fd, MEMLOCK, &all), 0);
    EXPECT_TRUE(MtdLocked(1));
    EXPECT_EQ(EraseAll(fd), -1);
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(platform::MtdWrite(fd, "a", 1), -1);
    EXPECT_EQ(errno, EROFS);
    ASSERT_EQ(platform::MtdIoctl(fd, MEMUNLOCK, &all), 0);
    EXPECT_FALSE(MtdLocked(1));
    EXPECT_EQ(EraseAll(fd), 0);
    close(fd);
}

// One fault plan and the results it must give. The length of outcomes also sets how many attempts
// the test makes.
struct FaultCase {
    const char *name;
    MtdFault fault;
    const char *outcomes; // one letter per attempt: o succeeds, x fails
    friend void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }
};

class FlashFault : public FlashStandin, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FlashFault, FailsExactlyThePlannedOperations)
{
    const FaultCase &c = GetParam();
    SetMtdFaults({c.fault, {"/dev/mtd5", c.fault.op, 1}});
    int fd = Open(1);
    std::string seen;
    for (size_t i = 0; c.outcomes[i] != '\0'; ++i) {
        int ret = 0;
        char buf[4];
        if (c.fault.op == "erase") {
            ret = EraseAll(fd);
        } else if (c.fault.op == "verify") {
            ret = platform::MtdRead(fd, buf, sizeof buf) == 4 ? 0 : -1;
        } else if (c.fault.op == "resize") {
            ZUVO_MTD_PART_SIZE part{0, 4 * kErase};
            // The size asked for is the one the partition already has, so attempts can be repeated
            // without changing the geometry.
            ret = platform::MtdIoctl(fd, ZUVO_MTD_SET_PARTITION, &part);
        } else {
            // Serves both the "write" and the "stop" plans. Zeros only clear bits, so no erase is
            // needed first, and five attempts of 4 bytes stay far from the partition's end.
            ret = platform::MtdWrite(fd, "\x00\x00\x00\x00", 4) == 4 ? 0 : -1;
        }
        // errno is looked at only after a failure, since a call that succeeds need not set it.
        if (ret != 0) {
            EXPECT_EQ(errno, EIO);
        }
        seen += ret == 0 ? 'o' : 'x';
    }
    EXPECT_EQ(seen, c.outcomes);
    close(fd);
}

// A numbered fault hits one attempt and the next succeeds again: "write" with 3 gives ooxo. "stop"
// with 2 lets two writes through and fails all that follow, ooxxx.
INSTANTIATE_TEST_SUITE_P(Plans, FlashFault,
                         ::testing::Values(FaultCase{"SecondErase", {"/dev/mtd1", "erase", 2}, "oxoo"},
                                           FaultCase{"ThirdWrite", {"/dev/mtd1", "write", 3}, "ooxo"},
                                           FaultCase{"FirstVerifyRead", {"/dev/mtd1", "verify", 1}, "xoo"},
                                           FaultCase{"StopAfterTwoWrites", {"/dev/mtd1", "stop", 2}, "ooxxx"},
                                           FaultCase{"SecondResize", {"/dev/mtd1", "resize", 2}, "oxo"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FlashStandin, PartitionMoveResizesTheDeviceAndItsProcMtdLine)
{
    int fd = Open(1);
    // Growing from four blocks to six keeps the old bytes and adds 0x2000 bytes that read as
    // erased flash.
    ZUVO_MTD_PART_SIZE grow{0x20000, 6 * kErase};
    ASSERT_EQ(platform::MtdIoctl(fd, ZUVO_MTD_SET_PARTITION, &grow), 0);
    std::string content = ReadFile("/dev/mtd1");
    EXPECT_EQ(content.size(), 6 * kErase);
    EXPECT_EQ(content.substr(0, 10), "old kernel");
    EXPECT_EQ(content.substr(4 * kErase), Erased(2 * kErase));
    EXPECT_EQ(ProcMtdGeometry(1), std::make_pair(6 * kErase, kErase));
    EXPECT_EQ(MtdPartitionMove(1), std::make_pair(0x20000u, 6 * kErase));

    ZUVO_MTD_PART_SIZE shrink{0x20000, kErase};
    ASSERT_EQ(platform::MtdIoctl(fd, ZUVO_MTD_SET_PARTITION, &shrink), 0);
    EXPECT_EQ(ReadFile("/dev/mtd1").size(), kErase);
    // 4097 bytes is no whole number of erase blocks, so the resize is refused with EINVAL.
    ZUVO_MTD_PART_SIZE partial{0, kErase + 1};
    EXPECT_EQ(platform::MtdIoctl(fd, ZUVO_MTD_SET_PARTITION, &partial), -1);
    EXPECT_EQ(errno, EINVAL);
    close(fd);
}

TEST_F(FlashStandin, FisEntryRequestRewritesOnlyTheThreeFieldsOfTheNamedEntry)
{
    std::vector<FisEntry> fis = {{"RedBoot", 0, 1, 0x1000, 2, 0x800}, {"zImage", 0x1000, 3, 0x4000, 4, 0x3000}};
    std::string image = BuildFisImage(fis, kErase);
    WriteFile("/dev/mtd5", image);
    int fd = Open(5);
    ZUVO_MTD_FIS_INFO info{"zImage", 0x2000, 0x5000, 0x4321};
    ASSERT_EQ(platform::MtdIoctl(fd, ZUVO_MTD_SET_FIS_ENTRY, &info), 0);
    std::string after = ReadFile("/dev/mtd5");
    fis[1].flashBase = 0x2000;
    fis[1].size = 0x5000;
    fis[1].dataLength = 0x4321;
    EXPECT_EQ(ParseFisImage(after), fis);
    // The raw bytes are compared too, as parsing could hide a stray change. The zImage entry
    // starts at byte 256; its first 16 bytes, bytes 20 to 23 and all from byte 36 on must be as
    // before. The values in between are left to the parsed comparison.
    EXPECT_EQ(after.substr(0, 256 + 16), image.substr(0, 256 + 16));
    EXPECT_EQ(after.substr(256 + 36), image.substr(256 + 36));
    EXPECT_EQ(after.substr(256 + 20, 4), image.substr(256 + 20, 4));

    ZUVO_MTD_FIS_INFO unknown{"vendor", 1, 2, 3};
    EXPECT_EQ(platform::MtdIoctl(fd, ZUVO_MTD_SET_FIS_ENTRY, &unknown), -1);
    EXPECT_EQ(errno, ENOENT);
    // A name that is not in the directory must leave the partition as the successful request left
    // it.
    EXPECT_EQ(ReadFile("/dev/mtd5"), after);
    close(fd);
}

TEST(FlashKernel, CharacterDeviceGetsTheKernelsRequests)
{
    if (UnderEmulator())
        GTEST_SKIP() << "qemu-user answers the MTD request itself, with ENOSYS, before any kernel sees it";
    // /dev/null is a character device without MTD requests: the call reaches the kernel, which refuses it,
    // and nothing of the stand-in answers.
    int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    mtd_info_user info{};
    EXPECT_EQ(platform::MtdIoctl(fd, MEMGETINFO, &info), -1);
    EXPECT_EQ(errno, ENOTTY);
    // The null device takes all three bytes, which shows that the write went to the device itself.
    EXPECT_EQ(platform::MtdWrite(fd, "abc", 3), 3);
    close(fd);
}

struct RequestCase {
    const char *name;
    unsigned long request;
    uint32_t applianceValue; // as the appliance's (PowerPC) kernel numbers it
    friend void PrintTo(const RequestCase &c, std::ostream *os) { *os << c.name; }
};

class MtdRequest : public ::testing::TestWithParam<RequestCase> {};

// The appliance's kernel encodes direction in three bits (write 4, read 2) above a 13-bit size; this host's
// macros must agree with it on number, type, size and direction.
TEST_P(MtdRequest, AgreesWithTheAppliancesNumberOnEveryField)
{
    const RequestCase &c = GetParam();
    EXPECT_EQ(_IOC_NR(c.request), c.applianceValue & 0xFF);
    EXPECT_EQ(_IOC_TYPE(c.request), (c.applianceValue >> 8) & 0xFF);
    EXPECT_EQ(_IOC_SIZE(c.request), (c.applianceValue >> 16) & 0x1FFF);
    // MEMERASE's 0x80084D02 shifted right by 29 is 4, write only. Its size field is 8, its type
    // 0x4D ('M') and its number 2. The mask 0x1FFF above keeps the direction bits out of the size.
    unsigned dir = c.applianceValue >> 29;
    EXPECT_EQ(_IOC_DIR(c.request), (dir & 4 ? _IOC_WRITE : 0) | (dir & 2 ? _IOC_READ : 0));
}

INSTANTIATE_TEST_SUITE_P(Requests, MtdRequest,
                         ::testing::Values(RequestCase{"MEMGETINFO", MEMGETINFO, 0x40204D01},
                                           RequestCase{"MEMERASE", MEMERASE, 0x80084D02},
                                           RequestCase{"MEMLOCK", MEMLOCK, 0x80084D05},
                                           RequestCase{"MEMUNLOCK", MEMUNLOCK, 0x80084D06},
                                           RequestCase{"SetPartition", ZUVO_MTD_SET_PARTITION, 0x80084D16},
                                           RequestCase{"SetFisEntry", ZUVO_MTD_SET_FIS_ENTRY, 0x801C4D17},
                                           RequestCase{"FixedReadTable", ZUVO_MTD_FIXED_READ_TABLE, 0x40044D1A},
                                           RequestCase{"FixedFormat", ZUVO_MTD_FIXED_FORMAT, 0x80044D18},
                                           RequestCase{"FixedPartition", ZUVO_MTD_FIXED_PARTITION, 0x80044D19}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MtdDriverBuffer, KernelWithoutTheCallAnswersEnosysAndThePlanCanRefuse)
{
    errno = 0;
    EXPECT_EQ(platform::MtdDriverBuffer(1), -1);
    EXPECT_EQ(errno, ENOSYS);
    SetMtdFaults({{"buffer", "reserve", EPERM}});
    EXPECT_EQ(platform::MtdDriverBuffer(1), -1);
    EXPECT_EQ(errno, EPERM);
    // The planned refusal holds for an argument of 1 only. With 0 the call still gets the ENOSYS
    // of a kernel that lacks it.
    EXPECT_EQ(platform::MtdDriverBuffer(0), -1);
    EXPECT_EQ(errno, ENOSYS);
}

} // namespace
