/*
 * Tests the space block, a record on the disks of a space that carries its reference, volume group
 * and RAID UUIDs. The fixture sets up two mirrors over four disks, and each test hands the calls a
 * listing built by hand, whose array paths and UUIDs must agree with those mirrors. A block is
 * filled in memory by an init, goes out to the disks through a set or an update, and is read back
 * from one disk or through the space. Updates start from a block already on a disk. The last test
 * covers the search for free array paths, which init uses for its reserved path.
 */
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/space_block_fixture.h"
#include "tests/support/storage_fixture.h"
#include "zuvostorage/space_block.h"
#include "zuvostorage/space_check.h"

using namespace zuvo::test;

namespace {

// Pairs the alloc function with its free function. A failed ASSERT returns from the test at once,
// and the block is still released.
struct BlockFree {
    void operator()(ZUVO_BLOCK *p) const { ZUVOSpaceBlockFree(p); }
};
using Block = std::unique_ptr<ZUVO_BLOCK, BlockFree>;

// Four bays with partitions 3; md2 over sda3 and sdb3, md3 over sdc3 and sdd3, both with superblocks.
class SpaceBlock : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetPortMaps(0x30000, 0x10, 0xf);
        for (const char *d : {"sda", "sdb", "sdc", "sdd"}) {
            AddDisk(d, 1 << 20);
            AddPartition(d, 3, 1 << 19);
        }
        InstallMdadm();
        AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}));
        AddRaid(MdArray(3, "raid1", 2, {{"sdc3", "in_sync", "0"}, {"sdd3", "in_sync", "1"}}));
    }

    // Rebuilds an array description just for its UUID. The members are left empty because the
    // number and level are enough to get the value that SetUp gave the array.
    static std::string Uuid(int num) { return MdArray(num, "raid1", 2, {}).uuid; }

    // The volume /volume1 on md2 as a listing gives it.
    SPACE_INFO *Volume(Spaces &sp)
    {
        SPACE_INFO *s = sp.Add("/dev/md2", "/volume1", ZUVO_SPACE_TYPE_VOLUME);
        s->raidLayout = ZUVO_SPACE_LAYOUT_RAID;
        // Path, UUID and members must match the md2 of SetUp: the block calls take the disks from
        // this listing, while init reads the UUID from the array itself.
        AddArray(s, "/dev/md2", Uuid(2).c_str(), ZUVO_RAID_LEVEL_1,
                 {{"/dev/sda3", ZUVO_RAID_DISK_IN_SYNC, 0}, {"/dev/sdb3", ZUVO_RAID_DISK_IN_SYNC, 1}});
        return s;
    }

    Block NewBlock() { return Block(ZUVOSpaceBlockAlloc()); }
};

TEST_F(SpaceBlock, DiskEnumListsEachWholeDiskOnceSorted)
{
    Spaces sp;
    SPACE_INFO *s = sp.Add("/dev/vg1", "@storage_pool", ZUVO_SPACE_TYPE_POOL);
    // The arrays share sdd and name their members out of order. Counting members would give 4, and
    // keeping the order would put sdd first.
    AddArray(s, "/dev/md3", "u3", ZUVO_RAID_LEVEL_1, {{"/dev/sdd3", 1, 0}, {"/dev/sdc3", 1, 1}});
    AddArray(s, "/dev/md4", "u4", ZUVO_RAID_LEVEL_1, {{"/dev/sdd5", 1, 0}, {"/dev/sda5", 1, 1}});
    SzList disks = MakeSzList({});
    // The call gets the address of the list pointer and may change it. Ownership is therefore
    // released before the call and taken back from raw afterwards.
    ZUVLSZLIST *raw = disks.release();
    EXPECT_EQ(ZUVOSpaceDiskEnum(s, &raw), 3);
    disks.reset(raw);
    EXPECT_EQ(SzListItems(disks.get()), (std::vector<std::string>{"/dev/sda", "/dev/sdc", "/dev/sdd"}));

    SPACE_INFO *single = sp.Add("/dev/sdq1", "/volumeUSB1", ZUVO_SPACE_TYPE_VOLUME);
    // In this layout the disk comes from the path of the space itself: /dev/sdq1 gives /dev/sdq.
    single->raidLayout = ZUVO_SPACE_LAYOUT_SINGLE;
    SzList one = MakeSzList({});
    raw = one.release();
    EXPECT_EQ(ZUVOSpaceDiskEnum(single, &raw), 1);
    one.reset(raw);
    EXPECT_EQ(SzListItems(one.get()), std::vector<std::string>{"/dev/sdq"});

    // The list has to exist beforehand. A null one is refused, even for the space that was
    // enumerated without trouble above.
    raw = nullptr;
    EXPECT_EQ(ZUVOSpaceDiskEnum(s, &raw), -1);
    EXPECT_EQ(ZUVOSpaceDiskEnum(nullptr, &raw), -1);
}

