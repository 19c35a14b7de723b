/*
 * Checks which numbered tasks an array or a whole space accepts, and how many disks each would
 * take. Put builds an array from a short description inside a space owned by Spaces; the tests
 * then ask ZUVOSpaceIsRAIDCanDo about one array, or ZUVOSpaceCanDo about a space whose layout and
 * status they set by hand. A call answers 1 or 0, and fills a SPACE_DISK_LIMIT if it is given one.
 * The space tests show how the answers of several arrays combine, and the last test covers the
 * member limits of each level.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/space_block_fixture.h"
#include "zuvostorage/space_check.h"
#include "zuvostorage/space_task.h"

using namespace zuvo::test;

namespace {

constexpr int kNoLimit = ZUVO_SPACE_DISK_NO_LIMIT;

// The tables fill this by position, so the order of the fields matters. raidDisks is what the
// array should have and states lists what it does have: {ZUVO_RAID_LEVEL_5, 2, 4, {in, in, in}} is
// a RAID 5 of four disks with one missing.
struct Array {
    int level;
    int status = ZUVO_RAID_STATUS_NORMAL;
    int raidDisks = 0;
    std::vector<int> states;  // of the members, in order
    int rebuild = ZUVO_RAID_REBUILD_IDLE;
    int spares = 0;
};

RAID_INFO *Put(Spaces &spaces, SPACE_INFO *s, const Array &a, const char *path = "/dev/md2")
{
    std::vector<Member> members;
    // There are four names, so states may hold at most four entries; the loop has no check of its
    // own.
    static const char *names[] = {"/dev/sda5", "/dev/sdb5", "/dev/sdc5", "/dev/sdd5"};
    for (size_t i = 0; i < a.states.size(); ++i) {
        members.push_back({names[i], a.states[i], static_cast<int>(i)});
    }
    RAID_INFO *r = AddArray(s, path, "uuid", a.level, members);
    r->status = a.status;
    r->raidDisks = a.raidDisks;
    // Counts each listed member, also spares and members in error, so it can differ from raidDisks
    // in both directions.
    r->activeDisks = static_cast<int>(a.states.size());
    r->rebuild.state = a.rebuild;
    r->spareDisks = a.spares;
    // This is the value expected back in ullMinSize whenever the limit is filled in.
    r->size = 1000000;
    (void)spaces;
    return r;
}

struct RaidCase {
    const char *name;
    Array array;
    int task;
    int result;
    int maximal, minimal;  // -7: the limit stays untouched
};

// A refusal comes in two forms. A resync, a member that is recovering or in error, or growing a
// degraded array leaves the limit untouched. A task that does not suit the level or the member
// count sets both counts to 0 but still fills in ullMinSize.
TEST(SpaceIsRAIDCanDo, TasksByLevelStatusAndMembers)
{
    const int in = ZUVO_RAID_DISK_IN_SYNC, spare = ZUVO_RAID_DISK_SPARE;
    // Many limits follow from the member count. Task 8 needs three members for RAID 5, so mirrors
    // of one, two and three need at least 2, 1 and 0 more. Task 10 stops at four, so a two-way
    // mirror takes at most 4 - 2 = 2. Task 4 takes the missing members, 4 - 3 = 1, and is refused
    // for a degraded array whose 3 of 3 are in sync.
    const RaidCase cases[] = {
        {"basic mirror to RAID 1", {ZUVO_RAID_LEVEL_1, 1, 1, {in}}, 7, 1, 3, 1},
        {"basic mirror to RAID 5", {ZUVO_RAID_LEVEL_1, 1, 1, {in}}, 8, 1, kNoLimit, 2},
        {"basic mirror is no mirror to grow", {ZUVO_RAID_LEVEL_1, 1, 1, {in}}, 10, 0, 0, 0},
        {"two-way mirror to RAID 5 needs one more", {ZUVO_RAID_LEVEL_1, 1, 2, {in, in}}, 8, 1, kNoLimit, 1},
        {"three-way mirror to RAID 5", {ZUVO_RAID_LEVEL_1, 1, 3, {in, in, in}}, 8, 1, kNoLimit, 0},
        {"mirror grows to four", {ZUVO_RAID_LEVEL_1, 1, 2, {in, in}}, 10, 1, 2, 1},
        {"four-way mirror grows no more", {ZUVO_RAID_LEVEL_1, 1, 4, {in, in, in, in}}, 10, 0, 0, 0},
        {"degraded RAID 5 repairs one", {ZUVO_RAID_LEVEL_5, 2, 4, {in, in, in}}, 4, 1, 1, 1},
        {"degraded RAID 5 does not grow", {ZUVO_RAID_LEVEL_5, 2, 4, {in, in, in}}, 5, 0, -7, -7},
        {"healthy array needs no repair", {ZUVO_RAID_LEVEL_5, 1, 3, {in, in, in}}, 4, 0, 0, 0},
        {"RAID 5 grows", {ZUVO_RAID_LEVEL_5, 1, 3, {in, in, in}}, 5, 1, kNoLimit, 1},
        {"RAID 1 does not grow by disks", {ZUVO_RAID_LEVEL_1, 1, 2, {in, in}}, 5, 0, 0, 0},
        {"resync refuses everything", {ZUVO_RAID_LEVEL_5, 1, 3, {in, in, in}, ZUVO_RAID_REBUILD_RESYNC}, 5, 0, -7, -7},
        {"recovering member refuses", {ZUVO_RAID_LEVEL_5, 2, 3, {in, in, ZUVO_RAID_DISK_RECOVERING}}, 4, 0, -7, -7},
        {"RAID 5 with a spare takes none", {ZUVO_RAID_LEVEL_5, 1, 3, {in, in, in, spare}}, 9, 1, kNoLimit, 0},
        {"RAID 5 without spare", {ZUVO_RAID_LEVEL_5, 1, 3, {in, in, in}}, 11, 1, 1, 1},
        {"RAID 5 with a spare count", {ZUVO_RAID_LEVEL_5, 1, 3, {in, in, in}, 0, 1}, 11, 0, 0, 0},
        {"RAID 6 convertible", {ZUVO_RAID_LEVEL_6, 1, 4, {in, in, in, in}}, 21, 1, 0, 0},
        {"RAID 0 never changes", {ZUVO_RAID_LEVEL_0, 1, 2, {in, in}}, 6, 0, 0, 0},
        {"unknown task", {ZUVO_RAID_LEVEL_5, 1, 3, {in, in, in}}, 12, 0, 0, 0},
        {"member in error refuses", {ZUVO_RAID_LEVEL_1, 1, 2, {in, ZUVO_RAID_DISK_ERROR}}, 10, 0, -7, -7},
        {"degraded with every member in sync repairs nothing", {ZUVO_RAID_LEVEL_5, 2, 3, {in, in, in}}, 4, 0, 0, 0},
        {"linear grows", {ZUVO_RAID_LEVEL_LINEAR, 1, 2, {in, in}}, 5, 1, kNoLimit, 1},
        {"RAID 6 grows", {ZUVO_RAID_LEVEL_6, 1, 4, {in, in, in, in}}, 5, 1, kNoLimit, 1},
        {"mirror takes task 6", {ZUVO_RAID_LEVEL_1, 1, 2, {in, in}}, 6, 1, 0, 0},
        {"RAID 10 refuses task 6", {ZUVO_RAID_LEVEL_10, 1, 4, {in, in, in, in}}, 6, 0, 0, 0},
        {"two-way mirror is no basic one", {ZUVO_RAID_LEVEL_1, 1, 2, {in, in}}, 7, 0, 0, 0},
        {"RAID 5 without spare takes one", {ZUVO_RAID_LEVEL_5, 1, 3, {in, in, in}}, 9, 1, kNoLimit, 1},
        {"mirror refuses task 9", {ZUVO_RAID_LEVEL_1, 1, 2, {in, in}}, 9, 0, 0, 0},
        {"two-way mirror to four", {ZUVO_RAID_LEVEL_1, 1, 2, {in, in}}, 11, 1, kNoLimit, 2},
        {"RAID 5 converts", {ZUVO_RAID_LEVEL_5, 1, 3, {in, in, in}}, 21, 1, 0, 0},
        {"mirror does not convert", {ZUVO_RAID_LEVEL_1, 1, 2, {in, in}}, 21, 0, 0, 0},
    };
    for (const RaidCase &c : cases) {
        SCOPED_TRACE(c.name);
        Spaces spaces;
        SPACE_INFO *s = spaces.Add("/dev/vg1", "@storage_pool", ZUVO_SPACE_TYPE_POOL);
        RAID_INFO *r = Put(spaces, s, c.array);
        // -7 and 7 are markers that no answer uses, so an untouched limit can be told from one set
        // to 0.
        SPACE_DISK_LIMIT limit{-7, -7, 7};
        EXPECT_EQ(ZUVOSpaceIsRAIDCanDo(c.task, r, &limit), c.result);
        EXPECT_EQ(limit.maximal, c.maximal);
        EXPECT_EQ(limit.minimal, c.minimal);
        EXPECT_EQ(limit.ullMinSize, c.maximal == -7 ? 7u : 1000000u);
        // The limit is optional, and leaving it out must not change the answer.
        EXPECT_EQ(ZUVOSpaceIsRAIDCanDo(c.task, r, nullptr), c.result);
    }
}

TEST(SpaceCanDo, LayeredSpaceRepairsAndGrowsByItsStatus)
{
    Spaces spaces;
    SPACE_INFO *s = spaces.Add("/dev/vg1", "@storage_pool", ZUVO_SPACE_TYPE_POOL);
    s->raidLayout = ZUVO_SPACE_LAYOUT_KZR;
    const int in = ZUVO_RAID_DISK_IN_SYNC;
    Put(spaces, s, {ZUVO_RAID_LEVEL_5, 2, 4, {in, in, in}}, "/dev/md2");
    // Misses 4 - 2 = 2 members, while md2 misses one. The space reports the larger number as its
    // maximum and 1 as its minimum, so a repair may start with a single disk.
    Put(spaces, s, {ZUVO_RAID_LEVEL_5, 2, 4, {in, in}}, "/dev/md3");
    s->status.status = ZUVO_SPACE_STATUS_DEGRADED;
    SPACE_DISK_LIMIT limit{-7, -7, 7};
    EXPECT_EQ(ZUVOSpaceCanDo(4, s, &limit), 1);
    EXPECT_EQ(limit.maximal, 2);  // the array missing most
    EXPECT_EQ(limit.minimal, 1);
    EXPECT_EQ(ZUVOSpaceCanDo(5, s, &limit), 0);
    EXPECT_EQ(ZUVOSpaceCanDo(3, s, nullptr), 1);
    // The arrays stay degraded and only the status of the space changes, yet repair is now refused
    // and growing accepted. For this layout the status of the space decides, not that of its
    // arrays.
    s->status.status = 0;
    EXPECT_EQ(ZUVOSpaceCanDo(4, s, &limit), 0);
    EXPECT_EQ(ZUVOSpaceCanDo(5, s, &limit), 1);
    EXPECT_EQ(limit.maximal, kNoLimit);
    // A crashed space does nothing.
    s->status.status = ZUVO_SPACE_STATUS_CRASHED;
    EXPECT_EQ(ZUVOSpaceCanDo(3, s, nullptr), 0);
}

TEST(SpaceCanDo, OtherArrangements)
{
    const int in = ZUVO_RAID_DISK_IN_SYNC;
    {
        SCOPED_TRACE("single disk does nothing");
        Spaces spaces;
        SPACE_INFO *s = spaces.Add("/dev/sda3", "/volume1", ZUVO_SPACE_TYPE_VOLUME);
        s->raidLayout = ZUVO_SPACE_LAYOUT_SINGLE;
        for (int task : {3, 4, 5, 6, 7, 8, 21}) {
            EXPECT_EQ(ZUVOSpaceCanDo(task, s, nullptr), 0);
        }
    }
    {
        SCOPED_TRACE("a simple array asks its array with the caller's limit");
        Spaces spaces;
        SPACE_INFO *s = spaces.Add("/dev/md2", "/volume1", ZUVO_SPACE_TYPE_VOLUME);
        s->raidLayout = ZUVO_SPACE_LAYOUT_RAID;
        Put(spaces, s, {ZUVO_RAID_LEVEL_1, 1, 1, {in}});
        SPACE_DISK_LIMIT limit{};
        EXPECT_EQ(ZUVOSpaceCanDo(7, s, &limit), 1);
        EXPECT_EQ(limit.maximal, 3);
        // The array itself is still normal, so the refusal below comes from the space alone.
        s->status.status = ZUVO_SPACE_STATUS_DEGRADED;
        EXPECT_EQ(ZUVOSpaceCanDo(7, s, &limit), 0);  // every task but 4 needs a clean status
    }
    {
        SCOPED_TRACE("old and new expansion-unit arrays add up what they repair");
        Spaces spaces;
        SPACE_INFO *s = spaces.Add("/dev/vg2", "/volume2", ZUVO_SPACE_TYPE_VOLUME);
        s->raidLayout = ZUVO_SPACE_LAYOUT_EBOX_MIXED;
        // md101 and md2 each miss one member, and the maximum is the sum 1 + 1 = 2. The layered
        // layout above takes the larger number instead.
        Put(spaces, s, {ZUVO_RAID_LEVEL_5, 2, 4, {in, in, in}}, "/dev/md101");
        Put(spaces, s, {ZUVO_RAID_LEVEL_1, 2, 2, {in}}, "/dev/md2");
        SPACE_DISK_LIMIT limit{};
        EXPECT_EQ(ZUVOSpaceCanDo(4, s, &limit), 1);
        EXPECT_EQ(limit.maximal, 2);
        EXPECT_EQ(limit.minimal, 1);
        EXPECT_EQ(ZUVOSpaceCanDo(7, s, &limit), 0);
    }
    {
        // Task 6 answers a minimal count of 9999 that no disk count meets; kept as the answer callers get.
        SCOPED_TRACE("mixed expansion-unit arrays grow and take task 6");
        Spaces spaces;
        SPACE_INFO *s = spaces.Add("/dev/vg2", "/volume2", ZUVO_SPACE_TYPE_VOLUME);
        s->raidLayout = ZUVO_SPACE_LAYOUT_EBOX_MIXED;
        Put(spaces, s, {ZUVO_RAID_LEVEL_1, 1, 2, {in, in}}, "/dev/md101");
        Put(spaces, s, {ZUVO_RAID_LEVEL_5, 1, 3, {in, in, in}}, "/dev/md2");
        SPACE_DISK_LIMIT limit{};
        EXPECT_EQ(ZUVOSpaceCanDo(6, s, &limit), 1);
        EXPECT_EQ(limit.maximal, kNoLimit);
        EXPECT_EQ(limit.minimal, kNoLimit);
        EXPECT_EQ(ZUVOSpaceCanDo(5, s, &limit), 1);
        EXPECT_EQ(limit.maximal, kNoLimit);
        EXPECT_EQ(limit.minimal, 1);
        // Both arrays are healthy, so there is nothing to repair.
        EXPECT_EQ(ZUVOSpaceCanDo(4, s, &limit), 0);
        // Task 6 was accepted above with the same arrays, so only the status of the space turns it
        // down.
        s->status.status = ZUVO_SPACE_STATUS_DEGRADED;
        EXPECT_EQ(ZUVOSpaceCanDo(6, s, nullptr), 0);
    }
    // A null space is an error, -1, and not the plain refusal 0.
    EXPECT_EQ(ZUVOSpaceCanDo(5, nullptr, nullptr), -1);
}

// Here -1 stands for no upper bound, unlike kNoLimit in the task limits. The call returns the
// level it was given, with or without a limit. Level 0 in the last row is not ZUVO_RAID_LEVEL_0:
// it has a minimum of 0 rather than 2.
TEST(RAIDLevelDiskLimit, MembersPerLevel)
{
    const struct {
        int level, minimal, maximal;
    } cases[] = {{ZUVO_RAID_LEVEL_0, 2, -1}, {ZUVO_RAID_LEVEL_LINEAR, 2, -1}, {ZUVO_RAID_LEVEL_1, 1, 4},
                 {ZUVO_RAID_LEVEL_5, 3, -1}, {ZUVO_RAID_LEVEL_6, 4, -1},      {ZUVO_RAID_LEVEL_10, 4, -1},
                 {0, 0, -1}};
    for (const auto &c : cases) {
        // Starts from 9, which no row expects, so a count that was not written is noticed.
        SPACE_DISK_LIMIT limit{9, 9, 9};
        EXPECT_EQ(ZUVORAIDLevelDiskLimitGet(c.level, &limit), c.level);
        EXPECT_EQ(limit.minimal, c.minimal) << c.level;
        EXPECT_EQ(limit.maximal, c.maximal) << c.level;
        EXPECT_EQ(ZUVORAIDLevelDiskLimitGet(c.level, nullptr), c.level);
    }
}

}  // namespace
