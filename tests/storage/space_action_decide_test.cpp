/*
 * Checks which RAID actions are decided for a space when partitions on new disks are planned. Each
 * table row builds a space with one array and a plan, calls ZUVOSpaceRAIDActionDecide and compares
 * the resulting chain with the expected actions. Actions copies the chain into plain values first,
 * so the comparison covers order as well as content; order counts because a repair or conversion
 * must come before the grow that builds on it. The test owns both the plan and the chain and frees
 * them after each row.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/space_block_fixture.h"
#include "zuvostorage/space_task.h"

using namespace zuvo::test;

namespace {

// Value copy of one link of the chain. The defaulted comparison takes in every member, so the
// order of the partitions counts too.
struct Action {
    std::string path;
    int task, level;
    std::vector<std::string> partitions;
    bool operator==(const Action &) const = default;
};

// Follows pNext and copies what is compared, leaving the chain with the caller. A null chain gives
// an empty vector, which is how the rows that expect no action match.
std::vector<Action> Actions(const RAID_ACTION *chain)
{
    std::vector<Action> v;
    for (; chain; chain = chain->pNext) {
        v.push_back({chain->szRAIDPath, chain->task, chain->level, SzListItems(chain->pPartitions)});
    }
    return v;
}

// Builds one plan entry from a partition number and whole disks. The decision joins the two, so 5
// and /dev/sdb come out as /dev/sdb5. The caller owns the entry and releases it with
// ZUVOSpacePartitionListFree, alone or as part of a list.
PARTITION_LIST *Entry(int partNo, const std::vector<std::string> &disks)
{
    PARTITION_LIST *e = ZUVOSpacePartitionListAlloc();
    e->partNo = partNo;
    e->ullSize = 1000;
    for (const std::string &d : disks) {
        ZUVLCSzListPush(&e->pDisks, d.c_str());
    }
    return e;
}

// One row of the table. raidDisks is given apart from the members because the two can differ: a
// RAID 5 of 3 disks with two members listed has one slot to repair. The plan pairs a partition
// number with the disks that are to get it.
struct Decision {
    const char *name;
    int level, raidDisks, status;
    std::vector<Member> members;
    std::vector<std::pair<int, std::vector<std::string>>> plan;
    int result;
    std::vector<Action> expected;
};

TEST(SpaceRAIDActionDecide, ActionsForThePlannedPartitions)
{
    const int in = ZUVO_RAID_DISK_IN_SYNC;
    const int n = ZUVO_RAID_STATUS_NORMAL, dg = ZUVO_RAID_STATUS_DEGRADED;
    // The case names explain the task numbers. In the degraded RAID 5 one slot of three is empty,
    // so sdc5 goes to the repair, task 4, and the remaining sdd5 to the grow, task 5. A conversion
    // to RAID 5, task 8, takes a single partition: a healthy two-way mirror gives its own second
    // in-sync member, so the new disk is left for the grow. The level in these actions is the
    // array's present one, hence RAID 1 next to task 8; for a new layer, task 1, it is the level
    // to create.
    const Decision cases[] = {
        {"basic mirror and one disk: Basic to RAID 1", ZUVO_RAID_LEVEL_1, 1, n, {{"/dev/sda5", in, 0}},
         {{5, {"/dev/sdb"}}}, 0, {{"/dev/md2", 7, ZUVO_RAID_LEVEL_1, {"/dev/sdb5"}}}},
        {"basic mirror and two disks: RAID 5, then a grow", ZUVO_RAID_LEVEL_1, 1, n, {{"/dev/sda5", in, 0}},
         {{5, {"/dev/sdb", "/dev/sdc"}}}, 0,
         {{"/dev/md2", 8, ZUVO_RAID_LEVEL_1, {"/dev/sdb5"}}, {"/dev/md2", 5, ZUVO_RAID_LEVEL_1, {"/dev/sdc5"}}}},
        {"two-way mirror: its second member becomes the third disk of RAID 5", ZUVO_RAID_LEVEL_1, 2, n,
         {{"/dev/sda5", in, 0}, {"/dev/sdb5", in, 1}}, {{5, {"/dev/sdc"}}}, 0,
         {{"/dev/md2", 8, ZUVO_RAID_LEVEL_1, {"/dev/sdb5"}}, {"/dev/md2", 5, ZUVO_RAID_LEVEL_1, {"/dev/sdc5"}}}},
        {"degraded RAID 5: repair first, then grow", ZUVO_RAID_LEVEL_5, 3, dg,
         {{"/dev/sda5", in, 0}, {"/dev/sdb5", in, 1}}, {{5, {"/dev/sdc", "/dev/sdd"}}}, 0,
         {{"/dev/md2", 4, ZUVO_RAID_LEVEL_5, {"/dev/sdc5"}}, {"/dev/md2", 5, ZUVO_RAID_LEVEL_5, {"/dev/sdd5"}}}},
        {"new layer of one disk: nothing", ZUVO_RAID_LEVEL_5, 3, n,
         {{"/dev/sda5", in, 0}, {"/dev/sdb5", in, 1}, {"/dev/sdc5", in, 2}}, {{6, {"/dev/sdd"}}}, 0, {}},
        {"new layers: two disks a mirror, three a RAID 5; first decided stays first", ZUVO_RAID_LEVEL_5, 3, n,
         {{"/dev/sda5", in, 0}, {"/dev/sdb5", in, 1}, {"/dev/sdc5", in, 2}},
         {{5, {"/dev/sdd"}}, {6, {"/dev/sdb", "/dev/sdc", "/dev/sdd"}}, {7, {"/dev/sdc", "/dev/sdd"}}}, 0,
         {{"/dev/md2", 5, ZUVO_RAID_LEVEL_5, {"/dev/sdd5"}},
          {"/dev/md2", 1, ZUVO_RAID_LEVEL_1, {"/dev/sdc7", "/dev/sdd7"}},
          {"/dev/md2", 1, ZUVO_RAID_LEVEL_5, {"/dev/sdb6", "/dev/sdc6", "/dev/sdd6"}}}},
        {"crashed array", ZUVO_RAID_LEVEL_5, 3, ZUVO_RAID_STATUS_CRASHED, {{"/dev/sda5", in, 0}},
         {{5, {"/dev/sdd"}}}, -1, {}},
        {"mirror of one member that is not degraded", ZUVO_RAID_LEVEL_1, 2, n, {{"/dev/sda5", in, 0}},
         {{5, {"/dev/sdd"}}}, -1, {}},
        {"two-way mirror listed with a spare between its members: the second in-sync member joins",
         ZUVO_RAID_LEVEL_1, 2, n,
         {{"/dev/sdb5", in, 1}, {"/dev/sdd5", ZUVO_RAID_DISK_SPARE, -1}, {"/dev/sda5", in, 0}}, {{5, {"/dev/sdc"}}}, 0,
         {{"/dev/md2", 8, ZUVO_RAID_LEVEL_1, {"/dev/sdb5"}}, {"/dev/md2", 5, ZUVO_RAID_LEVEL_1, {"/dev/sdc5"}}}},
        {"degraded mirror with a faulty member: a new disk joins, never the faulty one", ZUVO_RAID_LEVEL_1, 2, dg,
         {{"/dev/sda5", in, 0}, {"/dev/sdb5", ZUVO_RAID_DISK_FAULTY, 1}}, {{5, {"/dev/sdc", "/dev/sdd"}}}, 0,
         {{"/dev/md2", 8, ZUVO_RAID_LEVEL_1, {"/dev/sdc5"}}, {"/dev/md2", 5, ZUVO_RAID_LEVEL_1, {"/dev/sdd5"}}}},
        {"mirror whose second member is a spare and that is not degraded", ZUVO_RAID_LEVEL_1, 2, n,
         {{"/dev/sda5", in, 0}, {"/dev/sdb5", ZUVO_RAID_DISK_SPARE, -1}}, {{5, {"/dev/sdd"}}}, -1, {}},
    };
    for (const Decision &c : cases) {
        SCOPED_TRACE(c.name);
        Spaces spaces;
        SPACE_INFO *s = spaces.Add("/dev/vg1", "@storage_pool", ZUVO_SPACE_TYPE_POOL);
        // The second test shows that the other layouts are refused, so each row needs this one to
        // get as far as the array checks.
        s->raidLayout = ZUVO_SPACE_LAYOUT_KZR;
        s->redundancy = 1;
        RAID_INFO *r = AddArray(s, "/dev/md2", "u2", c.level, c.members);
        r->raidDisks = c.raidDisks;
        r->status = c.status;
        PARTITION_LIST *plan = nullptr;
        for (const auto &[partNo, disks] : c.plan) {
            ZUVOSpacePartitionListPush(&plan, Entry(partNo, disks));
        }
        // Starts as null in each row, so a row that fails or has nothing to do compares as an
        // empty chain.
        RAID_ACTION *chain = nullptr;
        // No array runs in this sandbox: new layers are all given the first free path, /dev/md2.
        EXPECT_EQ(ZUVOSpaceRAIDActionDecide(5, s, plan, &chain), c.result);
        // The chain need not follow the plan. In the row with partitions 5, 6 and 7 the grow for 5
        // comes first, then the layer for 7, then the one for 6.
        EXPECT_EQ(Actions(chain), c.expected);
        ZUVOSpaceRAIDActionFree(chain);
        ZUVOSpacePartitionListFree(plan);
    }
}

TEST(SpaceRAIDActionDecide, OnlyLayeredSpacesAndTheirTasks)
{
    Spaces spaces;
    SPACE_INFO *s = spaces.Add("/dev/md2", "/volume1", ZUVO_SPACE_TYPE_VOLUME);
    AddArray(s, "/dev/md2", "u2", ZUVO_RAID_LEVEL_5, {{"/dev/sda3", ZUVO_RAID_DISK_IN_SYNC, 0}});
    PARTITION_LIST *plan = Entry(3, {"/dev/sdb"});
    RAID_ACTION *chain = nullptr;
    // Task, space and plan stay the same while the layout changes, so each refusal is due to the
    // layout.
    for (int layout : {ZUVO_SPACE_LAYOUT_RAID, ZUVO_SPACE_LAYOUT_SINGLE, ZUVO_SPACE_LAYOUT_EBOX_OLD,
                       ZUVO_SPACE_LAYOUT_EBOX_MIXED, ZUVO_SPACE_LAYOUT_RAID_GROUP}) {
        s->raidLayout = layout;
        EXPECT_EQ(ZUVOSpaceRAIDActionDecide(5, s, plan, &chain), -1) << layout;
    }
    s->raidLayout = ZUVO_SPACE_LAYOUT_KZR;
    s->redundancy = 1;
    // The layout is now an accepted one, so it is the requested task 7 that is refused. The same
    // number does occur as a decided action in the table above.
    EXPECT_EQ(ZUVOSpaceRAIDActionDecide(7, s, plan, &chain), -1);
    // None of the failed calls left a link behind, so there is no chain to free.
    EXPECT_EQ(chain, nullptr);
    ZUVOSpacePartitionListFree(plan);
}

}  // namespace