TEST_F(SpaceBlock, SetGetAndRemoveOverTheDisksOfASpace)
{
    Spaces sp;
    SPACE_INFO *vol = Volume(sp);
    Block b = NewBlock();
    ZUVOSpaceBlockReset(b.get());
    std::snprintf(b->szMagic, sizeof(b->szMagic), "QUINTARA_SUPER_BLOCK");
    std::snprintf(b->szReference, sizeof(b->szReference), "/volume1");
    ASSERT_EQ(ZUVOSpaceBlockSet(vol, b.get()), 0);
    Block back = NewBlock();
    // The read returns 1 for a block found, 0 for none and -1 for an error. The set reaches both
    // members of md2, while sdc, which belongs to md3, stays without a block.
    for (const char *d : {"/dev/sda", "/dev/sdb"}) {
        ASSERT_EQ(ZUVOSpaceDiskBlockGet(d, back.get()), 1) << d;
    }
    EXPECT_EQ(ZUVOSpaceDiskBlockGet("/dev/sdc", back.get()), 0);
    ASSERT_EQ(ZUVOSpaceBlockGet(vol, back.get()), 1);
    EXPECT_STREQ(back->szReference, "/volume1");

    ASSERT_EQ(ZUVOSpaceBlockRemove(vol), 0);
    // Removing overwrites the record with zeros, 1368 bytes from offset 0x5000 of the disk. The
    // next read then reports 0, no block, and not an error.
    EXPECT_EQ(ReadDeviceBytes("/dev/sdb", 0x5000, 1368), std::vector<uint8_t>(1368, 0));
    EXPECT_EQ(ZUVOSpaceBlockGet(vol, back.get()), 0);

    // This space lists no array and so has no disks. Set and remove treat that as a failure, not
    // as a success with nothing to do.
    SPACE_INFO *bare = sp.Add("/dev/md9", "/volume8", ZUVO_SPACE_TYPE_VOLUME);
    EXPECT_EQ(ZUVOSpaceBlockSet(bare, b.get()), -1);
    EXPECT_TRUE(SyslogContains("Failed to enum disks of space '/dev/md9'"));
    EXPECT_EQ(ZUVOSpaceBlockRemove(bare), -1);
    EXPECT_EQ(ZUVOSpaceBlockGet(nullptr, back.get()), -1);
}

TEST_F(SpaceBlock, ASingleDiskSpaceReadsItsOwnDevice)
{
    Spaces sp;
    SPACE_INFO *single = sp.Add("/dev/sdc3", "/volume3", ZUVO_SPACE_TYPE_VOLUME);
    single->raidLayout = ZUVO_SPACE_LAYOUT_SINGLE;
    BlockImage im;
    im.reference = "/volume3";
    // The block goes to the whole disk while the space is the partition sdc3, so the read has to
    // get from one to the other.
    WriteBlock("/dev/sdc", im);
    Block b = NewBlock();
    ASSERT_EQ(ZUVOSpaceBlockGet(single, b.get()), 1);
    EXPECT_STREQ(b->szReference, "/volume3");
}

