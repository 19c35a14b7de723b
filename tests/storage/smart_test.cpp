/*
 * Checks SMART page reading, raw attribute decoding and the command backends against disks made in
 * the sandbox. The read test plants value and threshold pages for sda and fetches them through
 * SmartDataRead. The backend tests pass an open descriptor straight to a command function, so
 * their results do not depend on page decoding.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "zuvostorage/smart.h"

using namespace zuvo::test;

namespace {

TEST(SmartRead, ValuesAndThresholdsWithTheirChecksum)
{
    AddDisk("sda", 1 << 20);
    auto values = SmartValuePage({{194, 40}});
    auto thresholds = SmartValuePage({{5, 36}});
    SetSmartPages("sda", values, &thresholds);
    unsigned char v[512], t[512];
    ASSERT_EQ(SmartDataRead("/dev/sda", v, t), 0);
    EXPECT_EQ(SmartTemperatureFrom194(v), 40);
    EXPECT_EQ(SmartTemperatureFrom190(v), -1);

    // Flipping one bit after SmartValuePage built the page makes its checksum wrong. The read then
    // fails only while a threshold buffer is passed; with nullptr the same disk reads fine.
    thresholds[100] ^= 1;
    SetSmartPages("sda", values, &thresholds);
    EXPECT_EQ(SmartDataRead("/dev/sda", v, t), -1) << "a threshold page with a bad checksum";
    EXPECT_EQ(SmartDataRead("/dev/sda", v, nullptr), 0);
    EXPECT_EQ(SmartDataRead("/dev/sdb", v, nullptr), -1);
    EXPECT_EQ(SmartDataRead(nullptr, v, nullptr), -1);
}

TEST(SmartRawValue, TemperaturesTakeOnlyTheFirstRawByte)
{
    // The raw value starts at index 5, where 0x28 is 40. The nonzero 0x0F and 0x2D behind it would
    // change the result if further raw bytes were combined.
    unsigned char entry[12] = {194, 0, 0, 100, 100, 0x28, 0x00, 0x0F, 0x00, 0x2D, 0x00, 0};
    char text[21];
    EXPECT_EQ(SmartAttribRawValueParse(text, entry), 40);
    EXPECT_STREQ(text, "40");
    // For attribute 9 all six raw bytes count, lowest first, so 1 to 6 give 0x060504030201.
    unsigned char hours[12] = {9, 0, 0, 100, 100, 1, 2, 3, 4, 5, 6, 0};
    EXPECT_EQ(SmartAttribRawValueParse(text, hours), 0x060504030201LL);
    EXPECT_STREQ(text, std::to_string(0x060504030201LL).c_str());
    EXPECT_EQ(SmartAttribRawValueParse(nullptr, hours), -1);
}

TEST(SmartBackends, NullBackendRefusesAndTheAtaBackendProbes)
{
    AddDisk("sda", 1 << 20);
    int fd = open("/dev/sda", O_RDONLY);
    ASSERT_GE(fd, 0);
    unsigned char buf[512];
    EXPECT_EQ(SmartNullCommandInterface(fd, SMART_CMD_READ_VALUES, buf), -1);
    EXPECT_EQ(SmartAtaCommandInterface(fd, SMART_CMD_PROBE, nullptr), 0);
    EXPECT_EQ(SmartAtaCommandInterface(fd, SMART_CMD_IDLE, buf), -1) << "the idle command is the SoC driver's only";
    EXPECT_EQ(SmartAtaCommandInterface(fd, SMART_CMD_CHECK_POWER_MODE, buf), 0);
    EXPECT_EQ(buf[0], 0xFF);
    EXPECT_EQ(ScsiSmartEnable(fd, SmartNullCommandInterface), -1);
    close(fd);
}

TEST(SmartBackends, SatBackendTakesANullBufferForAReadAndReportsTheFailedRequest)
{
    AddDisk("sda", 1 << 20);
    int fd = open("/dev/sda", O_RDONLY);
    ASSERT_GE(fd, 0);
    unsigned char buf[512];
    // A nonzero byte is planted so that the 0 found later shows that the failed read cleared the
    // buffer.
    buf[0] = 0xAB;
    EXPECT_EQ(SmartSatCommandInterface(fd, SMART_CMD_READ_VALUES, nullptr), -1);
    EXPECT_EQ(SmartSatCommandInterface(fd, SMART_CMD_READ_VALUES, buf), -1) << "no disk answers SG_IO here";
    EXPECT_EQ(buf[0], 0) << "the page is cleared before the request";
    EXPECT_EQ(SmartSatCommandInterface(fd, SMART_CMD_PROBE, nullptr), 0);
    EXPECT_EQ(SmartSatCommandInterface(fd, SMART_CMD_IDLE, buf), -1);
    close(fd);
}

}  // namespace
