/*
 * Checks how data partitions are planned for disks that join a space, from plain layer arithmetic
 * to partitions made on an appliance fixture. A planner builds PARTITION_LIST nodes through the
 * head inside a Plan, entries() copies that list into values that can be compared, and Plan frees
 * the nodes when it goes out of scope. The first three tests need no disks; the later ones call
 * BuildAppliance4() first, because their expected sizes and disk names come from it. The creation
 * test also depends on its order: clean, then system partitions, then data partitions.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "storage/plan/plan_internal.h"
#include "tests/support/appliance4_fixture.h"
#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/space_block_fixture.h"
#include "tests/support/storage_fixture.h"
#include "zuvostorage/plan.h"
#include "zuvostorage/space_task.h"

using namespace zuvo::test;

namespace {

// The layer size rule written out: whole cylinders, 32-aligned, less the table reserve.
unsigned long long Layer(unsigned long long u)
{
    // With u = 3000000 the remainder by 16065 is 11910, which leaves 2988090; rounding down to a
    // multiple of 32 gives 2988064, and less 16096 the layer is 2971968. The arithmetic is
    // unsigned, so the rounded value must not be below 16096: u = 20000 rounds to 16064 and would
    // wrap.
    return (u - u % 16065) / 32 * 32 - 16096;
}

// Owns the list that the calls under test build through &head, so a failed ASSERT that leaves the
// test early still frees it. Keep it uncopied: a copy would share head and both destructors would
// free it.
struct Plan {
    PARTITION_LIST *head = nullptr;
    ~Plan() { ZUVOSpacePartitionListFree(head); }
    struct Entry {
        int partNo;
        unsigned long long size;
        std::vector<std::string> disks;
        // Disk order counts here, because vectors compare element by element; an expected entry
        // must name its disks in the order the planner lists them.
        bool operator==(const Entry &) const = default;
    };
    std::vector<Entry> entries() const
    {
        std::vector<Entry> v;
        for (const PARTITION_LIST *p = head; p; p = p->pNext) {
            v.push_back({p->partNo, p->ullSize, SzListItems(p->pDisks)});
        }
        return v;
    }
};

// All three sizes get the same number, so a case describes a disk by its free room alone. Fields
// not set here are zero.
SPACE_DISK_SIZE Disk(const char *name, unsigned long long unalloc)
{
    SPACE_DISK_SIZE d{};
    std::snprintf(d.szDisk, sizeof d.szDisk, "%s", name);
    d.ullSize = d.ullAlignedSize = d.ullUnalloc = unalloc;
    return d;
}

TEST(SpaceKZRPlan, LayersOverDisksOfDifferentSizes)
{
    using zuvo::storage::detail::SpaceKZRPlan;
    const unsigned long long A = 3000000;  // above the floor of 2097151 sectors
    // In the first case each 2A disk still has A left after the layer it shares with sda, so the
    // second layer is Layer(A) again and not Layer(2 * A).
    struct Case {
        const char *name;
        int redundancy;
        std::vector<SPACE_DISK_SIZE> disks;
        std::vector<Plan::Entry> expected;
    } cases[] = {
        {"A, 2A, 2A: a layer on all, then one on the larger two",
         1,
         {Disk("/dev/sda", A), Disk("/dev/sdb", 2 * A), Disk("/dev/sdc", 2 * A)},
         {{5, Layer(A), {"/dev/sda", "/dev/sdb", "/dev/sdc"}}, {6, Layer(A), {"/dev/sdb", "/dev/sdc"}}}},
        {"what is left at the floor takes no part",
         1,
         {Disk("/dev/sda", A), Disk("/dev/sdb", A + 2097151), Disk("/dev/sdc", A + 2097151)},
         {{5, Layer(A), {"/dev/sda", "/dev/sdb", "/dev/sdc"}}}},
        {"two redundant disks need four disks a layer", 2,
         {Disk("/dev/sda", A), Disk("/dev/sdb", A), Disk("/dev/sdc", A)}, {}},
        {"a lone disk", 1, {Disk("/dev/sda", A)}, {{5, Layer(A), {"/dev/sda"}}}},
        // Less than a cylinder plus the reserve: no layer rather than a size that wraps round.
        {"a lone disk with almost nothing left", 1, {Disk("/dev/sda", 20000)}, {}},
        {"disks without room are left out", 1, {Disk("/dev/sda", 0), Disk("/dev/sdb", A)}, {{5, Layer(A), {"/dev/sdb"}}}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        Plan plan;
        // The 5 is the partition number of the first layer; the second layer of the first case
        // goes on with 6.
        KZR_PLAN_REQ req{5, c.redundancy, 0, static_cast<int>(c.disks.size()), nullptr, c.disks.data(), &plan.head};
        // A plan without layers is still a success: three disks with redundancy 2 return 0 and
        // leave the list empty.
        ASSERT_EQ(SpaceKZRPlan(&req), 0);
        EXPECT_EQ(plan.entries(), c.expected);
    }
    // An unknown redundancy fails and appends nothing to a plan that already holds entries.
    Plan plan;
    // One entry is there before the call, so a count of 1 afterwards shows that nothing was added
    // and that the old entry was not dropped.
    plan.head = ZUVOSpacePartitionListAlloc();
    std::vector<SPACE_DISK_SIZE> two = {Disk("/dev/sda", A), Disk("/dev/sdb", A)};
    KZR_PLAN_REQ bad{5, 3, 0, 2, nullptr, two.data(), &plan.head};
    EXPECT_EQ(SpaceKZRPlan(&bad), -1);
    EXPECT_EQ(plan.entries().size(), 1u);
}

TEST(SpaceDiskReservedSize, FlagsAddUp)
{
    // The request takes the layout by pointer, so each value needs a variable; the rows without
    // ZUVO_DISK_RESERVED_SYSTEM pass null.
    int v1 = 1, v2 = 2, v6 = 6, v9 = 9;
    const struct {
        int flags;
        unsigned long long size;
        int *layout;
        unsigned long long expected;
    } cases[] = {
        {ZUVO_DISK_RESERVED_SYSTEM, 0, &v1, 2634660},
        {ZUVO_DISK_RESERVED_SYSTEM, 0, &v2, 6281415},
        {ZUVO_DISK_RESERVED_SYSTEM, 0, &v6, 9430155},
        {ZUVO_DISK_RESERVED_SYSTEM, 0, &v9, 0x900000},
        {ZUVO_DISK_RESERVED_TABLE | ZUVO_DISK_RESERVED_ALIGN, 1000037, nullptr, 16096 + 5},
        {ZUVO_DISK_RESERVED_ALIGN, 0, nullptr, 0},  // no size to align
    };
    for (const auto &c : cases) {
        // Two flags give a sum: 1000037 is 31251 * 32 + 5, so alignment reserves 5 sectors on top
        // of the 16096 for the table.
        SPACE_DISK_RESERVED_REQ req{c.flags, c.size, c.layout};
        EXPECT_EQ(ZUVOSpaceDiskReservedSizeGet(&req), c.expected) << c.flags << " " << c.size;
    }
    EXPECT_EQ(ZUVOSpaceDiskReservedSizeGet(nullptr), 0u);
}

TEST(SpaceDiskDataPartitionType, ByArrangement)
{
    // The mixed layout is decided by the md number: 101 gives whole disks, 2 a primary partition.
    // The other layouts get by with null, but the mixed one returns -1 without a number.
    int md2 = 2, md101 = 101, type = 0;
    const struct {
        int layout;
        int *md;
        int expected;
    } cases[] = {{ZUVO_SPACE_LAYOUT_EBOX_OLD, nullptr, ZUVO_DATA_PART_WHOLE},
                 {ZUVO_SPACE_LAYOUT_EBOX_MIXED, &md101, ZUVO_DATA_PART_WHOLE},
                 {ZUVO_SPACE_LAYOUT_EBOX_MIXED, &md2, ZUVO_DATA_PART_PRIMARY},
                 {ZUVO_SPACE_LAYOUT_KZR, nullptr, ZUVO_DATA_PART_KZR},
                 {ZUVO_SPACE_LAYOUT_RAID, nullptr, ZUVO_DATA_PART_PRIMARY}};
    for (const auto &c : cases) {
        ASSERT_EQ(ZUVOSpaceDiskDataPartitionTypeGet(c.layout, c.md, &type), 0);
        EXPECT_EQ(type, c.expected) << c.layout;
    }
    EXPECT_EQ(ZUVOSpaceDiskDataPartitionTypeGet(ZUVO_SPACE_LAYOUT_EBOX_MIXED, nullptr, &type), -1);
}

// The pool of the appliance as the listing gives it.
struct Pool {
    SPACE_INFO *list = nullptr;
    // Points into list, so it is not freed on its own.
    SPACE_INFO *space = nullptr;
    Pool()
    {
        // EXPECT rather than ASSERT, since a fatal assertion cannot return from a constructor; the
        // test therefore checks space for null before using it.
        EXPECT_EQ(ZUVOSpaceInfoGet("/dev/vg1", &list), 1);
        space = list;
    }
    ~Pool() { ZUVOSpaceInfoListFree(list); }
};

TEST(SpaceDiskDataPartitionPlan, NewDisksOfALayeredPoolFollowItsLayersThenGetNewOnes)
{
    BuildAppliance4();
    Pool pool;
    ASSERT_NE(pool.space, nullptr);
    ASSERT_EQ(pool.space->raidLayout, ZUVO_SPACE_LAYOUT_KZR);
    SzList disks = MakeSzList({"/dev/sdeb", "/dev/sdfa", "/dev/sdfb"});
    DATA_PARTITION_PLAN_REQ req{};
    req.redundancy = 1;
    req.raidLayoutType = ZUVO_SPACE_LAYOUT_KZR;
    req.pDisks = disks.get();
    req.pSpace = pool.space;
    Plan plan;
    int type = 0;
    ASSERT_EQ(ZUVOSpaceDiskDataPartitionPlan(&req, &plan.head, &type), 0);
    EXPECT_EQ(type, ZUVO_DATA_PART_KZR);
    PartitionSpan p5 = Appliance4Partition("sdb", 5), p6 = Appliance4Partition("sdb", 6);
    // The 32 GiB disks have room past the end of partition 6 (aligned size less that end less 1).
    unsigned long long left = kDisk32G - (p6.start + p6.size - 1) - 1;
    auto e = plan.entries();
    ASSERT_EQ(e.size(), 3u);
    // The existing layers keep the exact sizes of sdb's partitions; only the third entry is
    // computed with Layer(). The 16 GiB disk sdeb gets partition 5 and then drops out, while the
    // two 32 GiB disks go on.
    EXPECT_EQ(e[0], (Plan::Entry{5, p5.size, {"/dev/sdeb", "/dev/sdfa", "/dev/sdfb"}}));
    EXPECT_EQ(e[1], (Plan::Entry{6, p6.size, {"/dev/sdfa", "/dev/sdfb"}}));
    // The pool's own disks have no room left; the new layer starts at partition 7.
    EXPECT_EQ(e[2], (Plan::Entry{7, Layer(left), {"/dev/sdfa", "/dev/sdfb"}}));
}

TEST(SpaceDiskDataPartitionPlan, SimpleArraysTakeTheSmallestDiskOrOnePartitionEach)
{
    BuildAppliance4();
    SzList disks = MakeSzList({"/dev/sdfa", "/dev/sdeb"});
    // In sectors, what a disk offers once its system area is taken off. The whole-disk row below
    // expects kDisk16G without that deduction, and -1 in place of a partition number.
    const unsigned long long free16 = kDisk16G - kSystemArea, free32 = kDisk32G - kSystemArea;
    // RAID 1 makes one entry over both disks at the smaller size. RAID 0 gives each disk an entry
    // of its own with all its room, both numbered 3.
    const struct {
        int layout, level;
        int md;
        std::vector<Plan::Entry> expected;
    } cases[] = {
        {ZUVO_SPACE_LAYOUT_RAID, ZUVO_RAID_LEVEL_1, 2, {{3, free16, {"/dev/sdfa", "/dev/sdeb"}}}},
        {ZUVO_SPACE_LAYOUT_RAID, ZUVO_RAID_LEVEL_0, 2, {{3, free32, {"/dev/sdfa"}}, {3, free16, {"/dev/sdeb"}}}},
        {ZUVO_SPACE_LAYOUT_EBOX_OLD, ZUVO_RAID_LEVEL_1, 101, {{-1, kDisk16G, {"/dev/sdfa", "/dev/sdeb"}}}},
    };
    for (const auto &c : cases) {
        DATA_PARTITION_PLAN_REQ req{};
        req.raidLayoutType = c.layout;
        req.pDisks = disks.get();
        int level = c.level, md = c.md;
        req.pLevel = &level;
        req.pMDNumber = &md;
        Plan plan;
        int type = 0;
        ASSERT_EQ(ZUVOSpaceDiskDataPartitionPlan(&req, &plan.head, &type), 0);
        EXPECT_EQ(plan.entries(), c.expected) << c.layout << " " << c.level;
    }
}

}  // namespace

namespace {

// Carrying a layered plan out: the first entry's disks are cleaned, except a disk whose data partitions run
// an array of a space; logical partitions above 15 cannot be made and leave the plan, so the partition list
// names only what exists.
TEST(SpaceDiskDataPartitionCreate, KeepsSpaceDisksAndDropsPartitionsAboveFifteen)
{
    BuildAppliance4();
    PartitionSpan sdb5 = Appliance4Partition("sdb", 5);
    // Builds one node by hand; once pushed it belongs to the list and is freed with it.
    auto entry = [](int partNo, unsigned long long size, const std::vector<std::string> &disks) {
        PARTITION_LIST *e = ZUVOSpacePartitionListAlloc();
        e->partNo = partNo;
        e->ullSize = size;
        for (const std::string &d : disks) {
            ZUVLCSzListPush(&e->pDisks, d.c_str());
        }
        return e;
    };
    Plan plan;
    ZUVOSpacePartitionListPush(&plan.head, entry(7, 4194304, {"/dev/sdb", "/dev/sdeb"}));
    EXPECT_EQ(ZUVOSpaceDiskDataPartitionClean(plan.head), 1);  // sdeb only
    PartitionSpan still;
    ASSERT_TRUE(SfdiskPartitionGet("sdb", 5, still));
    EXPECT_EQ(still.start, sdb5.start);
    ZUVOSpacePartitionListFree(plan.head);
    // Without this reset the next push would work on a freed list, and ~Plan would free it a
    // second time.
    plan.head = nullptr;
    SzList sdeb = MakeSzList({"/dev/sdeb"});
    ASSERT_EQ(ZUVOSpaceDiskSysPartitionCreateJoin(sdeb.get()), 0);
    ZUVOSpacePartitionListPush(&plan.head, entry(5, 4194304, {"/dev/sdeb"}));
    // The entry to be dropped goes second, so its removal leaves plan.head on a live node.
    ZUVOSpacePartitionListPush(&plan.head, entry(16, 4194304, {"/dev/sdeb"}));
    ASSERT_EQ(ZUVOSpaceDiskDataPartitionCreate(ZUVO_DATA_PART_KZR, plan.head), 0);
    EXPECT_EQ(plan.entries().size(), 1u);
    PartitionSpan five;
    EXPECT_TRUE(SfdiskPartitionGet("sdeb", 5, five));
    EXPECT_FALSE(SfdiskPartitionGet("sdeb", 16, five));
    ZUVLSZLIST *list = ZUVLCSzListAlloc(128);
    // The dump joins disk and number, /dev/sdeb and 5, and returns 1 for the one name it added.
    EXPECT_EQ(ZUVOSpacePartitionDump2List(plan.head, &list), 1);
    EXPECT_EQ(SzListItems(list), std::vector<std::string>{"/dev/sdeb5"});
    ZUVLCSzListFree(list);
}

TEST(SpaceDiskCheckLimit, CountsDisksLargeEnough)
{
    BuildAppliance4();
    SzList disks = MakeSzList({"/dev/sdeb", "/dev/sdfa", "/dev/sdfc", "/dev/nosuch"});
    // The first member is the upper bound and the second the lower, with -1 for no bound: {3, -1}
    // rejects four disks and {-1, 3} rejects two. Both bounds are inclusive, so {2, 2} accepts
    // exactly two. The size is in bytes, hence kDisk16G times kSector.
    const struct {
        SPACE_DISK_LIMIT limit;
        int result;
    } cases[] = {
        {{-1, 4, 0}, 0},                        // no size condition: all four count
        {{3, -1, 0}, -1},                       // four are too many
        {{-1, 3, kDisk16G * kSector}, -1},      // only two reach 16 GiB; an unreadable disk never counts
        {{2, 2, kDisk16G * kSector}, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ZUVOSpaceDiskCheckLimit(disks.get(), &c.limit), c.result) << c.limit.minimal << " " << c.limit.maximal;
    }
    EXPECT_EQ(ZUVOSpaceDiskCheckLimit(disks.get(), nullptr), -1);
}

}  // namespace