TEST_F(SpaceBlock, InitFromASpaceWithoutBlockUsesTheRecord)
{
    // Another live process builds a space on md4, so the reserved array path is md5.
    WriteFile("/tmp/space/space_building_1_1", "pid=1\npath=/DEV/MD4\nspace_type=1\n");
    Spaces sp;
    SPACE_INFO *vol = Volume(sp);
    // Neither sda nor sdb holds a block yet, so the fields have to come from the listing.
    SPACE_BLOCK_INIT_REQ req{};
    req.type = ZUVO_SPACE_BLOCK_INIT_FROM_SPACE;
    req.pSpace = vol;
    Block b = NewBlock();
    ASSERT_EQ(ZUVOSpaceBlockInit(&req, b.get()), 0);
    EXPECT_STREQ(b->szMagic, "QUINTARA_SUPER_BLOCK");
    EXPECT_EQ(b->version, 5);
    EXPECT_EQ(b->spaceType, ZUVO_SPACE_TYPE_VOLUME);
    EXPECT_STREQ(b->szReference, "/volume1");
    EXPECT_EQ(b->hasLVM, 0);
    // md2 and md3 exist, and md4 is claimed by the build record. The record spells it /DEV/MD4, so
    // the comparison must ignore case for md5 to be the first free path.
    EXPECT_STREQ(b->szReuseSpaceId, "/dev/md5");
    EXPECT_EQ(SzListItems(b->pRAIDUUIDs), std::vector<std::string>{Uuid(2)});

    // A volume on a pool reserves no array path, and its volume group's fields come along.
    Spaces lv;
    SPACE_INFO *onPool = lv.Add("/dev/vg1/volume_1", "/volume2", ZUVO_SPACE_TYPE_VOLUME);
    std::snprintf(onPool->szPoolPath, sizeof(onPool->szPoolPath), "/dev/vg1");
    AddArray(onPool, "/dev/md3", Uuid(3).c_str(), ZUVO_RAID_LEVEL_1,
             {{"/dev/sdc3", 1, 0}, {"/dev/sdd3", 1, 1}});
    // No md7 runs here, so its UUID cannot be read. Init logs that and goes on, and the UUID list
    // ends up with one entry although designedPVCount is 2.
    AddArray(onPool, "/dev/md7", "gone", ZUVO_RAID_LEVEL_1);
    AddVG(onPool, "/dev/vg1", "vg1-uuid");
    req.pSpace = onPool;
    Block p = NewBlock();
    ASSERT_EQ(ZUVOSpaceBlockInit(&req, p.get()), 0);
    EXPECT_STREQ(p->szReuseSpaceId, "");
    EXPECT_EQ(p->hasLVM, 1);
    EXPECT_STREQ(p->szVGPath, "/dev/vg1");
    EXPECT_STREQ(p->szVGUUID, "vg1-uuid");
    EXPECT_EQ(p->designedPVCount, 2);
    EXPECT_EQ(SzListItems(p->pRAIDUUIDs), std::vector<std::string>{Uuid(3)}) << "an unreadable array is left out";
    EXPECT_TRUE(SyslogContains("Failed to get RAID UUID: ret = "));
}

