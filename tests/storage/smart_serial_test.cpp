/*
 * Checks reading a disk's serial number and firmware revision, from the public entry point down to
 * the string helper. Registered identify pages drive the ATA path, while a local callback answers
 * for the SCSI path. The lower-level readers take the command function as an argument, so a test
 * can choose the back end, including one that fails. Failures are told apart by their syslog text,
 * because the return value is -1 for each of them.
 */
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "storage/smart/smart_internal.h"
#include "tests/support/sandbox.h"
#include "tests/support/space_block_fixture.h"
#include "tests/support/storage_fixture.h"
#include "zuvostorage/smart.h"

using namespace zuvo::test;

namespace {

struct SerialCase {
    const char *name;
    std::array<uint8_t, 512> page;
    int result;
    const char *serial;
    const char *firmware;
    // Without this, gtest would print the bytes of the whole struct, page included, as the
    // parameter value.
    friend void PrintTo(const SerialCase &c, std::ostream *os) { *os << c.name; }
};

std::array<uint8_t, 512> BadChecksum()
{
    auto page = IdentifyPage("WD-1234", "01.00A01");
    // One flipped bit breaks the checksum. Byte 100 lies outside the serial and firmware fields,
    // so only the checksum can make this page fail.
    page[100] ^= 0x10;
    return page;
}
std::array<uint8_t, 512> UnsignedBadChecksum()
{
    // The last argument leaves out the checksum signature, so the same damage goes unnoticed and
    // both strings are still read.
    auto page = IdentifyPage("WD-1234", "01.00A01", false, false);
    page[100] ^= 0x10;
    return page;
}

// The plain tests below share this suite name. They do not clash with it because the instantiation
// runs as Pages/FirmAndSerial.
class FirmAndSerial : public ::testing::TestWithParam<SerialCase> {};

TEST_P(FirmAndSerial, ReadsTheIdentifyPageOfTheDisk)
{
    AddDisk("sda", 1 << 20);
    const SerialCase &c = GetParam();
    SetSmartIdentify("sda", c.page);
    // The buffers start as "x" so that the AllBlank row proves empty strings were really written.
    char firm[16] = "x", serial[32] = "x";
    EXPECT_EQ(SmartFirmAndSerialRead("/dev/sda", firm, sizeof(firm), serial, sizeof(serial)), c.result);
    if (c.result == 0) {
        EXPECT_STREQ(serial, c.serial);
        EXPECT_STREQ(firm, c.firmware);
    } else {
        EXPECT_TRUE(SyslogContains("SmartFirmAndSerialRead(") && SyslogContains("AtaSmartFirmAndSerialRead fail"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, FirmAndSerial,
    ::testing::Values(SerialCase{"Device", IdentifyPage("  WD-WCAV12345678", "01.00A01"), 0, "WD-WCAV12345678", "01.00A01"},
                      SerialCase{"PacketDevice", IdentifyPage("PKT0001", "2.1", true), 0, "PKT0001", "2.1"},
                      SerialCase{"AllBlank", IdentifyPage("", ""), 0, "", ""},
                      SerialCase{"SignedWithBadChecksum", BadChecksum(), -1, nullptr, nullptr},
                      SerialCase{"UnsignedChecksumNotLookedAt", UnsignedBadChecksum(), 0, "WD-1234", "01.00A01"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FirmAndSerial, RefusesShortBuffersAndDisksThatDoNotAnswer)
{
    AddDisk("sda", 1 << 20);
    char firm[8], serial[20];
    // The limits are the ATA field widths, 8 characters for firmware and 20 for the serial; one
    // byte less is refused before the disk matters.
    EXPECT_EQ(SmartFirmAndSerialRead("/dev/sda", firm, 7, serial, sizeof(serial)), -1);
    EXPECT_EQ(SmartFirmAndSerialRead("/dev/sda", firm, sizeof(firm), serial, 19), -1);
    EXPECT_TRUE(SyslogContains("SmartFirmAndSerialRead(") && SyslogContains(") bad parameter"));
    EXPECT_EQ(SmartFirmAndSerialRead("/dev/sda", firm, sizeof(firm), serial, sizeof(serial)), -1)
        << "a disk without identify data";
    EXPECT_EQ(SmartFirmAndSerialRead("/dev/sdz", firm, sizeof(firm), serial, sizeof(serial)), -1);
    EXPECT_TRUE(SyslogContains("open device /dev/sdz fail"));
    // A good page is registered first, so the failure that follows can only come from SMART
    // itself.
    SetSmartIdentify("sda", IdentifyPage("S1", "F1"));
    SetSmartFailing("sda");
    EXPECT_EQ(SmartFirmAndSerialRead("/dev/sda", firm, sizeof(firm), serial, sizeof(serial)), -1);
    EXPECT_TRUE(SyslogContains("enable smart /dev/sda fail"));
}

TEST(FirmAndSerial, TheSocDriverBackendFallsBackToIdentifyPacketDevice)
{
    AddDisk("sda", 1 << 20);
    SetDiskHostDriver("sda", "mvSata");
    SetSmartIdentify("sda", IdentifyPage("OPTICAL9", "1.0", true));
    int fd = open("/dev/sda", O_RDONLY);
    ASSERT_GE(fd, 0);
    // Field widths plus one byte for the terminator.
    char firm[9], serial[21];
    ASSERT_EQ(AtaSmartFirmAndSerialRead(SmartMarvellCommandInterface, "/dev/sda", fd, firm, sizeof(firm), serial,
                                        sizeof(serial)),
              0);
    EXPECT_STREQ(serial, "OPTICAL9");
    EXPECT_EQ(AtaSmartFirmAndSerialRead(SmartNullCommandInterface, "/dev/sda", fd, firm, sizeof(firm), serial,
                                        sizeof(serial)),
              -1);
    EXPECT_EQ(ZUVOSmartFirmSerialRead(SmartNullCommandInterface, "/dev/sda", fd, firm, sizeof(firm), serial,
                                      sizeof(serial)),
              -1);
    EXPECT_TRUE(SyslogContains("sas_command_interface get temp failed."));
    close(fd);
}

// A SCSI back end that answers the unit-serial-number page and the inquiry data.
int ScsiPages(int, int command, void *buf)
{
    auto *b = static_cast<unsigned char *>(buf);
    if (command == SMART_CMD_SCSI_SERIAL) {
        const char text[] = "Z1X2C3V4";
        b[3] = sizeof(text) - 1;
        std::memcpy(b + 4, text, sizeof(text) - 1);
        b[4 + sizeof(text) - 1] = 'J';  // past the page's length
        return 0;
    }
    if (command == SMART_CMD_SCSI_INQUIRY) {
        std::memcpy(b + 32, "A1B2C3", 6);
        return 0;
    }
    return -1;
}

TEST(FirmAndSerial, ScsiPathTakesThePageLengthAndFourFirmwareCharacters)
{
    char firm[8], serial[20];
    ASSERT_EQ(ZUVOSmartFirmSerialRead(ScsiPages, "/dev/sda", -1, firm, sizeof(firm), serial, sizeof(serial)), 0);
    EXPECT_STREQ(serial, "Z1X2C3V4");
    EXPECT_STREQ(firm, "A1B2");
    // Unlike SmartFirmAndSerialRead, this level accepts a short serial buffer and cuts the text: 5
    // bytes hold 4 characters and the terminator.
    ASSERT_EQ(ZUVOSmartFirmSerialRead(ScsiPages, "/dev/sda", -1, firm, sizeof(firm), serial, 5), 0);
    EXPECT_STREQ(serial, "Z1X2") << "at most cbSerial - 1 characters";
}

TEST(AtaString, SwapsWordsTrimsAndBoundsTheCopy)
{
    using zuvo::storage::detail::SmartAtaStringGet;
    char out[8];
    // Swapping each pair turns "BA", "C " and " D" into "AB", " C" and "D ". The trailing blank is
    // trimmed and the inner one stays.
    SmartAtaStringGet(out, sizeof(out), "BAC  D", 6);
    EXPECT_STREQ(out, "AB CD");
    // Four bytes of room leave three characters of "ABCDEF" plus the terminator.
    SmartAtaStringGet(out, 4, "BADCFE", 6);
    EXPECT_STREQ(out, "ABC");
    SmartAtaStringGet(out, sizeof(out), "      ", 6);
    EXPECT_STREQ(out, "");
    std::string longText(100, 'x');
    char big[128];
    // The target has 128 bytes and the source 100, so neither of them explains a result of 64.
    SmartAtaStringGet(big, sizeof(big), longText.data(), 100);
    EXPECT_EQ(std::string(big).size(), 64u) << "at most 64 bytes of the source";
}

}  // namespace
