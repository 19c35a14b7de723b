/*
 * Checks how disk names are sorted into port kinds, how disks of one kind are listed, and that the
 * BIOS device opens for writing. Each test first shapes the sandbox with port bitmaps, SCSI hosts
 * or disk nodes, then calls the library, so the setup must come before the call under test. A name
 * is judged by its letter's bit in the maps, except that boot and isd names need no map and an
 * eSATA disk named by a SCSI host becomes an expansion unit disk. The listing tests also pin down
 * the text form, in which a space follows each name.
 */
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/port.h"

using namespace zuvo::test;

namespace {

// Four bays (sda to sdd), one eSATA port (sde), two USB ports (sdq, sdr).
void StandardModel()
{
    // The arguments are the USB, eSATA, internal and cache maps, and bit n stands for the letter n
    // places after a. For example, 0x30000 has bits 16 and 17 set, which are sdq and sdr.
    SetPortMaps(0x30000, 0x10, 0xf, 0x0);
}

// One row of the table. The name also becomes the test's suffix, so it has to be unique and made
// of letters and digits.
struct PortCase {
    const char *name;
    const char *disk;
    DISK_PORT_TYPE type;
    friend void PrintTo(const PortCase &c, std::ostream *os) { *os << c.name; }
};

class PortCheck : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortCheck, ClassifiesByTheModelsBitmaps)
{
    StandardModel();
    EXPECT_EQ(ZUVOExternalDiskPortCheck(GetParam().disk), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PortCheck,
    ::testing::Values(PortCase{"FirstBay", "sda", DISK_PORT_TYPE_INTERNAL},
                      PortCase{"FourthBay", "sdd", DISK_PORT_TYPE_INTERNAL},
                      PortCase{"PartitionPath", "/dev/sdc3", DISK_PORT_TYPE_INTERNAL},
                      PortCase{"EsataWithoutUnit", "sde", DISK_PORT_TYPE_ESATA},
                      PortCase{"UsbFirst", "sdq", DISK_PORT_TYPE_USB}, PortCase{"UsbSecond", "/dev/sdr1", DISK_PORT_TYPE_USB},
                      PortCase{"NoPort", "sdz", DISK_PORT_TYPE_NONE},
                      PortCase{"OnlyThirdLetterCounts", "sdaa", DISK_PORT_TYPE_INTERNAL},
                      PortCase{"BootDevice", "zuvoboot1", DISK_PORT_TYPE_ZUVOBOOT},
                      PortCase{"Isd", "isdb", DISK_PORT_TYPE_ISD}, PortCase{"NotSd", "hda", DISK_PORT_TYPE_ERROR},
                      PortCase{"SdWithoutLetter", "sd", DISK_PORT_TYPE_ERROR},
                      PortCase{"SdWithDigitOnly", "/dev/sd1", DISK_PORT_TYPE_ERROR},
                      PortCase{"SdWithCapital", "sdA", DISK_PORT_TYPE_ERROR},
                      PortCase{"DevAlone", "/dev", DISK_PORT_TYPE_ERROR}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PortCheckMaps, BitInTwoMapsTakesEsataThenInternalThenUsbThenCache)
{
    // sda is in all four maps, sdb is missing only from eSATA, sdc is in USB and cache, and sdd is
    // in cache alone. Each disk therefore shows which map wins among those that are left.
    SetPortMaps(0x7, 0x1, 0x3, 0xf);
    EXPECT_EQ(ZUVOExternalDiskPortCheck("sda"), DISK_PORT_TYPE_ESATA);
    EXPECT_EQ(ZUVOExternalDiskPortCheck("sdb"), DISK_PORT_TYPE_INTERNAL);
    EXPECT_EQ(ZUVOExternalDiskPortCheck("sdc"), DISK_PORT_TYPE_USB);
    EXPECT_EQ(ZUVOExternalDiskPortCheck("sdd"), DISK_PORT_TYPE_CACHE);
}

TEST(PortCheckMaps, WithoutUsbMapEveryCallFailsAndLogs)
{
    // Only the internal map is set. sda has its bit there, yet the call still fails because the
    // USB map cannot be read.
    SetDefaultsKey("internalportcfg", "0xf");
    EXPECT_EQ(ZUVOExternalDiskPortCheck("sda"), DISK_PORT_TYPE_ERROR);
    EXPECT_EQ(ZUVOExternalDiskPortCheck("sdb"), DISK_PORT_TYPE_ERROR);
    int logged = 0;
    for (const std::string &text : SyslogTexts()) {
        logged += text.find(" Get usbportcfg key from /etc.defaults/zuvoinfo.conf Error") != std::string::npos;
    }
    // Two failing calls give two log lines, so a failed read is neither remembered nor reported
    // just once.
    EXPECT_EQ(logged, 2);
    // The boot device is told by its name alone.
    EXPECT_EQ(ZUVOExternalDiskPortCheck("zuvoboot"), DISK_PORT_TYPE_ZUVOBOOT);
}

TEST(PortCheckEunit, EsataDiskBehindAPortMultiplierIsAnEunitDiskByWholeName)
{
    StandardModel();
    // sdea begins with sde, so a plain prefix or substring search would wrongly find sde on this
    // host.
    AddScsiHost(3, {{"zuvo_device_list", "/dev/sdea,/dev/sdf"}});
    EXPECT_EQ(ZUVOExternalDiskPortCheck("sde"), DISK_PORT_TYPE_ESATA) << "sdea is another disk";
    AddScsiHost(4, {{"zuvo_device_list", "/dev/sde"}});
    // The partition digit is dropped before the search: sde2 is looked up as sde.
    EXPECT_EQ(ZUVOExternalDiskPortCheck("/dev/sde2"), DISK_PORT_TYPE_EUNIT);
}

TEST(PortEnumEunit, ListsDisksOfAllHostsInHostOrder)
{
    // The hosts are added out of order, and host5 has no device list, so it must add nothing to
    // the result.
    AddScsiHost(10, {{"zuvo_device_list", "/dev/sdk,/dev/sdl"}});
    AddScsiHost(2, {{"zuvo_device_list", "/dev/sdc"}, {"deviceid", "3726"}});
    AddScsiHost(5, {{"deviceid", "3726"}});
    char buf[64];
    ASSERT_EQ(ZUVOExternalDiskPortEnumEunit(0, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "sdk sdl sdc ") << "hosts in byte order of their names: host10 before host2";
}

TEST(PortEnumEunit, NoUnitGivesMinusOneAndAnEmptyBuffer)
{
    MakeDirs("/sys/class/scsi_host/host0");
    char buf[16];
    // The buffer is filled with junk so that an empty string can only come from the function
    // itself.
    memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(ZUVOExternalDiskPortEnumEunit(0, buf, sizeof(buf)), -1);
    EXPECT_STREQ(buf, "");
}

TEST(PortEnumEunit, BufferTooSmallIsRefused)
{
    // Three names of three letters with a space each take 12 bytes plus the NUL, which is more
    // than the 8 on offer.
    AddScsiHost(1, {{"zuvo_device_list", "/dev/sdq,/dev/sdr,/dev/sds"}});
    char buf[8];
    // Cleared first, so the code read below must come from this call.
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOExternalDiskPortEnumEunit(0, buf, sizeof(buf)), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xBE00);
    EXPECT_EQ(ZUVOExternalDiskPortEnumEunit(0, nullptr, 8), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(PortEnumEunit, OpenCheckLeavesOutDisksThatDoNotOpen)
{
    AddScsiHost(1, {{"zuvo_device_list", "/dev/sdq,/dev/sdr"}});
    // Only sdr gets a disk, so sdq is on the host's list but cannot be opened. The first argument,
    // 1, turns that check on.
    AddDisk("sdr", 1 << 20);
    char buf[64];
    ASSERT_EQ(ZUVOExternalDiskPortEnumEunit(1, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "sdr ");
}

TEST(PortEnum, ListsTheDisksOfOneKindSorted)
{
    StandardModel();
    for (const char *d : {"sdq", "sdc", "sda", "sde", "sdr"}) {
        AddDisk(d, 1 << 20);
    }
    // The caller allocates the list and frees it; the enumeration only fills it.
    ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
    ASSERT_EQ(ZUVOExternalDiskPortEnum(DISK_PORT_TYPE_INTERNAL, &list), 0);
    ASSERT_EQ(list->nItem, 2);
    EXPECT_STREQ(ZUVLCSzListGet(list, 0), "sda");
    EXPECT_STREQ(ZUVLCSzListGet(list, 1), "sdc");
    ZUVLCSzListFree(list);

    char text[64];
    ASSERT_EQ(ZUVOExternalDiskPortEnumSimple(DISK_PORT_TYPE_USB, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "sdq sdr ");
    // A kind with no disks is a success with empty text, unlike the expansion unit listing, which
    // returns -1 when it finds none.
    ASSERT_EQ(ZUVOExternalDiskPortEnumSimple(DISK_PORT_TYPE_CACHE, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "");
}

TEST(PortEnum, BootDeviceIsListedWithoutPartitions)
{
    StandardModel();
    AddDisk("zuvoboot", 1 << 20);
    // The name zuvoboot1 also classifies as the boot device, so the listing has to leave
    // partitions out by itself.
    AddPartition("zuvoboot", 1, 1 << 19);
    char text[64];
    ASSERT_EQ(ZUVOExternalDiskPortEnumSimple(DISK_PORT_TYPE_ZUVOBOOT, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "zuvoboot ");
}

TEST(PortEnum, BadArgumentsAndTooSmallTextAreRefused)
{
    StandardModel();
    AddDisk("sda", 1 << 20);
    AddDisk("sdb", 1 << 20);
    // A null list and a null address of a list are separate mistakes, and both are refused.
    ZUVLSZLIST *none = nullptr;
    EXPECT_EQ(ZUVOExternalDiskPortEnum(DISK_PORT_TYPE_INTERNAL, &none), -1);
    EXPECT_EQ(ZUVOExternalDiskPortEnum(DISK_PORT_TYPE_INTERNAL, nullptr), -1);
    ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
    EXPECT_EQ(ZUVOExternalDiskPortEnum(static_cast<DISK_PORT_TYPE>(9), &list), -1);
    ZUVLCSzListFree(list);
    // The full text "sda sdb " needs 9 bytes with its NUL. Six would hold the first disk only.
    char text[6];
    EXPECT_EQ(ZUVOExternalDiskPortEnumSimple(DISK_PORT_TYPE_INTERNAL, text, sizeof(text)), -1)
        << "a list cut short would hide a disk";
    EXPECT_STREQ(text, "");
    EXPECT_EQ(ZUVOExternalDiskPortEnumSimple(DISK_PORT_TYPE_INTERNAL, nullptr, 6), -1);
}

TEST(BiosDev, OpensTheDeviceReadWrite)
{
    // Reset so that ENOENT can only come from the failed open.
    errno = 0;
    EXPECT_EQ(ZUVOBiosDevOpen(), -1);
    EXPECT_EQ(errno, ENOENT);
    AddBiosDevice();
    int fd = ZUVOBiosDevOpen();
    ASSERT_GE(fd, 0);
    // Opening alone would not show write access; writing a byte does.
    EXPECT_EQ(write(fd, "x", 1), 1);
    close(fd);
}

}  // namespace