TEST_F(SpaceBlock, InitFromASpaceKeepsTheBlockItFindsAndAddsTheNewArray)
{
    // The planted block differs from what the listing would yield: version 3 instead of 5, and a
    // volume group the space does not have. Finding both afterwards shows that the block was read
    // and not rebuilt. It lies on sda alone, so one disk that has it is enough.
    BlockImage im;
    im.version = 3;
    im.spaceType = 1;
    im.reference = "/volume1";
    im.designedPVCount = 1;
    im.hasLVM = 1;
    im.vgPath = "/dev/vg1";
    im.uuids = {Uuid(2)};
    WriteBlock("/dev/sda", im);
    Spaces sp;
    SPACE_INFO *vol = Volume(sp);
    SPACE_BLOCK_INIT_REQ req{};
    req.type = ZUVO_SPACE_BLOCK_INIT_FROM_SPACE;
    req.pSpace = vol;
    req.szAddRAIDPath = const_cast<char *>("/dev/md3");
    Block b = NewBlock();
    ASSERT_EQ(ZUVOSpaceBlockInit(&req, b.get()), 0);
    EXPECT_EQ(b->version, 3) << "a block found on the disks keeps its version";
    EXPECT_STREQ(b->szVGPath, "/dev/vg1");
    // The added array raises the count from 1 to 2, and its UUID goes behind the one already
    // there.
    EXPECT_EQ(b->designedPVCount, 2);
    EXPECT_EQ(b->crossEBox, 0);
    EXPECT_EQ(SzListItems(b->pRAIDUUIDs), (std::vector<std::string>{Uuid(2), Uuid(3)}));

    // An array to be added must be readable, or the init fails. That is stricter than for an array
    // in the listing, which is merely left out.
    req.szAddRAIDPath = const_cast<char *>("/dev/md9");
    EXPECT_EQ(ZUVOSpaceBlockInit(&req, b.get()), -1);
    EXPECT_TRUE(SyslogContains("Failed to get RAID [/dev/md9] info"));
}

TEST_F(SpaceBlock, InitFromValuesRestampAndDefault)
{
    SzList disks = MakeSzList({"/dev/sda", "/dev/sdb"});
    // md3 stands before md2 so that the UUIDs show whether the caller's order is kept.
    SzList paths = MakeSzList({"/dev/md3", "/dev/md2"});
    SPACE_BLOCK_INIT_REQ req{};
    req.type = ZUVO_SPACE_BLOCK_INIT_FROM_VALUES;
    req.spaceType = ZUVO_SPACE_TYPE_ISCSI;
    std::snprintf(req.szReference, sizeof(req.szReference), "iqn.t1");
    std::snprintf(req.szReuseSpaceId, sizeof(req.szReuseSpaceId), "/dev/md6");
    std::snprintf(req.szDesc, sizeof(req.szDesc), "targets");
    req.crossEBox = 1;  // not read
    req.cacheMode = 2;
    std::snprintf(req.szCacheUUID, sizeof(req.szCacheUUID), "c-1");
    req.designedPVCount = 4;  // not copied without the VG flag
    req.pRAIDPaths = paths.get();
    req.pDisks = disks.get();
    Block b = NewBlock();
    ASSERT_EQ(ZUVOSpaceBlockInit(&req, b.get()), 0);
    EXPECT_EQ(b->spaceType, ZUVO_SPACE_TYPE_ISCSI);
    EXPECT_STREQ(b->szReference, "iqn.t1");
    EXPECT_STREQ(b->szReuseSpaceId, "/dev/md6");
    EXPECT_STREQ(b->szDesc, "targets");
    EXPECT_EQ(b->crossEBox, 0);
    EXPECT_EQ(b->cacheMode, 2);
    EXPECT_STREQ(b->szCacheUUID, "c-1");
    EXPECT_EQ(b->hasLVM, 0);
    EXPECT_EQ(b->designedPVCount, 0);
    EXPECT_EQ(SzListItems(b->pRAIDUUIDs), (std::vector<std::string>{Uuid(3), Uuid(2)}));

    // One unreadable path among those given fails the whole init, although the other is good.
    SzList bad = MakeSzList({"/dev/md2", "/dev/md9"});
    req.pRAIDPaths = bad.get();
    Block f = NewBlock();
    EXPECT_EQ(ZUVOSpaceBlockInit(&req, f.get()), -1);

    SzList uuids = MakeSzList({"n1", "n2"});
    SPACE_BLOCK_INIT_REQ restamp{};
    restamp.type = ZUVO_SPACE_BLOCK_INIT_RESTAMP;
    restamp.pRAIDUUIDs = uuids.get();
    restamp.pDisks = disks.get();
    // Lowering the version first shows that the restamp sets it. The UUIDs n1 and n2 replace the
    // two from the init before and are not appended to them.
    b->version = 3;
    ASSERT_EQ(ZUVOSpaceBlockInit(&restamp, b.get()), 0);
    EXPECT_EQ(b->version, 5);
    EXPECT_STREQ(b->szReference, "iqn.t1") << "the rest stays as the caller left it";
    EXPECT_EQ(SzListItems(b->pRAIDUUIDs), (std::vector<std::string>{"n1", "n2"}));
    // The disk list is required even though the UUIDs are already given.
    restamp.pDisks = nullptr;
    EXPECT_EQ(ZUVOSpaceBlockInit(&restamp, b.get()), -1);

    SPACE_BLOCK_INIT_REQ def{};
    def.type = ZUVO_SPACE_BLOCK_INIT_DEFAULT;
    Block d = NewBlock();
    ASSERT_EQ(ZUVOSpaceBlockInit(&def, d.get()), 0);
    EXPECT_STREQ(d->szReference, "/volume1");
    EXPECT_EQ(d->spaceType, 1);
    EXPECT_EQ(d->version, 5);
    def.type = 5;
    EXPECT_EQ(ZUVOSpaceBlockInit(&def, d.get()), -1);
    // The request is zero apart from its type, so this kind arrives without the space it needs.
    def.type = ZUVO_SPACE_BLOCK_INIT_FROM_SPACE;
    EXPECT_EQ(ZUVOSpaceBlockInit(&def, d.get()), -1);
    EXPECT_EQ(ZUVOSpaceBlockInit(nullptr, d.get()), -1);
}

