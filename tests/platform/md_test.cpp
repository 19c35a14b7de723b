#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/raid/md_u.h>
#include <string>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/md.h"
#include "tests/support/sandbox.h"

namespace {

namespace platform = zuvo::platform;

struct MdRequestCase {
    const char *name;
    unsigned long request;
    unsigned applianceValue;
    friend void PrintTo(const MdRequestCase &c, std::ostream *os) { *os << c.name; }
};

class MdRequestNumber : public ::testing::TestWithParam<MdRequestCase> {};

// The appliance's kernel puts the direction in three bits (read 2) above a 13-bit size.
TEST_P(MdRequestNumber, AgreesWithTheAppliancesNumberOnEveryField)
{
    const MdRequestCase &c = GetParam();
    EXPECT_EQ(_IOC_NR(c.request), c.applianceValue & 0xFF);
    EXPECT_EQ(_IOC_TYPE(c.request), (c.applianceValue >> 8) & 0xFF);
    EXPECT_EQ(_IOC_SIZE(c.request), (c.applianceValue >> 16) & 0x1FFF);
    // GetArrayInfo's 0x40480911 shifted right by 29 is 2, the read bit. Its lower fields are size
    // 0x48, type 0x09 and number 0x11.
    EXPECT_EQ(_IOC_DIR(c.request), (c.applianceValue >> 29 & 2) ? _IOC_READ : 0u);
}

INSTANTIATE_TEST_SUITE_P(Requests, MdRequestNumber,
                         ::testing::Values(MdRequestCase{"GetArrayInfo", GET_ARRAY_INFO, 0x40480911},
                                           MdRequestCase{"ArrayStatus", platform::kMdArrayStatus, 0x40040961},
                                           MdRequestCase{"SyncStatus", platform::kMdSyncStatus, 0x40180960}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MdDeviceNumber, StandinArraysHaveMdsNumbers)
{
    using zuvo::test::WriteFile;
    WriteFile("/dev/md3", "");
    WriteFile("/dev/sda3", "");
    int fd = open("/dev/md3", O_RDONLY);
    ASSERT_GE(fd, 0);
    dev_t dev = 0;
    ASSERT_EQ(platform::DeviceNumber(fd, &dev), 0);
    // 9 is Linux's major number for md devices, and the minor is the number in the name: md3 gives
    // 3.
    EXPECT_EQ(major(dev), 9u);
    EXPECT_EQ(minor(dev), 3u);
    close(fd);
    fd = open("/dev/sda3", O_RDONLY);
    EXPECT_EQ(platform::DeviceNumber(fd, &dev), -1) << "a stand-in file that is no array";
    close(fd);
    fd = open("/dev/null", O_RDONLY);
    ASSERT_EQ(platform::DeviceNumber(fd, &dev), 0);
    EXPECT_EQ(dev, makedev(1, 3));
    // 18 ints are 72 bytes, the 0x48 that GET_ARRAY_INFO carries in its size field.
    int info[18];
    EXPECT_EQ(platform::MdRequest(fd, GET_ARRAY_INFO, info), -1) << "the kernel's answer for a non-array";
    close(fd);
}

}  // namespace
