/*
 * Builds mock SCSI hosts, BIOS answers and a unit order file, then checks how the ebox code turns
 * them into named expansion units. A lookup passes the support check first, then finds the unit
 * whose chips list the disk, and takes the unit's number from the place of its first disk in the
 * order file. Other tests cover chips chained into one unit, the path parser's view of a disk
 * behind a unit, and the reading of single host keys. Each test sets up its hosts and answers
 * before its first lookup.
 */
#include <gtest/gtest.h>
#include <map>
#include <string>

#include "platform/bios.h"
#include "tests/support/race_plant.h"
#include "tests/support/planted_name.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/ebox.h"

using namespace zuvo::test;
using zuvo::platform::kBiosEboxSupport;

namespace {

// Both calls are needed: with no BIOS device, or with a device that has no answer set, the support
// check gives 0.
void Supported()
{
    AddBiosDevice();
    SetBiosAnswer(kBiosEboxSupport, 1);
}

// The port is derived from sataHost, so chips given the same sataHost also share port_no: "ata1"
// gives "pata1". A second unit of the same model therefore needs another sataHost, as "ata2" in
// the tests below.
void Chip(unsigned host, const std::string &unique, const std::string &emid, const std::string &devices,
          const std::string &sataHost = "ata1", const std::string &deviceId = "3726")
{
    AddScsiHost(host, {{"vendorid", "1095"},
                       {"deviceid", deviceId},
                       {"EMID", emid},
                       {"Unique", unique},
                       {"zuvo_device_list", devices},
                       {"sata_host", sataHost},
                       {"port_no", "p" + sataHost},
                       {"error_handle", "no"}});
}

// The order of the answers matters. A failed request and the answer 3 both give 0 and leave the
// question open, so 2 can still turn it to 1; after that, the answer 0 changes nothing.
TEST(EBoxSupport, PositiveAnswerIsKeptNegativeIsAskedAgain)
{
    EXPECT_EQ(ZUVOEBoxIsSupported(), 0) << "no BIOS device";
    AddBiosDevice();
    EXPECT_EQ(ZUVOEBoxIsSupported(), 0) << "the request fails";
    SetBiosAnswer(kBiosEboxSupport, 3);
    EXPECT_EQ(ZUVOEBoxIsSupported(), 0);
    SetBiosAnswer(kBiosEboxSupport, 2);
    EXPECT_EQ(ZUVOEBoxIsSupported(), 1);
    SetBiosAnswer(kBiosEboxSupport, 0);
    EXPECT_EQ(ZUVOEBoxIsSupported(), 1);
}

TEST(EBoxUnitName, UnitsAreNumberedInTheOrderOfTheSequenceFile)
{
    Supported();
    Chip(3, "KB396", "0", "/dev/sdc,/dev/sdd,/dev/sde");
    Chip(5, "KB396", "0", "/dev/sdq,/dev/sdr", "ata2");
    SetEunitSeq("sdq,sdc");
    char name[32] = "untouched";
    // The return value is the disk's place in its unit counted from 0, and the name's suffix is
    // the unit's place in the sequence counted from 1. Here sde is third after sdc and sdd, so 2,
    // and sdc is the second entry, so KB396-2.
    EXPECT_EQ(ZUVOEBoxUnitNameGetByDisk("/dev/sde", name, sizeof(name)), 2);
    EXPECT_STREQ(name, "KB396-2");
    EXPECT_EQ(ZUVOEBoxUnitNameGetByDisk("/dev/sdq", name, sizeof(name)), 0);
    EXPECT_STREQ(name, "KB396-1");
    // The earlier lookups filled the buffer, so it is reset to show that a failed lookup leaves it
    // as it was.
    std::snprintf(name, sizeof(name), "untouched");
    EXPECT_EQ(ZUVOEBoxUnitNameGetByDisk("/dev/sdz", name, sizeof(name)), -1);
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(ZUVOEBoxUnitNameGetByDisk("sde", name, sizeof(name)), -1) << "disks as the kernel lists them";
}

// The entry sdq is also the start of sdqa. If a matching prefix were enough, the unit starting at
// sdqa would take the first entry and be named KB396-1.
TEST(EBoxUnitName, SequenceEntryNamesTheWholeFirstDisk)
{
    Supported();
    Chip(3, "KB396", "0", "/dev/sdqa,/dev/sdqb");
    Chip(5, "KB396", "0", "/dev/sdq,/dev/sdr", "ata2");
    SetEunitSeq("sdq,sdqa");
    char name[32];
    EXPECT_EQ(ZUVOEBoxUnitNameGetByDisk("/dev/sdqb", name, sizeof(name)), 1);
    EXPECT_STREQ(name, "KB396-2") << "sdq is not the unit whose first disk is sdqa";
    EXPECT_EQ(ZUVOEBoxUnitNameGetByDisk("/dev/sdr", name, sizeof(name)), 1);
    EXPECT_STREQ(name, "KB396-1");
}

TEST(EBoxUnitName, WithoutSequenceEveryUnitIsNumberOneAndAnUnlistedUnitIsZero)
{
    Supported();
    Chip(3, "KR850", "0", "/dev/sdc");
    Chip(4, "KR856", "0", "/dev/sdd", "ata2", "9705");
    char name[32];
    EXPECT_EQ(ZUVOEBoxUnitNameGetByDisk("/dev/sdc", name, sizeof(name)), 0);
    EXPECT_STREQ(name, "KR850-1");
    EXPECT_EQ(ZUVOEBoxUnitNameGetByDisk("/dev/sdd", name, sizeof(name)), 0);
    EXPECT_STREQ(name, "KR856-1");
    // Now a sequence exists but lists neither unit, which gives suffix 0 instead of the 1 used
    // when there is no sequence at all.
    SetEunitSeq("sdq");
    EXPECT_EQ(ZUVOEBoxUnitNameGetByDisk("/dev/sdd", name, sizeof(name)), 0);
    EXPECT_STREQ(name, "KR856-0");
}

// Only root's own sequence file counts: one that another user planted does not renumber the units.
TEST(EBoxUnitName, APlantedSequenceIsPassedOver)
{
    Supported();
    Chip(3, "KB396", "0", "/dev/sdc,/dev/sdd,/dev/sde");
    Chip(5, "KB396", "0", "/dev/sdq,/dev/sdr", "ata2");
    for (Planted kind : PlantableKinds()) {
        SCOPED_TRACE(PlantedName(kind));
        Plant(kind, "/tmp/eunitseq", "eunitseq=sdq,sdc\n");
        char name[32] = "";
        // Had the planted order been used, the unit starting at sdc would be second and named
        // KB396-2.
        EXPECT_EQ(ZUVOEBoxUnitNameGetByDisk("/dev/sde", name, sizeof(name)), 2);
        EXPECT_STREQ(name, "KB396-1") << "numbered as without a sequence";
        Unplant(kind, "/tmp/eunitseq");
    }
}

// Another user's order put at the name between root's look at its own file and the read is not read: the
// units are numbered as without an order.
TEST(EBoxUnitName, ASequenceSwappedAfterTheLookIsNotRead)
{
    Supported();
    Chip(3, "KB396", "0", "/dev/sdc,/dev/sdd,/dev/sde");
    Chip(5, "KB396", "0", "/dev/sdq,/dev/sdr", "ata2");
    for (Planted kind : PlantableKinds()) {
        SCOPED_TRACE(PlantedName(kind));
        WriteFile("/tmp/eunitseq", "eunitseq=sdc\n");
        // The swapped order lists only sdq, so reading it would name this unit KB396-0. Root's own
        // order would give KB396-1, just as no order does, so the name alone does not prove that
        // the swap took place; Done() checks that.
        RacePlant swap(kind, "/tmp/eunitseq", "eunitseq=sdq\n");
        char name[32] = "";
        EXPECT_EQ(ZUVOEBoxUnitNameGetByDisk("/dev/sde", name, sizeof(name)), 2);
        EXPECT_STREQ(name, "KB396-1");
        EXPECT_TRUE(swap.Done()) << "the name was not opened after the look";
        Unplant(kind, "/tmp/eunitseq");
    }
}

TEST(EBoxUnitName, NotSupportedPlatformHasNoUnits)
{
    AddBiosDevice();
    SetBiosAnswer(kBiosEboxSupport, 0);
    Chip(3, "KB396", "0", "/dev/sdc");
    char name[32];
    EXPECT_EQ(ZUVOEBoxUnitNameGetByDisk("/dev/sdc", name, sizeof(name)), -1);
}

TEST(EBoxMerge, TwelveBayUnitChainsItsChipsInEmidOrder)
{
    Supported();
    Chip(3, "KR4712rp", "0", "/dev/sdc,/dev/sdd,/dev/sde", "ata3");
    Chip(4, "KR4712rp", "2", "/dev/sdi,/dev/sdj,/dev/sdk", "ata3");
    // Shares only the port with host 3: Chip turned "ata3" into "pata3", while sata_host differs.
    AddScsiHost(5, {{"vendorid", "1095"}, {"deviceid", "3726"}, {"EMID", "1"}, {"Unique", "KR4712rp"},
                    {"zuvo_device_list", "/dev/sdf,/dev/sdg,/dev/sdh"}, {"sata_host", "other"}, {"port_no", "pata3"},
                    {"error_handle", "no"}});
    // Same model and EMID as host 5, but neither its SATA host nor its port matches. The count of
    // 1 below shows that it does not form a unit of its own either.
    AddScsiHost(6, {{"vendorid", "1095"}, {"deviceid", "3726"}, {"EMID", "1"}, {"Unique", "KR4712rp"},
                    {"zuvo_device_list", "/dev/sdx"}, {"sata_host", "nowhere"}, {"port_no", "nowhere"}});
    EBOX_HOST_INFO *units = nullptr;
    ASSERT_EQ(ZUVOEBoxHostInfoEnum(&units), 1);
    ASSERT_NE(units, nullptr);
    std::string disks;
    for (int i = 0; i < units->pDeviceList->nItem; ++i) {
        disks += std::string(ZUVLCSzListGet(units->pDeviceList, i)) + ",";
    }
    EXPECT_EQ(disks, "/dev/sdc,/dev/sdd,/dev/sde,/dev/sdf,/dev/sdg,/dev/sdh,/dev/sdi,/dev/sdj,/dev/sdk,")
        << "chip 1 joins by port, chip 2 by SATA host, the stray chip joins nothing";
    std::string hosts;
    // The walk starts at pChain, not at the handle itself, and still meets host 3, so the first
    // chip is a link of the chain too. Host 5 comes before host 4 because its EMID is 1 and the
    // other's is 2.
    for (EBOX_HANDLE *h = units->handle.pChain; h != nullptr; h = h->pChain) {
        hosts += std::to_string(h->host) + " ";
    }
    EXPECT_EQ(hosts, "3 5 4 ");
    ASSERT_NE(units->handle.ops.MaxDiskGet, nullptr);
    EXPECT_EQ(units->handle.ops.MaxDiskGet(&units->handle), 9);
    EXPECT_STREQ(units->handle.ops.UniqueGet(&units->handle), "Quintara-KR4712rp");
    ASSERT_NE(units->handle.ops.DeviceListGet, nullptr);
    char all[256] = "";
    EXPECT_EQ(units->handle.ops.DeviceListGet(&units->handle, all, sizeof(all)), 1);
    EXPECT_STREQ(all, "/dev/sdc,/dev/sdd,/dev/sde,/dev/sdf,/dev/sdg,/dev/sdh,/dev/sdi,/dev/sdj,/dev/sdk")
        << "the unit's list joins its chips' lists in chain order";
    // The caller releases the list, so every read through units, its chain included, has to come
    // before this.
    ZUVOEBoxHostInfoListFree(units);

    char name[32];
    // The index runs across the whole chain: three disks on host 3 and three on host 5 come before
    // sdi, giving 6.
    EXPECT_EQ(ZUVOEBoxUnitNameGetByDisk("/dev/sdi", name, sizeof(name)), 6);
    EXPECT_STREQ(name, "KR4712rp-1");
    EXPECT_EQ(ZUVOEBoxUnitNameGetByDisk("/dev/sdx", name, sizeof(name)), -1);
}

TEST(EBoxDiskPath, TwoLetterDiskBehindAUnitTakesItsUnitIndex)
{
    Supported();
    SetPortMaps(0x30000, 0x10, 0xf);
    Chip(3, "KB396", "0", "/dev/sdea,/dev/sdeb,/dev/sdec");
    DISK_TOPOLOGY t{};
    // The trailing digit is the partition and the letters are the disk. The index counts from 1
    // here, so sdec is 3, whereas the unit name lookup counts from 0.
    ASSERT_EQ(ZUVODiskPathParse("/dev/sdec2", &t), 0);
    EXPECT_EQ(t.kind, ZUVO_DISK_KIND_EUNIT);
    EXPECT_EQ(t.index, 3) << "third bay of the unit";
    EXPECT_EQ(t.slot, 5);
    EXPECT_EQ(t.partition, 2);
}

TEST(EBoxKeys, ErrorStateAndPortMultiplierTests)
{
    Supported();
    AddScsiHost(2, {{"error_handle", "nothing"}, {"zuvo_device_list", "/dev/sdc"}});
    AddScsiHost(3, {{"error_handle", "maybe"}, {"zuvo_device_list", ""}});
    AddScsiHost(4, {{"error_handle", "yes"}});
    EBOX_HANDLE h{};
    // Starts at a value neither state uses, so the 0 expected below must have been written by the
    // call.
    int err = -1;
    std::snprintf(h.szInfoPath, sizeof(h.szInfoPath), "/sys/class/scsi_host/host2/zuvo_pm_info");
    // The return value tells whether the key could be understood, and err carries the state.
    // "nothing" is taken as no error, so the value need not be exactly "no"; "maybe" gives 0 and a
    // log line.
    EXPECT_EQ(ZUVOEBoxHostInfoErrorProcessGet(&h, &err), 1);
    EXPECT_EQ(err, 0);
    std::snprintf(h.szInfoPath, sizeof(h.szInfoPath), "/sys/class/scsi_host/host3/zuvo_pm_info");
    EXPECT_EQ(ZUVOEBoxHostInfoErrorProcessGet(&h, &err), 0);
    bool logged = false;
    for (const std::string &t : SyslogTexts()) {
        logged |= t.find(" value of [error_handle] is [maybe]. Not right") != std::string::npos;
    }
    EXPECT_TRUE(logged);
    std::snprintf(h.szInfoPath, sizeof(h.szInfoPath), "/sys/class/scsi_host/host4/zuvo_pm_info");
    EXPECT_EQ(ZUVOEBoxHostInfoErrorProcessGet(&h, &err), 1);
    EXPECT_EQ(err, 1);

    EXPECT_EQ(ZUVOEBoxHostIsPortMultiplier("/sys/class/scsi_host/host2/"), 1);
    EXPECT_EQ(ZUVOEBoxHostIsPortMultiplier("/sys/class/scsi_host/host2"), 0) << "the path is used as given";
    EXPECT_EQ(ZUVOEBoxHostNumIsPortMultiplier(3), 0) << "an empty list";
    EXPECT_EQ(ZUVOEBoxHostNumIsPortMultiplier(2), 1);
}

}  // namespace