// One device path and the reference it leads to. An empty reference means that the device is
// accepted but names no volume; null marks a refused device, whose reference is not compared.
struct DeviceCase {
    const char *dev;
    int result;
    const char *reference;
};

TEST_F(SpaceBlock, InitFromADeviceNamesItsVolume)
{
    // The volume number is the md number less one: md2 gives /volume1 and md100 gives /volume99.
    // md101 moves on to the X names as /volumeX1. A volume group keeps its number, vg999 giving
    // /volume999, except that vg1000 stands for /volume1. md0 and md1 are refused, since no volume
    // number of at least 1 would remain, as are vg0 and names without a number.
    const DeviceCase cases[] = {
        {"/dev/md101", 0, "/volumeX1"}, {"/dev/md2", 0, "/volume1"},  {"/dev/md100", 0, "/volume99"},
        {"/dev/vg1000", 0, "/volume1"}, {"/dev/vg3", 0, "/volume3"},  {"/dev/vg999", 0, "/volume999"},
        {"/dev/sdc3", 0, ""},           {"/dev/md1", -1, nullptr},    {"/dev/md0", -1, nullptr},
        {"/dev/vg0", -1, nullptr},      {"/dev/vgX", -1, nullptr},    {"/dev/mdfoo", -1, nullptr},
    };
    SzList disks = MakeSzList({"/dev/sda"});
    SzList uuids = MakeSzList({"u1"});
    for (const DeviceCase &c : cases) {
        SPACE_BLOCK_INIT_REQ req{};
        req.type = ZUVO_SPACE_BLOCK_INIT_FROM_DEVICE;
        // These fields are copied from the request whatever the device is: /dev/md2 also ends up
        // with the volume group path /dev/vg3.
        req.hasLVM = 1;
        std::snprintf(req.szVGPath, sizeof(req.szVGPath), "/dev/vg3");
        req.designedPVCount = 1;
        req.pRAIDUUIDs = uuids.get();
        req.pDisks = disks.get();
        req.szDevPath = const_cast<char *>(c.dev);
        Block b = NewBlock();
        EXPECT_EQ(ZUVOSpaceBlockInit(&req, b.get()), c.result) << c.dev;
        if (c.result == 0) {
            EXPECT_STREQ(b->szReference, c.reference) << c.dev;
            EXPECT_EQ(b->spaceType, 1);
            EXPECT_EQ(b->hasLVM, 1);
            EXPECT_STREQ(b->szVGPath, "/dev/vg3");
            EXPECT_EQ(SzListItems(b->pRAIDUUIDs), std::vector<std::string>{"u1"});
        }
    }
    EXPECT_TRUE(SyslogContains("Bad VG path: [/dev/vgX]"));
    EXPECT_TRUE(SyslogContains("Bad RAID path: [/dev/md0]"));
}

