/*
 * Checks the disk queries of the storage library against a simulated appliance: how a device name
 * is split into disk, partition and port kind, and what size, model, state, driver and temperature
 * a disk reports. A test first sets up the machine it needs through the fixture, then calls the
 * query and compares both result and output. Several queries tell three outcomes apart: 1 for a
 * disk that answers, 0 for one that is gone and -1 for a failure. The error code is cleared before
 * the calls that must set it, so that a leftover cannot pass for their result.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"

using namespace zuvo::test;

namespace {

// The four masks give the port kinds by drive letter, with bit 0 standing for sda. Going by the
// cases below, 0x30000 makes bits 16 and 17 USB (sdq, sdr), 0x10 makes bit 4 eSATA (sde), 0xf
// covers the internal sda to sdd and 0x1000000 makes bit 24 the cache port (sdy). Tests that look
// at the topology call this first, because the parser's answer depends on it.
void StandardModel()
{
    SetPortMaps(0x30000, 0x10, 0xf, 0x1000000);
}

// The wanted topology counts only when rc is 0, so the row for a refused path leaves it empty.
struct TopologyCase {
    const char *name;
    const char *path;
    int rc;
    DISK_TOPOLOGY want;
    // GoogleTest finds this by argument-dependent lookup and prints the row's name; without it a
    // failing row would be shown as raw bytes.
    friend void PrintTo(const TopologyCase &c, std::ostream *os) { *os << c.name; }
};

class DiskPathParse : public ::testing::TestWithParam<TopologyCase> {};

TEST_P(DiskPathParse, PlacesTheDiskInTheAppliance)
{
    StandardModel();
    const TopologyCase &c = GetParam();
    // Starting from -1 shows a field the parser forgets to fill: the accepted rows want slot 0,
    // which a zeroed structure would match by accident.
    DISK_TOPOLOGY t{-1, -1, -1, -1};
    ASSERT_EQ(ZUVODiskPathParse(c.path, &t), c.rc);
    if (c.rc == 0) {
        EXPECT_EQ(t.index, c.want.index);
        EXPECT_EQ(t.kind, c.want.kind);
        EXPECT_EQ(t.slot, c.want.slot);
        EXPECT_EQ(t.partition, c.want.partition);
    }
}

// The index is the letter's place counted from 1, so sdr has bit 17 in the masks and index 18. sdz
// has bit 25, which is in none of the masks, and falls back to internal. The row names become part
// of the test names, so they have to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, DiskPathParse,
    ::testing::Values(TopologyCase{"WholeDisk", "sda", 0, {1, ZUVO_DISK_KIND_INTERNAL, 0, 0}},
                      TopologyCase{"PartitionPath", "/dev/sdc2", 0, {3, ZUVO_DISK_KIND_INTERNAL, 0, 2}},
                      TopologyCase{"TwoDigitPartition", "sdb10", 0, {2, ZUVO_DISK_KIND_INTERNAL, 0, 10}},
                      TopologyCase{"Esata", "/dev/sde1", 0, {5, ZUVO_DISK_KIND_SATA, 0, 1}},
                      TopologyCase{"Usb", "sdr1", 0, {18, ZUVO_DISK_KIND_USB, 0, 1}},
                      TopologyCase{"CachePort", "sdy", 0, {25, ZUVO_DISK_KIND_CACHE, 0, 0}},
                      TopologyCase{"NoPortCountsAsInternal", "sdz", 0, {26, ZUVO_DISK_KIND_INTERNAL, 0, 0}},
                      TopologyCase{"NotADisk", "hda1", -1, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// sde is an eSATA port in the masks, yet a SCSI host that names it in zuvo_device_list changes its
// kind: the list wins over the port map. The slot becomes 5, the letter's number, where the plain
// eSATA row has 0.
TEST(DiskPathParseEunit, OneLetterDiskBehindAUnitHasItsLetterAsIndexAndSlot)
{
    StandardModel();
    AddScsiHost(3, {{"zuvo_device_list", "/dev/sde"}});
    DISK_TOPOLOGY t{};
    ASSERT_EQ(ZUVODiskPathParse("/dev/sde3", &t), 0);
    EXPECT_EQ(t.index, 5);
    EXPECT_EQ(t.slot, 5);
    EXPECT_EQ(t.kind, ZUVO_DISK_KIND_EUNIT);
    EXPECT_EQ(t.partition, 3);
    EXPECT_EQ(ZUVODiskPathParse(nullptr, &t), -1);
}

// The split looks for a digit from 1 to 9, so a zero alone starts no partition number: md0 stays
// whole with number 0, while md2 splits into md and 2. Once started, the number takes zeros too,
// which is how sdb10 gives 10.
TEST(DiskPartitionNum, SplitsAtTheFirstDigitOneToNine)
{
    struct Case {
        const char *name;
        int num;
        const char *disk;
    } cases[] = {{"sda", 0, "sda"}, {"sda3", 3, "sda"}, {"sdb10", 10, "sdb"}, {"md0", 0, "md0"}, {"md2", 2, "md"}};
    for (const Case &c : cases) {
        char disk[32] = "";
        EXPECT_EQ(ZUVODiskPartitionNumGet(c.name, disk, sizeof(disk)), c.num) << c.name;
        EXPECT_STREQ(disk, c.disk) << c.name;
    }
    // sdaa needs five bytes with its terminator, so four are too few; a shortened name would
    // denote another disk.
    char small[4];
    EXPECT_EQ(ZUVODiskPartitionNumGet("sdaa1", small, sizeof(small)), -1) << "a disk part cut short is refused";
    EXPECT_EQ(ZUVODiskPartitionNumGet("", small, sizeof(small)), -1);
    EXPECT_EQ(ZUVODiskPartitionNumGet("sda1", small, 0), -1);

    char buf[32];
    ASSERT_EQ(ZUVODiskPartitionNumRemove("/dev/sda3", buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "/dev/sda");
    // /dev/sda is eight characters long, so eight bytes leave no room for the terminator.
    EXPECT_EQ(ZUVODiskPartitionNumRemove("/dev/sda3", buf, 8), -1);
}

// The name form strips /dev/ from its input and the path form puts it in front of a bare name.
// zuvoboot is refused by its name, although the buffer is large enough.
TEST(DiskPartitionName, BuildsNamesAndPathsButNotForTheBootDevice)
{
    char buf[32];
    ASSERT_EQ(ZUVODiskDevicePartitionNameGet("/dev/sdb", 5, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "sdb5");
    ASSERT_EQ(ZUVODiskDevicePartitionPathGet("sda", 3, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "/dev/sda3");
    EXPECT_EQ(ZUVODiskDevicePartitionNameGet("zuvoboot", 1, buf, sizeof(buf)), -1);
    EXPECT_EQ(ZUVODiskDevicePartitionNameGet("sda", 1, buf, 0), -1);
    EXPECT_EQ(ZUVODiskDevicePartitionPathGet("sda", 3, buf, 8), -1) << "a path cut short is refused";
}

TEST(DiskSystemDevices, FollowTheModelsRaidSupport)
{
    char buf[32];
    // This has to come before the queries: it decides between the partitions of sda wanted here
    // and the md arrays wanted in the next test.
    SetRaidSupport(false);
    ASSERT_EQ(ZUVODiskSysDevicePathGet(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "/dev/sda1");
    ASSERT_EQ(ZUVODiskFirstDataDevicePathGet(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "/dev/sda3");
    EXPECT_EQ(ZUVODiskSysDevicePathGet(buf, 0), -1);
    EXPECT_EQ(ZUVODiskFirstDataDevicePathGet(nullptr, 8), -1);
}

TEST(DiskSystemDevices, RaidModelUsesTheArrays)
{
    SetRaidSupport(true);
    char buf[32];
    ASSERT_EQ(ZUVODiskSysDevicePathGet(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "/dev/md0");
    ASSERT_EQ(ZUVODiskFirstDataDevicePathGet(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "/dev/md2");
}

TEST(DiskSize, CountsSectorsAndTellsAGoneDiskFromAMissingOne)
{
    // 512100 bytes hold 1000 whole sectors of 512; the 100 bytes left over must not be counted.
    AddDisk("sda", 1000 * 512 + 100);
    unsigned long long sectors = 0;
    ASSERT_EQ(ZUVODiskSizeGet("/dev/sda", &sectors), 1);
    EXPECT_EQ(sectors, 1000u);
    EXPECT_EQ(ZUVODiskIsExist("/dev/sda"), 1);

    UnplugDisk("/dev/sda");
    EXPECT_EQ(ZUVODiskSizeGet("/dev/sda", &sectors), 0);
    EXPECT_EQ(ZUVODiskIsExist("/dev/sda"), 0);
    EXPECT_EQ(ZUVODiskSizeGet("/dev/sdx", &sectors), -1) << "no node at all is a failure";
    EXPECT_EQ(ZUVODiskIsExist(nullptr), -1);
}

TEST(DiskUsbInfo, GivesMiB)
{
    // 3 << 30 bytes are 3 GiB, and 3 * 1024 = 3072 MiB. The ULL suffix keeps the shift from
    // overflowing a 32-bit int.
    AddDisk("sdq", 3ULL << 30);
    DISK_USB_INFO info{};
    ASSERT_EQ(ZUVODiskUSBGetInfo("sdq", &info), 0);
    EXPECT_EQ(info.sizeMiB, 3072u);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVODiskUSBGetInfo("sdr", &info), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_IO);
}

TEST(DiskSector, ReadsTheSectorAtItsByteOffset)
{
    AddDisk("sdb", 20000ULL * 512);
    std::vector<uint8_t> mark(512);
    for (size_t i = 0; i < mark.size(); ++i) {
        // Multiplying by 7, an odd number, runs through all 256 byte values before the pattern
        // repeats, so a read that starts a few bytes off cannot match.
        mark[i] = static_cast<uint8_t>(i * 7);
    }
    WriteSector("/dev/sdb", 16064, mark);
    uint8_t buf[512];
    ASSERT_EQ(ZUVOReadOneSectorFromDev("sdb", 16064, buf), 0);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 512), mark);
    ASSERT_EQ(ZUVOReadOneSectorFromDev("/dev/sdb", 16064, buf), 0);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 512), mark);

    ZUVLCErrSet(0);
    // Sectors count from 0, so 19999 is the last of 20000. Here the disk opens and the read fails,
    // hence the I/O code; for sdc there is nothing to open, hence the other code.
    EXPECT_EQ(ZUVOReadOneSectorFromDev("sdb", 20000, buf), -1) << "past the end";
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_IO);
    EXPECT_EQ(ZUVOReadOneSectorFromDev("sdc", 0, buf), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
}

TEST(DiskInfo, GathersTopologySizeModelAndTemperature)
{
    StandardModel();
    AddDisk("sdc", 4096ULL * 512 + 77, "ZUVO HD2000  ");
    SetSmartPages("sdc", SmartValuePage({{9, 1}, {194, 38}}));
    DISK_INFO *info = nullptr;
    // Asked for partition 2, the call still describes the whole disk: the partition shows only in
    // the topology, while path and size belong to sdc. The size is in bytes but cut to whole
    // sectors, so the 77 extra bytes vanish.
    ASSERT_EQ(ZUVODiskInfoGet("/dev/sdc2", &info), 1);
    EXPECT_EQ(info->topology.index, 3);
    EXPECT_EQ(info->topology.partition, 2);
    EXPECT_STREQ(info->szDevPath, "/dev/sdc");
    EXPECT_STREQ(info->szModel, "ZUVO HD2000  ") << "the kernel's padding is kept";
    EXPECT_EQ(info->size, 4096ULL * 512);
    EXPECT_EQ(info->temperature, 38);
    ZUVODiskInfoFree(info);

    UnplugDisk("/dev/sdc");
    // Reset so that the null check below proves that a gone disk yields no record to free.
    info = nullptr;
    EXPECT_EQ(ZUVODiskInfoGet("sdc", &info), 0);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(ZUVODiskInfoGet("sdd", &info), -1);
    ZUVODiskInfoFree(nullptr);
}

TEST(DiskModelAndState, ReadTheirSysfsAttributes)
{
    AddDisk("sda", 1 << 20, "WD-X", "offline");
    char model[8];
    ASSERT_EQ(ZUVODiskLnxDiskGetModel("/dev/sda", model, sizeof(model)), 0);
    EXPECT_STREQ(model, "WD-X");
    EXPECT_EQ(ZUVODiskIsRunning("/dev/sda"), 0);
    EXPECT_EQ(ZUVODiskTemperatureGet("/dev/sda"), -1) << "a disk that is not running is not asked";
    // A disk added without a state counts as running. Asked for by its bare name it gives 0 all
    // the same, so 0 does not prove that a disk has stopped.
    AddDisk("sdb", 1 << 20);
    EXPECT_EQ(ZUVODiskIsRunning("/dev/sdb"), 1);
    EXPECT_EQ(ZUVODiskIsRunning("sdb"), 0) << "only device paths";
    EXPECT_EQ(ZUVODiskLnxDiskGetModel("/dev/sdx", model, sizeof(model)), -1);
    RemoveTree("/sys/block/sdb/device/model");
    EXPECT_EQ(ZUVODiskLnxDiskGetModel("/dev/sdb", model, sizeof(model)), -1);
}

TEST(DiskMvSoc, DriverNameMustBeTheWholeName)
{
    AddDisk("sda", 1 << 20);
    AddDisk("sdb", 1 << 20);
    AddDisk("sdc", 1 << 20);
    SetDiskHostDriver("sda", "mvSata");
    SetDiskHostDriver("sdb", "ahci");
    SetDiskHostDriver("sdc", "");
    EXPECT_EQ(ZUVODiskIsMVSocDriver("/dev/sda"), 1);
    EXPECT_EQ(ZUVODiskIsMVSocDriver("/dev/sdb"), 0);
    EXPECT_EQ(ZUVODiskIsMVSocDriver("/dev/sdc"), 0) << "an empty name is no match";
    // sdd gets no host driver at all, and that gives -1, apart from the 0 for a driver that is
    // known but different.
    AddDisk("sdd", 1 << 20);
    EXPECT_EQ(ZUVODiskIsMVSocDriver("/dev/sdd"), -1);
    EXPECT_EQ(ZUVODiskSmartTypeGet(), 0);
}

struct TemperatureCase {
    const char *name;
    std::vector<std::pair<uint8_t, uint8_t>> attributes;
    const char *driver;  // nullptr: no SCSI host, the drive-command back end
    int want;
    friend void PrintTo(const TemperatureCase &c, std::ostream *os) { *os << c.name; }
};

class DiskTemperature : public ::testing::TestWithParam<TemperatureCase> {};

TEST_P(DiskTemperature, ComesFromSmartAttribute194Or190)
{
    const TemperatureCase &c = GetParam();
    AddDisk("sda", 1 << 20);
    if (c.driver != nullptr) {
        SetDiskHostDriver("sda", c.driver);
    }
    SetSmartPages("sda", SmartValuePage(c.attributes));
    EXPECT_EQ(ZUVODiskTemperatureGet("/dev/sda"), c.want);
}

// Attribute 194 is preferred to 190 wherever it stands in the page, so the third row gives 40 and
// not 33. A reading of 255 becomes 0, while a page with neither attribute gives -1.
INSTANTIATE_TEST_SUITE_P(Table, DiskTemperature,
                         ::testing::Values(TemperatureCase{"From194", {{5, 0}, {194, 41}}, nullptr, 41},
                                           TemperatureCase{"From190Without194", {{190, 33}}, nullptr, 33},
                                           TemperatureCase{"194Before190", {{190, 33}, {194, 40}}, nullptr, 40},
                                           TemperatureCase{"NoSensorReads255", {{194, 255}}, nullptr, 0},
                                           TemperatureCase{"NoTemperatureAttribute", {{9, 7}}, nullptr, -1},
                                           TemperatureCase{"SocDriver", {{194, 36}}, "mvSata", 36}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DiskTemperatureFailure, DriveThatRefusesSmartGivesMinusOne)
{
    AddDisk("sda", 1 << 20);
    SetSmartFailing("sda");
    EXPECT_EQ(ZUVODiskTemperatureGet("/dev/sda"), -1);
    EXPECT_EQ(ZUVODiskTemperatureGet(nullptr), -1);
}

}  // namespace
