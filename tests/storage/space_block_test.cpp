/*
 * Exercises reading, writing, clearing and resetting the space block that sits at byte 0x5000 of a
 * disk. A BlockImage serves as the expected value: EncodeBlock or WriteBlock turns it into disk
 * bytes, the library reads or writes the same place, and Decoded turns a library block back into
 * an image for ExpectSame. AsReadInLayout bridges the layout versions by dropping what an older
 * one cannot hold. A read answers 1 for a block, 0 for none and -1 for an error, and the tests
 * keep the last two strictly apart. Each test adds its disks first, since the device calls work on
 * those.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/space_block_fixture.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/write_faults.h"
#include "zuvostorage/space_block.h"

using namespace zuvo::test;

namespace {

// unique_ptr skips its deleter for a null pointer, so freeing null is tested by a direct call in
// AllocResetAndFree instead.
struct BlockFree {
    void operator()(ZUVO_BLOCK *p) const { ZUVOSpaceBlockFree(p); }
};
using Block = std::unique_ptr<ZUVO_BLOCK, BlockFree>;

Block NewBlock()
{
    // The block is as allocated, not reset: its version is 0, while ZUVOSpaceBlockReset gives 5.
    // Tests that write a block must therefore reset it or set the version themselves.
    Block b(ZUVOSpaceBlockAlloc());
    EXPECT_NE(b, nullptr);
    return b;
}

// Four bays sda..sdd; the boot device has a port kind of its own.
void FourBays()
{
    SetPortMaps(0x30000, 0x10, 0xf);
    // Each disk has 1 << 20 = 1048576 bytes, far more than 0x5000 = 20480 plus a block, so reads
    // here never meet the end of the disk. Tests that need that add a smaller disk.
    for (const char *d : {"sda", "sdb", "sdc", "sdd"}) {
        AddDisk(d, 1 << 20);
    }
}

// Every field of a block, as read.
BlockImage Decoded(const ZUVO_BLOCK &b)
{
    BlockImage im;
    im.magic = b.szMagic;
    im.version = b.version;
    im.spaceType = b.spaceType;
    im.reference = b.szReference;
    im.reuseSpaceId = b.szReuseSpaceId;
    im.desc = b.szDesc;
    im.crossEBox = b.crossEBox;
    im.cacheMode = b.cacheMode;
    im.cacheUUID = b.szCacheUUID;
    im.hasLVM = b.hasLVM;
    im.vgPath = b.szVGPath;
    im.vgUUID = b.szVGUUID;
    im.designedPVCount = b.designedPVCount;
    // The items come out in list order, and ExpectSame compares them as a sequence, so a reader
    // that reversed the UUIDs would fail.
    im.uuids = SzListItems(b.pRAIDUUIDs);
    return im;
}

// Takes the expected image first. The checks are EXPECT, so one run shows every field that
// differs. littleEndian and uuidCount are left out because they only steer the encoding and
// Decoded does not fill them.
void ExpectSame(const BlockImage &want, const BlockImage &got)
{
    EXPECT_EQ(got.magic, want.magic);
    EXPECT_EQ(got.version, want.version);
    EXPECT_EQ(got.spaceType, want.spaceType);
    EXPECT_EQ(got.reference, want.reference);
    EXPECT_EQ(got.reuseSpaceId, want.reuseSpaceId);
    EXPECT_EQ(got.desc, want.desc);
    EXPECT_EQ(got.crossEBox, want.crossEBox);
    EXPECT_EQ(got.cacheMode, want.cacheMode);
    EXPECT_EQ(got.cacheUUID, want.cacheUUID);
    EXPECT_EQ(got.hasLVM, want.hasLVM);
    EXPECT_EQ(got.vgPath, want.vgPath);
    EXPECT_EQ(got.vgUUID, want.vgUUID);
    EXPECT_EQ(got.designedPVCount, want.designedPVCount);
    EXPECT_EQ(got.uuids, want.uuids);
}

// A pool on two arrays, with every field of version 5 set.
BlockImage FullBlock(int version)
{
    // The values differ from those a reset leaves, so a field that was not read shows up:
    // cacheMode is 1 where a reset gives 3, and hasLVM is 1 where a reset gives 0. Keep that when
    // changing a value.
    BlockImage im;
    im.version = version;
    im.spaceType = 4;
    im.reference = "@storage_pool";
    im.reuseSpaceId = "/dev/md7";
    im.desc = "media pool";
    im.crossEBox = 1;
    im.cacheMode = 1;
    im.cacheUUID = "cache-uuid-1";
    im.hasLVM = 1;
    im.vgPath = "/dev/vg1";
    im.vgUUID = "Xy12-ab34";
    im.designedPVCount = 2;
    im.uuids = {"1a2b3c4d:5e6f7a8b:9c0d1e2f:3a4b5c6d", "aaaa0000:bbbb1111:cccc2222:dddd3333"};
    return im;
}

// What a reader keeps of a block in an older layout: the fields the layout lacks stay as reset.
BlockImage AsReadInLayout(BlockImage im)
{
    // The conditions add up for older versions. Version 3 loses reuseSpaceId, desc and the cache
    // fields but keeps crossEBox = 1; version 2 loses crossEBox as well; version 1 passes through
    // all four branches and ends without UUIDs too. Version 5 comes back unchanged.
    if (im.version < 4) {
        im.reuseSpaceId.clear();
        im.desc.clear();
    }
    if (im.version < 3) {
        im.crossEBox = 0;
    }
    if (im.version < 5) {
        im.cacheMode = 3;
        im.cacheUUID.clear();
    }
    if (im.version == 1) {
        im.uuids.clear();
    }
    return im;
}

// The name doubles as the gtest case name, so it must be unique and hold only letters and digits.
// PrintTo makes gtest show it in place of the raw bytes of the struct.
struct ReadCase {
    const char *name;
    int version;
    bool littleEndian;
    friend void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }
};

class BlockRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BlockRead, EveryLayoutReadsItsOwnFields)
{
    FourBays();
    BlockImage im = FullBlock(GetParam().version);
    im.littleEndian = GetParam().littleEndian;
    // The block goes to the whole disk sdb but is read through sdb3, so the reader has to map the
    // partition to its disk before it seeks to 0x5000.
    WriteBlock("/dev/sdb", im);
    Block b = NewBlock();
    ASSERT_EQ(ZUVOSpaceDiskBlockGet("/dev/sdb3", b.get()), 1) << "a partition path reads its whole disk";
    BlockImage want = AsReadInLayout(im);
    ExpectSame(want, Decoded(*b));
}

// Only version 1 appears in both byte orders, as it is the one layout whose integers the reader
// may swap.
INSTANTIATE_TEST_SUITE_P(Layouts, BlockRead,
                         ::testing::Values(ReadCase{"V1", 1, false}, ReadCase{"V1LeastSignificantFirst", 1, true},
                                           ReadCase{"V2", 2, false}, ReadCase{"V3", 3, false},
                                           ReadCase{"V4", 4, false}, ReadCase{"V5", 5, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Despite the shared name this does not clash with the fixture class: gtest registers the
// parameterized tests as Layouts/BlockRead.
TEST(BlockRead, OnlyVersionOneIntegersAreSwapped)
{
    FourBays();
    BlockImage v2 = FullBlock(2);
    // These values look like small numbers stored the wrong way round: swapped, 0x03000000 would
    // become 3 and 0x01000000 would become 1. A reader that applied the version 1 rule to version
    // 2 would return those.
    v2.designedPVCount = 0x03000000;
    v2.spaceType = 0x01000000;
    WriteBlock("/dev/sda", v2);
    Block b = NewBlock();
    ASSERT_EQ(ZUVOSpaceDiskBlockGet("/dev/sda", b.get()), 1);
    EXPECT_EQ(b->designedPVCount, 0x03000000);
    EXPECT_EQ(b->spaceType, 0x01000000);

    BlockImage v1 = FullBlock(1);
    v1.littleEndian = true;
    v1.spaceType = 2;
    v1.hasLVM = 0;  // zero either way round: the rule looks at each word on its own
    v1.designedPVCount = 3;
    WriteBlock("/dev/sdb", v1);
    // Reads into the block that still holds the version 2 result, so the second read must also
    // replace old values, such as hasLVM going from 1 to 0.
    ASSERT_EQ(ZUVOSpaceDiskBlockGet("/dev/sdb", b.get()), 1);
    EXPECT_EQ(b->version, 1);
    EXPECT_EQ(b->spaceType, 2);
    EXPECT_EQ(b->hasLVM, 0);
    EXPECT_EQ(b->designedPVCount, 3);
}

// A result of 0 means the disk holds no block, and -1 means something is there that cannot be
// used.
struct NoBlockCase {
    const char *name;
    std::vector<uint8_t> bytes;  // at 0x5000 of sda
    int result;
    const char *log;             // a line the reader logs, or nullptr
    bool lvmGroupCut = false;    // the block ends inside the LVM group
    friend void PrintTo(const NoBlockCase &c, std::ostream *os) { *os << c.name; }
};

BlockImage WithVersion(int version)
{
    BlockImage im = FullBlock(5);
    im.version = version;
    return im;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t n)
{
    // resize pads with zeros when n is larger than the input, so n must stay below the encoded
    // size for this to be a cut.
    bytes.resize(n);
    return bytes;
}

class BlockBadInput : public ::testing::TestWithParam<NoBlockCase> {};

// Each damaged block sits at the very end of the disk, so a reader that trusts it runs into the end.
TEST_P(BlockBadInput, IsNoBlockOrAnErrorAndNeverAHalfReadBlock)
{
    FourBays();
    const NoBlockCase &c = GetParam();
    // Adds sdc anew with a size that ends exactly at the last given byte. For the ten bytes of
    // ShortMagic that is 20480 + 10 = 20490, so the read of the magic already comes up short.
    AddDisk("sdc", 0x5000 + c.bytes.size());
    WriteDeviceBytes("/dev/sdc", 0x5000, c.bytes);
    Block b = NewBlock();
    EXPECT_EQ(ZUVOSpaceDiskBlockGet("/dev/sdc", b.get()), c.result);
    if (c.log != nullptr) {
        EXPECT_TRUE(SyslogContains(c.log)) << c.log;
    }
    // The image had hasLVM = 1 and that integer lies before the cut, yet the caller must see 0:
    // the group is taken over as a whole or not at all.
    if (c.lvmGroupCut) {
        EXPECT_EQ(b->hasLVM, 0) << "integers of a group that was not read whole are not kept";
        EXPECT_EQ(b->designedPVCount, 0);
    }
}

BlockImage HugeCount()
{
    BlockImage im = FullBlock(5);
    // Claims 2147483647 UUIDs while only two follow. The reader has to stop with an error at the
    // end of the disk.
    im.uuidCount = 0x7fffffff;
    return im;
}
BlockImage NegativeCount()
{
    BlockImage im = FullBlock(3);
    // A negative count is refused with a different log line from the one for a list that ends
    // early, which shows that the count itself is checked.
    im.uuidCount = -5;
    return im;
}
BlockImage WrongMagic()
{
    BlockImage im = FullBlock(5);
    // Only the last letter differs from the real magic, so comparing a shorter prefix would
    // wrongly accept it.
    im.magic = "QUINTARA_SUPER_BLOCX";
    return im;
}

// Zeros, a foreign magic and version 0 count as no block and expect no particular log line, while
// version 7 behind a good magic is an error. The log texts are matched literally, odd wording
// included, so changing a message in the library means changing it here.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockBadInput,
    ::testing::Values(NoBlockCase{"Zeros", std::vector<uint8_t>(2048, 0), 0, nullptr},
                      NoBlockCase{"WrongMagic", EncodeBlock(WrongMagic()), 0, nullptr},
                      NoBlockCase{"VersionZero", EncodeBlock(WithVersion(0)), 0, nullptr},
                      NoBlockCase{"VersionSeven", EncodeBlock(WithVersion(7)), -1, "bad zuvoblock version 7 of /dev/sdc"},
                      NoBlockCase{"ShortMagic", std::vector<uint8_t>(10, 'Q'), -1, "failed to read zuvoblock into /dev/sdc"},
                      NoBlockCase{"CutInSpaceGroup", Cut(EncodeBlock(FullBlock(5)), 900), -1,
                                  "failed to read space info from disk zuvoblock"},
                      NoBlockCase{"CutAfterHasLVM", Cut(EncodeBlock(FullBlock(5)), 1240), -1,
                                  "failed to read LVM info into disk zuvoblock", true},
                      NoBlockCase{"CutInUUIDs", Cut(EncodeBlock(FullBlock(4)), 1368 + 64 + 10), -1,
                                  "failed to read RAID Count from disk zuvoblock"},
                      NoBlockCase{"HugeUUIDCount", EncodeBlock(HugeCount()), -1,
                                  "failed to read RAID Count from disk zuvoblock"},
                      NoBlockCase{"NegativeUUIDCount", EncodeBlock(NegativeCount()), -1,
                                  "failed to read zuvoblock from /dev/sdc"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BlockRead, RefusesTheBootDeviceAndDisksItCannotOpen)
{
    FourBays();
    AddDisk("zuvoboot", 1 << 20);
    // A valid block is placed on the boot device so that the -1 below can only come from the
    // refusal, not from an absent block.
    WriteBlock("/dev/zuvoboot", FullBlock(5));
    Block b = NewBlock();
    EXPECT_EQ(ZUVOSpaceDiskBlockGet("/dev/zuvoboot1", b.get()), -1);
    EXPECT_TRUE(SyslogContains("bad paramters: disk path: /dev/zuvoboot1"));
    EXPECT_EQ(ZUVOSpaceDiskBlockGet("/dev/sdq", b.get()), -1) << "a USB port without a disk";
    EXPECT_TRUE(SyslogContains("Failed to open path: /dev/sdq"));
    EXPECT_EQ(ZUVOSpaceDiskBlockGet("/dev/hda", b.get()), -1) << "a disk whose port cannot be told";
    EXPECT_EQ(ZUVOSpaceDiskBlockGet(nullptr, b.get()), -1);
    EXPECT_EQ(ZUVOSpaceDiskBlockGet("/dev/sda", nullptr), -1);
}

// Versions 3 to 5 keep their layout when written; 1 and 2 go out as version 5.
struct WriteCase {
    const char *name;
    int version;       // of the block in memory
    int writtenAs;     // the layout expected on disk
    friend void PrintTo(const WriteCase &c, std::ostream *os) { *os << c.name; }
};

class BlockWrite : public ::testing::TestWithParam<WriteCase> {};

// Byte for byte against the layout tables, then read back.
TEST_P(BlockWrite, WritesTheLayoutOfItsVersion)
{
    FourBays();
    const WriteCase &c = GetParam();
    BlockImage im = FullBlock(c.version);
    Block b = NewBlock();
    std::snprintf(b->szMagic, sizeof(b->szMagic), "%s", im.magic.c_str());
    b->version = c.version;
    b->spaceType = im.spaceType;
    std::snprintf(b->szReference, sizeof(b->szReference), "%s", im.reference.c_str());
    std::snprintf(b->szReuseSpaceId, sizeof(b->szReuseSpaceId), "%s", im.reuseSpaceId.c_str());
    std::snprintf(b->szDesc, sizeof(b->szDesc), "%s", im.desc.c_str());
    b->crossEBox = im.crossEBox;
    b->cacheMode = im.cacheMode;
    std::snprintf(b->szCacheUUID, sizeof(b->szCacheUUID), "%s", im.cacheUUID.c_str());
    b->hasLVM = im.hasLVM;
    std::snprintf(b->szVGPath, sizeof(b->szVGPath), "%s", im.vgPath.c_str());
    std::snprintf(b->szVGUUID, sizeof(b->szVGUUID), "%s", im.vgUUID.c_str());
    b->designedPVCount = im.designedPVCount;
    for (const std::string &u : im.uuids) {
        ZUVLCSzListPush(&b->pRAIDUUIDs, u.c_str());
    }
    // Fills the area with 0xEE first. Padding that the writer skips would then differ from the
    // zeros in the encoded image, and the first byte after the block shows whether it wrote too
    // far.
    WriteDeviceBytes("/dev/sda", 0x5000, std::vector<uint8_t>(4096, 0xEE));
    SzList disks = MakeSzList({"/dev/sda", "/dev/sdb3"});
    ASSERT_EQ(ZUVOSpaceDiskBlockSet(disks.get(), b.get()), 0);

    BlockImage expected = im;
    // Only the version changes. For a block of version 1 or 2 in memory, the fields its own layout
    // lacks, such as the cache UUID, are still expected on disk, because version 5 has room for
    // them.
    expected.version = c.writtenAs;
    std::vector<uint8_t> want = EncodeBlock(expected);
    for (const char *disk : {"/dev/sda", "/dev/sdb"}) {
        EXPECT_EQ(ReadDeviceBytes(disk, 0x5000, want.size()), want) << disk;
    }
    EXPECT_EQ(ReadDeviceBytes("/dev/sda", 0x5000 + want.size(), 1), std::vector<uint8_t>{0xEE})
        << "nothing is written past the block";

    Block back = NewBlock();
    ASSERT_EQ(ZUVOSpaceDiskBlockGet("/dev/sdb", back.get()), 1);
    ExpectSame(AsReadInLayout(expected), Decoded(*back));
}

INSTANTIATE_TEST_SUITE_P(Versions, BlockWrite,
                         ::testing::Values(WriteCase{"V5", 5, 5}, WriteCase{"V4", 4, 4}, WriteCase{"V3", 3, 3},
                                           WriteCase{"V2GoesOutAsV5", 2, 5}, WriteCase{"V1GoesOutAsV5", 1, 5}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BlockWrite, StopsAtTheBootDeviceAndSkipsWholeDiskMembersOfOldUnitArrays)
{
    FourBays();
    AddDisk("zuvoboot", 1 << 20);
    AddMdArray(101, {{"sdc"}});
    AddMdArray(2, {{"sdd"}});
    Block b = NewBlock();
    // Reset sets version 5 but empties the magic, so the magic must be filled in afterwards or a
    // later read would not recognise the block.
    ZUVOSpaceBlockReset(b.get());
    std::snprintf(b->szMagic, sizeof(b->szMagic), "%s", "QUINTARA_SUPER_BLOCK");
    b->spaceType = 1;
    // The order matters. sdc is passed over without an error, sdd is written, zuvoboot ends the
    // call with -1, and sda is never reached. What was written before the refusal stays on disk.
    SzList disks = MakeSzList({"/dev/sdc", "/dev/sdd", "/dev/zuvoboot", "/dev/sda"});
    EXPECT_EQ(ZUVOSpaceDiskBlockSet(disks.get(), b.get()), -1);
    EXPECT_TRUE(SyslogContains("bad paramters: disk path: /dev/zuvoboot"));

    Block back = NewBlock();
    EXPECT_EQ(ZUVOSpaceDiskBlockGet("/dev/sdc", back.get()), 0) << "a whole-disk member of md101 is left alone";
    EXPECT_EQ(ZUVOSpaceDiskBlockGet("/dev/sdd", back.get()), 1) << "a member of md2 is written";
    EXPECT_EQ(ZUVOSpaceDiskBlockGet("/dev/sda", back.get()), 0) << "disks after the refused one are not written";
    EXPECT_EQ(ReadDeviceBytes("/dev/zuvoboot", 0x5000, 64), std::vector<uint8_t>(64, 0));
}

TEST(BlockWrite, AFailedWriteIsReportedAtThatDisk)
{
    FourBays();
    // The limit falls 700 bytes into the block, so a block of at least 1368 bytes cannot be
    // written whole. The lambda turns the expected -1 into 0, which makes rc 0 mean that the
    // failure was reported.
    int rc = RunWithFileSizeLimit(0x5000 + 700, [] {
        Block b(ZUVOSpaceBlockAlloc());
        ZUVOSpaceBlockReset(b.get());
        std::snprintf(b->szMagic, sizeof(b->szMagic), "%s", "QUINTARA_SUPER_BLOCK");
        SzList disks = MakeSzList({"/dev/sda", "/dev/sdb"});
        return ZUVOSpaceDiskBlockSet(disks.get(), b.get()) == -1 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(SyslogContains("failed to write zuvoblock into /dev/sda"));
    EXPECT_FALSE(SyslogContains("failed to write zuvoblock into /dev/sdb"));
}

TEST(BlockRemove, WritesTheEmptyVersionFourLayout)
{
    FourBays();
    WriteBlock("/dev/sda", FullBlock(5));
    WriteBlock("/dev/sdb", FullBlock(3));
    std::vector<uint8_t> old = EncodeBlock(FullBlock(5));
    SzList disks = MakeSzList({"/dev/sda", "/dev/sdb"});
    ASSERT_EQ(ZUVOSpaceDiskBlockRemove(disks.get()), 0);
    EXPECT_EQ(ReadDeviceBytes("/dev/sda", 0x5000, 1368), std::vector<uint8_t>(1368, 0));
    // The two UUIDs lie behind the first 1368 bytes and survive the clear. The disk still reads as
    // empty, because the magic in front of them is gone.
    EXPECT_EQ(ReadDeviceBytes("/dev/sda", 0x5000 + 1368, old.size() - 1368),
              std::vector<uint8_t>(old.begin() + 1368, old.end()))
        << "the clear writes 1368 bytes and no more";
    Block b = NewBlock();
    EXPECT_EQ(ZUVOSpaceDiskBlockGet("/dev/sda", b.get()), 0);
    EXPECT_EQ(ZUVOSpaceDiskBlockGet("/dev/sdb", b.get()), 0);

    SzList boot = MakeSzList({"/dev/zuvoboot"});
    EXPECT_EQ(ZUVOSpaceDiskBlockRemove(boot.get()), -1);
    EXPECT_TRUE(SyslogContains("Failed to clean zuvo block"));
}

TEST(BlockRecord, AllocResetAndFree)
{
    Block b = NewBlock();
    EXPECT_EQ(b->version, 0);
    EXPECT_EQ(b->cacheMode, 3);
    EXPECT_STREQ(b->szMagic, "");
    ASSERT_NE(b->pRAIDUUIDs, nullptr);
    ZUVLCSzListPush(&b->pRAIDUUIDs, "u1");
    std::snprintf(b->szVGPath, sizeof(b->szVGPath), "/dev/vg1");
    std::snprintf(b->szMagic, sizeof(b->szMagic), "x");
    b->hasLVM = 1;
    ZUVOSpaceBlockReset(b.get());
    EXPECT_EQ(b->version, 5);
    EXPECT_EQ(b->cacheMode, 3);
    EXPECT_EQ(b->hasLVM, 0);
    EXPECT_STREQ(b->szVGPath, "");
    EXPECT_STREQ(b->szMagic, "");
    // Reset empties the UUID list but leaves a list in place, so it can be pushed to again without
    // a new allocation.
    EXPECT_EQ(b->pRAIDUUIDs->nItem, 0);
    ZUVOSpaceBlockFree(nullptr);
}

TEST(RAIDBlock, TakesTheFirstMemberThatHoldsABlock)
{
    FourBays();
    for (const char *d : {"sda", "sdb", "sdc"}) {
        AddPartition(d, 5, 1 << 19);
    }
    // The three members cover the three answers in turn: sda holds nothing (0), sdb has an
    // unusable version (-1, logged), and sdc has the block. Neither of the first two may end the
    // search.
    WriteDeviceBytes("/dev/sdb", 0x5000, EncodeBlock(WithVersion(7)));
    BlockImage im = FullBlock(5);
    im.reference = "/volume2";
    WriteBlock("/dev/sdc", im);
    RAID_INFO *raid = ZUVORAIDInfoAlloc();
    // Members are pushed at the head: they read sda5, sdb5, sdc5.
    for (const char *m : {"/dev/sdc5", "/dev/sdb5", "/dev/sda5"}) {
        RAID_DISK *d = ZUVORAIDDiskListAlloc();
        std::snprintf(d->szPath, sizeof(d->szPath), "%s", m);
        ZUVORAIDDiskListPush(&raid->pDisks, d);
    }
    Block b = NewBlock();
    EXPECT_EQ(ZUVOSpaceRAIDBlockGet(raid, b.get()), 1);
    EXPECT_STREQ(b->szReference, "/volume2");
    EXPECT_TRUE(SyslogContains("Failed to get ZUVO-block of '/dev/sdb5'"));

    // Zeroing 64 bytes wipes the magic of the only good block. The result is then 0 and not -1,
    // although sdb still fails: an error on one member does not become the answer for the array.
    WriteDeviceBytes("/dev/sdc", 0x5000, std::vector<uint8_t>(64, 0));
    EXPECT_EQ(ZUVOSpaceRAIDBlockGet(raid, b.get()), 0);
    EXPECT_EQ(ZUVOSpaceRAIDBlockGet(nullptr, b.get()), -1);
    ZUVORAIDInfoFree(raid);
}

}  // namespace