TEST_F(SpaceBlock, UpdateReplacesTheArrayUUIDAndWritesTheJoiningDisksToo)
{
    // An old block without UUIDs lies on sda alone. The update must read it and write it to both
    // members and to the joining disk, in the current version.
    BlockImage im;
    im.version = 1;
    im.littleEndian = true;
    im.spaceType = 1;
    im.reference = "/volume1";
    im.hasLVM = 1;
    im.vgPath = "/dev/vg1";
    im.designedPVCount = 1;
    WriteBlock("/dev/sda", im);
    Spaces sp;
    SPACE_INFO *vol = Volume(sp);
    // sdc is no member of this space, so it receives the block only because it is named here.
    SzList joining = MakeSzList({"/dev/sdc"});
    SPACE_BLOCK_UPDATE_REQ req{};
    req.pSpace = vol;
    req.pNewDisks = joining.get();
    ASSERT_EQ(ZUVOSpaceBlockUpdate(&req), 0);
    for (const char *d : {"/dev/sda", "/dev/sdb", "/dev/sdc"}) {
        Block b = NewBlock();
        ASSERT_EQ(ZUVOSpaceDiskBlockGet(d, b.get()), 1) << d;
        EXPECT_EQ(b->version, 5) << "an old block goes out in the current layout";
        EXPECT_STREQ(b->szReference, "/volume1");
        EXPECT_STREQ(b->szVGPath, "/dev/vg1");
        EXPECT_EQ(b->designedPVCount, 1);
        EXPECT_TRUE(SzListItems(b->pRAIDUUIDs).empty()) << "an old UUID not in the block changes nothing";
    }

    // The new image goes to sda only, while sdb and sdc still hold the result of the first update.
    // Reading sdc afterwards thus shows that sda's block was the source and that it was written
    // out again.
    BlockImage v5 = im;
    v5.version = 5;
    v5.littleEndian = false;
    v5.uuids = {"old-uuid", "other"};
    WriteBlock("/dev/sda", v5);
    req.szOldRAIDUUID = const_cast<char *>("old-uuid");
    req.szNewRAIDUUID = const_cast<char *>("new-uuid");
    ASSERT_EQ(ZUVOSpaceBlockUpdate(&req), 0);
    Block b = NewBlock();
    ASSERT_EQ(ZUVOSpaceDiskBlockGet("/dev/sdc", b.get()), 1);
    // The new UUID takes the place of the old one, so the order of the list stays.
    EXPECT_EQ(SzListItems(b->pRAIDUUIDs), (std::vector<std::string>{"new-uuid", "other"}));
}

TEST_F(SpaceBlock, AFailedUpdateWritesNothing)
{
    BlockImage im;
    im.reference = "/volume1";
    im.uuids = {Uuid(2)};
    WriteBlock("/dev/sda", im);
    WriteBlock("/dev/sdb", im);
    // Both members got the same image, so one copy of the bytes serves to compare either disk.
    std::vector<uint8_t> before = ReadDeviceBytes("/dev/sda", 0x5000, 2048);
    Spaces sp;
    SPACE_INFO *vol = Volume(sp);
    SzList joining = MakeSzList({"/dev/sdc"});
    SPACE_BLOCK_UPDATE_REQ req{};
    req.pSpace = vol;
    req.szAddRAIDPath = const_cast<char *>("/dev/md9");  // no such array
    req.pNewDisks = joining.get();
    // The missing array is noticed before the first write. Were it found later, some disks would
    // carry the new block and others the old one.
    EXPECT_EQ(ZUVOSpaceBlockUpdate(&req), -1);
    EXPECT_EQ(ReadDeviceBytes("/dev/sda", 0x5000, 2048), before);
    EXPECT_EQ(ReadDeviceBytes("/dev/sdb", 0x5000, 2048), before);
    Block b = NewBlock();
    EXPECT_EQ(ZUVOSpaceDiskBlockGet("/dev/sdc", b.get()), 0);

    // This space has no disks, which the log shows as ret=0. The added array path is cleared so
    // that it cannot be the cause, and the joining disk still set in the request does not make up
    // for the missing members.
    Spaces none;
    SPACE_INFO *bare = none.Add("/dev/md9", "/volume8", ZUVO_SPACE_TYPE_VOLUME);
    req.pSpace = bare;
    req.szAddRAIDPath = nullptr;
    EXPECT_EQ(ZUVOSpaceBlockUpdate(&req), -1);
    EXPECT_TRUE(SyslogContains("Failed to enum space disk: ret=0"));
    EXPECT_EQ(ZUVOSpaceBlockUpdate(nullptr), -1);
}

TEST_F(SpaceBlock, UnusedArrayPathsSkipArraysAndOtherProcessesBuilds)
{
    // With md2 and md3 from SetUp and this md4, the first two free paths are md5 and md6.
    AddRaid(MdArray(4, "raid1", 1, {{"sda5", "in_sync", "0"}}));
    SzList list = MakeSzList({});
    ZUVLSZLIST *raw = list.release();
    ASSERT_EQ(ZUVOSpacePathUnusedGet(ZUVO_SPACE_PATH_RAID, 2, &raw), 0);
    list.reset(raw);
    EXPECT_EQ(SzListItems(list.get()), (std::vector<std::string>{"/dev/md5", "/dev/md6"}));

    // The first record belongs to pid 1, a live process other than this one, so md5 is taken
    // despite its capital letters. The second carries this process's own pid and leaves md6 free.
    WriteFile("/tmp/space/space_building_1_3", "pid=1\npath=/dev/MD5\n");
    WriteFile("/tmp/space/space_building_" + std::to_string(getpid()) + "_1", "pid=" + std::to_string(getpid()) +
                                                                                 "\npath=/dev/md6\n");
    char path[16];
    ASSERT_EQ(ZUVOSpaceUnusedRAIDPathFind(path, sizeof(path)), 0);
    EXPECT_STREQ(path, "/dev/md6") << "this process's own build does not take a path";
    // "/dev/md6" needs 9 bytes with its terminator. A buffer of 5 is an error, and no shortened
    // path is reported as a success.
    EXPECT_EQ(ZUVOSpaceUnusedRAIDPathFind(path, 5), -1) << "a buffer that cannot hold it";
    EXPECT_EQ(ZUVOSpaceUnusedRAIDPathFind(nullptr, 16), -1);

    raw = list.release();
    // Asking for no paths succeeds and adds nothing, and the refused type adds nothing either, so
    // the list still holds the two paths from the first call.
    EXPECT_EQ(ZUVOSpacePathUnusedGet(ZUVO_SPACE_PATH_RAID, 0, &raw), 0);
    EXPECT_EQ(ZUVOSpacePathUnusedGet(7, 1, &raw), -1);
    EXPECT_TRUE(SyslogContains("Bad parameters: type=7"));
    list.reset(raw);
    EXPECT_EQ(list->nItem, 2);
    ZUVLSZLIST *none = nullptr;
    EXPECT_EQ(ZUVOSpacePathUnusedGet(ZUVO_SPACE_PATH_RAID, 1, &none), -1);
}

}  // namespace
