/*
 * Builds md arrays out of sandbox files and a simulated kernel, then checks the records the
 * library reads back: level, sizes, members, status, rebuild progress and UUID. Single arrays come
 * first, then the parts they are made of, such as status rules, member folders and lists, and last
 * the enumeration and search over all arrays. Lookups of an array return 1 when it is found, 0
 * when the device holds none and -1 on failure, and tests rely on that difference. Records, member
 * lists and array lists belong to the caller, who must free them.
 */
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvostorage/port.h"
#include "zuvostorage/raid.h"

using namespace zuvo::test;

namespace {

// Frees the record when the test ends, also when an ASSERT leaves early. The pointer is still null
// where no lookup succeeded, so the free also runs on null. Use one holder for one successful
// lookup, since a second would overwrite the pointer.
struct InfoHolder {
    RAID_INFO *p = nullptr;
    ~InfoHolder() { ZUVORAIDInfoFree(p); }
};

// Members as "path state slot", head first.
std::vector<std::string> Members(const RAID_INFO *info)
{
    std::vector<std::string> out;
    for (const RAID_DISK *d = info->pDisks; d != nullptr; d = d->next) {
        out.push_back(std::string(d->szPath) + " " + std::to_string(d->state) + " " + std::to_string(d->slot));
    }
    // Sorting makes the comparison independent of the order in which the library links the
    // members.
    std::sort(out.begin(), out.end());
    return out;
}

// The array to build and the record expected from it. The active count takes in-sync members only,
// while the spare count takes spares with a slot and without one. Sizes are in bytes.
struct ArrayCase {
    const char *name;
    md::Array array;
    int level, status, raid, active, spare;
    unsigned long long componentBytes, sizeBytes;
    std::vector<std::string> members;  // sorted
    friend void PrintTo(const ArrayCase &c, std::ostream *os) { *os << c.name; }
};

class RaidInfoRead : public ::testing::TestWithParam<ArrayCase> {};

TEST_P(RaidInfoRead, LevelSizesMembersAndStatus)
{
    const ArrayCase &c = GetParam();
    // The second argument, false, builds the array without superblocks on its members, so there is
    // no UUID to find and the record's UUID stays empty.
    AddRaid(c.array, false);
    // For raid10 the simulated kernel supplies the status itself; the value 1 is read as degraded.
    if (c.array.level == "raid10") {
        SetMdStatus(c.array.num, "array_status", "1");
    }
    std::string path = "/dev/md" + std::to_string(c.array.num);
    InfoHolder info;
    ASSERT_EQ(ZUVORAIDInfoGet(path.c_str(), &info.p), 1) << std::hex << ZUVLCErrGet();
    EXPECT_EQ(info.p->number, c.array.num);
    EXPECT_STREQ(info.p->szPath, path.c_str());
    EXPECT_STREQ(info.p->szUUID, "");
    EXPECT_EQ(info.p->level, c.level);
    EXPECT_EQ(info.p->metadataMajor, 1);
    EXPECT_EQ(info.p->metadataMinor, 2);
    EXPECT_EQ(info.p->status, c.status);
    EXPECT_EQ(info.p->raidDisks, c.raid);
    EXPECT_EQ(info.p->activeDisks, c.active);
    EXPECT_EQ(info.p->spareDisks, c.spare);
    EXPECT_EQ(info.p->componentSize, c.componentBytes);
    EXPECT_EQ(info.p->size, c.sizeBytes);
    EXPECT_EQ(Members(info.p), c.members);
    EXPECT_EQ(info.p->rebuild.state, ZUVO_RAID_REBUILD_IDLE);
}

const unsigned long long kGiB = 1ULL << 30;

// The raid5 case has three of four slots in sync, so it is degraded, and its size is (4 - 1) x 1
// GiB = 3 GiB. In member strings state 1 is in sync, 2 faulty, 8 a spare with a slot and 16 a
// spare without one, whose slot reads -1. Raid10 halves the total: 4 x 1 GiB / 2 = 2 GiB. Linear
// and raid0 report a component size of 0 but still a full size.
INSTANTIATE_TEST_SUITE_P(
    Arrays, RaidInfoRead,
    ::testing::Values(
        ArrayCase{"Raid5FaultySparesWithAndWithoutSlot",
                  MdArray(2, "raid5", 4,
                          {{"sda3", "in_sync", "0"},
                           {"sdb3", "in_sync", "1"},
                           {"sdc3", "faulty", "2"},
                           {"sdd3", "in_sync", "3"},
                           {"sde3", "spare", "2"},
                           {"sdf3", "spare", "none"}}),
                  ZUVO_RAID_LEVEL_5, ZUVO_RAID_STATUS_DEGRADED, 4, 3, 2, kGiB, 3 * kGiB,
                  {"/dev/sda3 1 0", "/dev/sdb3 1 1", "/dev/sdc3 2 2", "/dev/sdd3 1 3", "/dev/sde3 8 2",
                   "/dev/sdf3 16 -1"}},
        ArrayCase{"DegradedRaid1OnPartitions5", MdArray(3, "raid1", 2, {{"sda5", "in_sync", "0"}}),
                  ZUVO_RAID_LEVEL_1, ZUVO_RAID_STATUS_DEGRADED, 2, 1, 0, kGiB, kGiB, {"/dev/sda5 1 0"}},
        ArrayCase{"Raid1WithoutMembersIsCrashed", MdArray(4, "raid1", 2, {}), ZUVO_RAID_LEVEL_1,
                  ZUVO_RAID_STATUS_CRASHED, 2, 0, 0, kGiB, kGiB, {}},
        ArrayCase{"Raid10TakesTheKernelsStatus",
                  MdArray(5, "raid10", 4,
                          {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}, {"sdc3", "in_sync", "2"}}),
                  ZUVO_RAID_LEVEL_10, ZUVO_RAID_STATUS_DEGRADED, 4, 3, 0, kGiB, 2 * kGiB,
                  {"/dev/sda3 1 0", "/dev/sdb3 1 1", "/dev/sdc3 1 2"}},
        ArrayCase{"LinearHasNoComponentSize",
                  MdArray(6, "linear", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}),
                  ZUVO_RAID_LEVEL_LINEAR, ZUVO_RAID_STATUS_NORMAL, 2, 2, 0, 0, 2 * kGiB,
                  {"/dev/sda3 1 0", "/dev/sdb3 1 1"}},
        ArrayCase{"WholeDiskRaid0OfAnExpansionUnit",
                  MdArray(101, "raid0", 2, {{"sdga", "in_sync", "0"}, {"sdgb", "in_sync", "1"}}),
                  ZUVO_RAID_LEVEL_0, ZUVO_RAID_STATUS_NORMAL, 2, 2, 0, 0, 2 * kGiB,
                  {"/dev/sdga 1 0", "/dev/sdgb 1 1"}},
        ArrayCase{"StockKernelWriteErrorStaysInSync",
                  MdArray(7, "raid1", 2, {{"sda3", "in_sync,write_error", "0"}, {"sdb3", "in_sync", "1"}}),
                  ZUVO_RAID_LEVEL_1, ZUVO_RAID_STATUS_NORMAL, 2, 2, 0, kGiB, kGiB,
                  {"/dev/sda3 1 0", "/dev/sdb3 1 1"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RaidInfo, DeviceWithoutArrayBadPathAndMissingDevice)
{
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}}));
    // Stopping leaves the device node behind without an array. That gives 0, whereas md9 has no
    // node at all and gives -1 with an open error.
    md::Stop(2);
    InfoHolder info;
    EXPECT_EQ(ZUVORAIDInfoGet("/dev/md2", &info.p), 0);
    EXPECT_EQ(info.p, nullptr);
    EXPECT_EQ(ZUVORAIDIsDetected("/dev/md2"), 0);
    // A path that is not an md device is refused as a bad path, which callers can tell from a
    // device that failed to open.
    EXPECT_EQ(ZUVORAIDInfoGet("/dev/sda3", &info.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_RAID_ERR_BAD_PATH);
    EXPECT_EQ(ZUVORAIDInfoGet("/dev/md9", &info.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
    EXPECT_EQ(ZUVORAIDIsDetected("/dev/md9"), -1);
    EXPECT_EQ(ZUVORAIDInfoGet(nullptr, &info.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(RaidInfo, FailedKernelRequestsAreFailures)
{
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}));
    AddRaid(MdArray(5, "raid10", 4, {{"sda5", "in_sync", "0"}}));
    // Makes the array information request fail. Both the full read and the mere detection must
    // report that as a failure and not as "no array".
    SetMdStatus(2, "fail_info", "5");
    InfoHolder info;
    EXPECT_EQ(ZUVORAIDInfoGet("/dev/md2", &info.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_RAID_ERR_KERNEL);
    EXPECT_EQ(ZUVORAIDIsDetected("/dev/md2"), -1);
    // The first fault is lifted so that the next failure can only come from reading the members.
    SetMdStatus(2, "fail_info", "0");
    SetMdStatus(2, "fail_sync", "5");
    EXPECT_EQ(ZUVORAIDInfoGet("/dev/md2", &info.p), -1);
    EXPECT_TRUE(SyslogContains("Failed to get disk list for /dev/md2, errno=0X8000"));

    // A status number the library does not know is an error; it is not mapped to some default
    // status.
    SetMdStatus(5, "array_status", "7");
    EXPECT_EQ(ZUVORAIDInfoGet("/dev/md5", &info.p), -1);
    EXPECT_TRUE(SyslogContains("unknown raid status, status=7"));
    SetMdStatus(5, "array_status", "2");
    // The holder is still null here because the calls before it failed, so this record is the only
    // one it has to free.
    ASSERT_EQ(ZUVORAIDInfoGet("/dev/md5", &info.p), 1);
    EXPECT_EQ(info.p->status, ZUVO_RAID_STATUS_CRASHED);
}

TEST(RaidInfo, Raid10StatusJudgedFromMirrorsWithoutTheAppliancesRequest)
{
    // Slots 0 and 1 mirror each other, and so do 2 and 3. With slots 0 and 3 left, each pair keeps
    // one copy and the array is degraded. With 0 and 1 left, the second pair is gone and the array
    // has crashed, although the number of members is the same. A count alone therefore cannot
    // decide.
    struct {
        std::vector<md::Member> members;
        int status;
    } cases[] = {
        {{{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}, {"sdc3", "in_sync", "2"}, {"sdd3", "in_sync", "3"}},
         ZUVO_RAID_STATUS_NORMAL},
        {{{"sda3", "in_sync", "0"}, {"sdd3", "in_sync", "3"}}, ZUVO_RAID_STATUS_DEGRADED},
        {{{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}, ZUVO_RAID_STATUS_CRASHED},
    };
    for (const auto &c : cases) {
        // The same array number is built anew in each round, and no kernel status is set, so the
        // status has to come from the members.
        AddRaid(MdArray(5, "raid10", 4, c.members));
        InfoHolder info;
        ASSERT_EQ(ZUVORAIDInfoGet("/dev/md5", &info.p), 1);
        EXPECT_EQ(info.p->status, c.status) << c.members.size();
    }
}

TEST(RaidInfo, LargeComponentComesFromSysfsAlsoForTheMdpDriver)
{
    // 3 TiB members: the kernel's 32-bit size field cannot hold them.
    md::Array big = MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}, 3ULL << 30);
    // The size is given in KiB: 3 x 2^30 is 3221225472, above the signed 32-bit limit of
    // 2147483647. In bytes it is 3 x 2^40.
    AddRaid(big);
    InfoHolder info;
    ASSERT_EQ(ZUVORAIDInfoGet("/dev/md2", &info.p), 1);
    EXPECT_EQ(info.p->componentSize, 3ULL << 40);

    // The mdp driver's number must come from the block section, here 254. The character device
    // entry with 9 and the comment line also contain the word mdp and must be passed over.
    SetProcDevices("Character devices:\n  1 mem\n  9 mdp\n\nBlock devices:\n  8 sd\n  9 md\n"
                   "# a comment mdp\n254 mdp\n");
    WriteFile("/dev/md_d1", "");
    WriteFile("/sys/block/md_d1/md/component_size", "4096\n");
    // A decoy: if the device were taken for a plain md array, this file would be read and the
    // result would be 2.
    WriteFile("/sys/block/md1/md/component_size", "1\n");
    int fd = open("/dev/md_d1", O_RDONLY);
    ASSERT_GE(fd, 0);
    // The file gives 4096 KiB and the function returns 512-byte sectors, hence twice the number.
    EXPECT_EQ(ZUVORAIDComponentSizeGet(fd), 8192u);
    close(fd);
    fd = open("/dev/md2", O_RDONLY);
    WriteFile("/sys/block/md2/md/component_size", std::string(50, '1'));
    EXPECT_EQ(ZUVORAIDComponentSizeGet(fd), 0u) << "a value that fills the whole buffer is not trusted";
    close(fd);
}

TEST(RaidDecideStatus, CountsMembersAgainstTheLevelsParity)
{
    // The level here is the kernel's own number, while the parity function further down takes the
    // library's constants. With states 1 and 1, raid5 on four disks lacks two members against one
    // parity disk and has crashed, but raid6 lacks two against two and is only degraded. A spare,
    // state 16, does not fill a gap. A member in state 4 makes the raid5 array crashed even though
    // two of its three members are in sync.
    struct {
        int kernelLevel, raidDisks;
        std::vector<int> states;
        int rc, status;
    } cases[] = {
        {1, 2, {1, 1}, 0, ZUVO_RAID_STATUS_NORMAL},
        {1, 2, {1, 2}, 0, ZUVO_RAID_STATUS_DEGRADED},
        {1, 2, {2, 2}, 0, ZUVO_RAID_STATUS_CRASHED},
        {5, 4, {1, 1}, 0, ZUVO_RAID_STATUS_CRASHED},
        {5, 4, {1, 1, 1, 16}, 0, ZUVO_RAID_STATUS_DEGRADED},
        {6, 4, {1, 1}, 0, ZUVO_RAID_STATUS_DEGRADED},
        {5, 3, {1, 1, 4}, 0, ZUVO_RAID_STATUS_CRASHED},
        {0, 2, {}, 0, ZUVO_RAID_STATUS_CRASHED},
        {4, 3, {1, 1, 1}, -1, 0},
    };
    for (const auto &c : cases) {
        RAID_DISK *list = nullptr;
        for (int s : c.states) {
            RAID_DISK *d = ZUVORAIDDiskListAlloc();
            d->state = s;
            // The list takes over the new member, so freeing the list below frees it too.
            ZUVORAIDDiskListPush(&list, d);
        }
        RAID_ARRAY_INFO array{};
        array.level = c.kernelLevel;
        array.raidDisks = c.raidDisks;
        int status = 0;
        EXPECT_EQ(ZUVORAIDDecideStatus(&array, list, &status), c.rc) << c.kernelLevel;
        // When the level is refused, the status keeps the 0 it was given.
        EXPECT_EQ(status, c.status) << c.kernelLevel << " with " << c.states.size();
        ZUVORAIDDiskListFree(list);
    }
    // For raid10 the result depends on the number of disks: half of them, so 3 of 6.
    EXPECT_EQ(ZUVORAIDParityDiskCount(ZUVO_RAID_LEVEL_10, 6), 3);
    EXPECT_EQ(ZUVORAIDParityDiskCount(3, 6), -1);
}

TEST(RaidDiskCreate, StateAndSlotFromTheMemberFolder)
{
    // The state words are weighed and not compared as one string. An error beats in_sync and gives
    // 4, faulty gives 2, and write_error alone changes nothing. A spare is 8 with a slot number
    // and 16 without one. A slot that is neither a number nor "none" fails as a read error, and a
    // missing state file fails as an open error.
    struct {
        const char *state, *slot;
        int rc, wantState, wantSlot, code;
    } cases[] = {
        {"in_sync", "3", 0, 1, 3, 0},
        {"in_sync,write_error", "1", 0, 1, 1, 0},
        {"error", "1", 0, 4, 1, 0},
        {"in_sync,error", "1", 0, 4, 1, 0},
        {"faulty,write_error", "2", 0, 2, 2, 0},
        {"spare", "none", 0, 16, -1, 0},
        {"spare", "2", 0, 8, 2, 0},
        {"write_mostly", "0", 0, 1, 0, 0},
        {"in_sync", "two", -1, 0, 0, ZUVLC_ERR_READ},
        {"in_sync", "", -1, 0, 0, ZUVLC_ERR_READ},
        {nullptr, "0", -1, 0, 0, ZUVLC_ERR_OPEN},
    };
    for (const auto &c : cases) {
        // The folder is cleared each round; otherwise the last case, which has no state file,
        // would find the one from the round before.
        RemoveTree("/sys/block/md2/md/dev-sda3");
        if (c.state != nullptr) {
            WriteFile("/sys/block/md2/md/dev-sda3/state", std::string(c.state) + "\n");
        }
        // An empty slot text makes an empty file, without even a line end.
        WriteFile("/sys/block/md2/md/dev-sda3/slot", *c.slot ? std::string(c.slot) + "\n" : "");
        RAID_DISK *d = nullptr;
        ZUVLCErrSet(0);
        ASSERT_EQ(ZUVORAIDDiskCreate("/sys/block/md2/md/dev-sda3", &d), c.rc) << c.state << " " << c.slot;
        if (c.rc == 0) {
            EXPECT_STREQ(d->szPath, "/dev/sda3");
            EXPECT_EQ(d->state, c.wantState) << c.state;
            EXPECT_EQ(d->slot, c.wantSlot) << c.slot;
            ZUVORAIDDiskListFree(d);
        } else {
            // On failure no member is handed out, so there is nothing for the caller to free.
            EXPECT_EQ(d, nullptr);
            EXPECT_EQ(ZUVLCErrGet(), c.code) << c.state << " " << c.slot;
        }
    }
    // This folder has a state but its name lacks the "dev-" prefix from which the member's device
    // name is taken.
    WriteFile("/sys/block/md2/md/rd3/state", "in_sync\n");
    RAID_DISK *d = nullptr;
    EXPECT_EQ(ZUVORAIDDiskCreate("/sys/block/md2/md/rd3", &d), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_RAID_ERR_NO_DEV);
}

TEST(RaidDiskList, UnreadableMembersAreLeftOut)
{
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}));
    // One garbled member is dropped, yet the call still succeeds, so a caller cannot tell from the
    // return value that a member is absent.
    WriteFile("/sys/block/md2/md/dev-sdb3/slot", "garbled\n");
    RAID_DISK *list = nullptr;
    ASSERT_EQ(ZUVORAIDDiskListGet("/dev/md2", &list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->szPath, "/dev/sda3");
    EXPECT_EQ(list->next, nullptr);
    ZUVORAIDDiskListFree(list);

    // A marker value shows that an array without members leaves the caller's pointer untouched.
    // Callers must therefore set it to null before the call.
    RAID_DISK *untouched = reinterpret_cast<RAID_DISK *>(0x1);
    MakeDirs("/sys/block/md3/md");
    EXPECT_EQ(ZUVORAIDDiskListGet("/dev/md3", &untouched), 0);
    EXPECT_EQ(untouched, reinterpret_cast<RAID_DISK *>(0x1));
    EXPECT_EQ(ZUVORAIDDiskListGet("/dev/sda", &list), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_RAID_ERR_BAD_PATH);
}

TEST(RaidList, PushOrderSharingAndCount)
{
    RAID_INFO_LIST *list = nullptr;
    const char *names[] = {"A", "B", "C"};
    for (const char *n : names) {
        RAID_INFO *info = ZUVORAIDInfoAlloc();
        std::snprintf(info->szPath, sizeof(info->szPath), "%s", n);
        ASSERT_EQ(ZUVORAIDListPush(&list, info), 0);
    }
    std::string order;
    for (RAID_INFO_LIST *n = list; n != nullptr; n = n->next) {
        order += n->pInfo->szPath;
    }
    // The first push becomes the head, and later ones go in directly behind it: A, then A B, then
    // A C B. The head never changes once the list has begun.
    EXPECT_EQ(order, "ACB");
    // A null record still gets a node, so code that walks a list must be ready for a node without
    // a record.
    ASSERT_EQ(ZUVORAIDListPush(&list, nullptr), 0);
    EXPECT_EQ(ZUVORAIDListCount(list), 3) << "a node without a record is not counted";
    EXPECT_EQ(ZUVORAIDListCount(nullptr), -1);
    // The field counts the holders of the list. With 2, the first free only lowers it to 1 and the
    // nodes stay valid, which is why it may still be read on the next line; the second free
    // releases them.
    list->sharing = 2;
    ZUVORAIDListFree(list);
    EXPECT_EQ(list->sharing, 1) << "a shared list loses one holder";
    ZUVORAIDListFree(list);  // the sanitizer's leak check sees that everything went
}

TEST(RaidList, DupCopiesMembersInReverse)
{
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "spare", "none"}}));
    InfoHolder info, copy;
    ASSERT_EQ(ZUVORAIDInfoGet("/dev/md2", &info.p), 1);
    // The copy has its own member nodes, in reverse order, so the first member of the copy matches
    // the second of the original. Both records are freed separately.
    copy.p = ZUVORAIDInfoDup(info.p);
    ASSERT_NE(copy.p, nullptr);
    EXPECT_EQ(copy.p->size, info.p->size);
    ASSERT_NE(copy.p->pDisks, nullptr);
    EXPECT_STREQ(copy.p->pDisks->szPath, info.p->pDisks->next->szPath);
    EXPECT_EQ(copy.p->pDisks->slot, info.p->pDisks->next->slot);
    EXPECT_STREQ(copy.p->pDisks->next->szPath, info.p->pDisks->szPath);
    // Equal content at a different address: sharing the node would free it twice when the two
    // holders go.
    EXPECT_NE(copy.p->pDisks, info.p->pDisks->next);
    EXPECT_EQ(ZUVORAIDInfoDup(nullptr), nullptr);
}

TEST(RaidEnum, EveryRunningArrayOnce)
{
    AddSystemArrays();
    AddRaid(MdArray(2, "raid5", 3, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}, {"sdc3", "in_sync", "2"}}));
    AddRaid(MdArray(3, "raid1", 2, {{"sdd3", "in_sync", "0"}}));
    // The stopped md3 keeps its device but must not be listed, and neither must the md_d0 folder
    // made next. With the two system arrays, three remain.
    md::Stop(3);
    MakeDirs("/sys/block/md_d0/md");
    ZUVLSZLIST *paths = ZUVLCSzListAlloc(128);
    ASSERT_EQ(ZUVORAIDPathEnum(&paths), 0);
    std::vector<std::string> got;
    for (int i = 0; i < paths->nItem; ++i) {
        got.push_back(ZUVLCSzListGet(paths, i));
    }
    ZUVLCSzListFree(paths);
    EXPECT_EQ(got, (std::vector<std::string>{"/dev/md0", "/dev/md1", "/dev/md2"}));

    RAID_INFO_LIST *list = nullptr;
    // The enumeration returns the number of arrays found, not just success.
    ASSERT_EQ(ZUVORAIDInfoEnum(&list), 3);
    EXPECT_EQ(ZUVORAIDListCount(list), 3);
    int sync = 0;
    // The filter's fields are a path, a wanted sync state, a port type and the mode that says
    // whether the path names an array or a disk. A null pointer leaves that condition out.
    RAID_LIST_FILTER byPath{"/dev/md2", nullptr, nullptr, ZUVO_RAID_FILTER_ARRAY};
    RAID_INFO *found = nullptr;
    ASSERT_EQ(ZUVORAIDListSearch(list, &byPath, &found), 1);
    EXPECT_EQ(found->level, ZUVO_RAID_LEVEL_5);
    // A whole disk matches through its partitions. The arrays md0 and md1 both use sdd, so either
    // may come first; md3 used it too but is stopped.
    RAID_LIST_FILTER byDisk{"/dev/sdd", nullptr, nullptr, ZUVO_RAID_FILTER_DISK};
    ASSERT_EQ(ZUVORAIDListSearch(list, &byDisk, &found), 1);
    EXPECT_TRUE(found->number == 0 || found->number == 1);
    RAID_LIST_FILTER idle{nullptr, &sync, nullptr, 0};
    ASSERT_EQ(ZUVORAIDListSearch(list, &idle, &found), 1);
    EXPECT_EQ(found, list->pInfo) << "the first idle array of the list";
    RAID_LIST_FILTER none{"/dev/md7", nullptr, nullptr, ZUVO_RAID_FILTER_ARRAY};
    // The place for the result may be null when only the yes or no matters.
    EXPECT_EQ(ZUVORAIDListSearch(list, &none, nullptr), 0);
    EXPECT_EQ(ZUVORAIDListSearch(list, nullptr, nullptr), -1);
    ZUVORAIDListFree(list);
}

TEST(RaidEnum, PortFilterAddsAMatchAndNeverTakesOneAway)
{
    // Bits 0 to 7 are set in the internal map alone, so sda to sdh are internal.
    SetPortMaps(0, 0, 0xFF);
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}));
    RAID_INFO_LIST *list = nullptr;
    ASSERT_EQ(ZUVORAIDInfoEnum(&list), 1);
    int port = ZUVOExternalDiskPortCheck(list->pInfo->pDisks->szPath);
    ASSERT_EQ(port, DISK_PORT_TYPE_INTERNAL);
    int other = port == DISK_PORT_TYPE_USB ? DISK_PORT_TYPE_CACHE : DISK_PORT_TYPE_USB;
    // Path and port are joined by "or". The disk sdc is in no array, yet it is found when the port
    // matches, while a matching path is found even when the port differs. Only when neither
    // matches is the answer 0.
    struct Case {
        const char *path;
        int mode;
        int *port;
        int found;
    } cases[] = {
        {"/dev/md2", ZUVO_RAID_FILTER_ARRAY, &other, 1},
        {"/dev/sdb", ZUVO_RAID_FILTER_DISK, &other, 1},
        {"/dev/sdc", ZUVO_RAID_FILTER_DISK, &port, 1},
        {"/dev/sdc", ZUVO_RAID_FILTER_DISK, &other, 0},
        {nullptr, 0, &port, 1},
        {nullptr, 0, &other, 0},
    };
    for (const Case &c : cases) {
        RAID_LIST_FILTER filter{c.path, nullptr, c.port, c.mode};
        EXPECT_EQ(ZUVORAIDListSearch(list, &filter, nullptr), c.found)
            << (c.path != nullptr ? c.path : "no path") << " port " << *c.port;
    }
    ZUVORAIDListFree(list);
}

TEST(RaidRebuild, ResyncingAndPendingArrays)
{
    AddRaid(MdArray(2, "raid5", 3, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}, {"sdc3", "in_sync", "2"}}));
    AddRaid(MdArray(3, "raid1", 2, {{"sda5", "in_sync", "0"}, {"sdb5", "in_sync", "1"}}, 1024));
    AddRaid(MdArray(4, "raid0", 2, {{"sda6", "in_sync", "0"}, {"sdb6", "in_sync", "1"}}));
    // The three arrays get a running resync, a delayed recovery and a running check, so that none
    // of them is idle.
    SetMdSync(2, "resync", "1000 / 4000");
    SetMdSync(3, "recover", "delayed");
    SetMdSync(4, "check", "5 / 10");
    RAID_INFO_LIST *list = nullptr;
    ASSERT_EQ(ZUVORAIDInfoEnum(&list), 3);
    int one = 1, zero = 0;
    RAID_INFO *found = nullptr;
    RAID_LIST_FILTER syncing{nullptr, &one, nullptr, 0};
    ASSERT_EQ(ZUVORAIDListSearch(list, &syncing, &found), 1);
    EXPECT_NE(found->level, ZUVO_RAID_LEVEL_0);
    RAID_LIST_FILTER idle{nullptr, &zero, nullptr, 0};
    // A check counts as work too: not even the raid0 array is reported as idle.
    EXPECT_EQ(ZUVORAIDListSearch(list, &idle, &found), 0);
    for (RAID_INFO_LIST *n = list; n != nullptr; n = n->next) {
        const RAID_REBUILD &r = n->pInfo->rebuild;
        if (n->pInfo->number == 2) {
            EXPECT_EQ(r.state, ZUVO_RAID_REBUILD_RESYNC);
            EXPECT_EQ(r.done, 1000u);
            EXPECT_EQ(r.total, 4000u);
        } else if (n->pInfo->number == 3) {
            EXPECT_EQ(r.state, ZUVO_RAID_REBUILD_PENDING);
            // A delayed array has no numbers of its own, so the total comes from its component
            // size: 1024 KiB are 2048 sectors.
            EXPECT_EQ(r.total, 2048u);
        }
    }
    ZUVORAIDListFree(list);

    ZUVLSZLIST *paths = ZUVLCSzListAlloc(128);
    ZUVLCSzListPush(&paths, "/dev/md2");
    ZUVLCSzListPush(&paths, "/dev/md3");
    unsigned long long done = 0, total = 0;
    // Sums over all paths: 1000 + 0 done, and 4000 + 2048 = 6048 in total, with the pending array
    // counted as not begun.
    ASSERT_EQ(ZUVORAIDRebuildProgressCaculate(paths, &done, &total), 0);
    EXPECT_EQ(done, 1000u);
    EXPECT_EQ(total, 4000u + 2048u);
    // One array that cannot be opened fails the whole sum; it is not skipped.
    ZUVLCSzListPush(&paths, "/dev/md9");
    EXPECT_EQ(ZUVORAIDRebuildProgressCaculate(paths, &done, &total), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
    ZUVLCSzListFree(paths);
}

TEST(RaidSysfs, ArrayStateAndSyncAction)
{
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}}));
    // Only the word "clean" gives 1. The states "active" and "readonly" both give 0, whatever the
    // function's name suggests.
    struct {
        const char *state;
        int active;
    } states[] = {{"clean", 1}, {"active", 0}, {"readonly", 0}};
    for (const auto &s : states) {
        WriteFile("/sys/block/md2/md/array_state", std::string(s.state) + "\n");
        EXPECT_EQ(ZUVORAIDCheckActive("/dev/md2"), s.active) << s.state;
    }
    EXPECT_EQ(ZUVORAIDCheckActive("/dev/md9"), -1);
    EXPECT_EQ(ZUVORAIDCheckActive("/dev/sda"), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_RAID_ERR_BAD_PATH);

    // The known actions are numbered 0 to 6 in this order. An unknown word returns -1 and leaves
    // the caller's code as it was.
    struct {
        const char *text;
        int rc, code;
    } actions[] = {{"idle\n", 0, 0},    {"frozen\n", 0, 1}, {"reshape\n", 0, 2}, {"resync\n", 0, 3},
                   {"check\n", 0, 4},   {"repair\n", 0, 5}, {"recover\n", 0, 6}, {"migrate\n", -1, 0}};
    for (const auto &a : actions) {
        WriteFile("/sys/block/md2/md/sync_action", a.text);
        int code = 0;
        EXPECT_EQ(ZUVORAIDSyncActionGet(2, &code), a.rc) << a.text;
        EXPECT_EQ(code, a.code) << a.text;
    }
    int code = 0;
    // A negative number and an array that does not exist are both errors.
    EXPECT_EQ(ZUVORAIDSyncActionGet(-1, &code), -1);
    EXPECT_EQ(ZUVORAIDSyncActionGet(9, &code), -1);
}

TEST(RaidUuid, FromTheFirstMembersSuperblock)
{
    InstallMdadm();
    SetPortMaps(0x30000, 0x10, 0xf);
    AddDisk("sda", 64ULL << 20);
    AddDisk("sdb", 64ULL << 20);
    md::Array a = MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}});
    // Here the members do get superblocks, which is where the UUID is read from.
    AddRaid(a);
    char uuid[64] = {};
    ASSERT_EQ(ZUVORAIDUUIDGet("/dev/md2", uuid, sizeof(uuid)), 1);
    EXPECT_EQ(uuid, a.uuid);

    InfoHolder info;
    ASSERT_EQ(ZUVORAIDInfoGet("/dev/md2", &info.p), 1);
    // Partition 0 means "use the first member's": sda3 gives 3, so sdb is tested as sdb3. An
    // explicit 5 asks for sdb5, which is no member.
    EXPECT_EQ(ZUVORAIDIsDiskBelongTo(info.p, "/dev/sdb", 0), 1) << "the partition number of the first member";
    EXPECT_EQ(info.p->szUUID, a.uuid);
    EXPECT_EQ(ZUVORAIDIsDiskBelongTo(info.p, "/dev/sdb", 5), 0);
    EXPECT_EQ(ZUVORAIDIsDiskBelongTo(info.p, "/dev/sdc", 3), 0);
    EXPECT_EQ(ZUVORAIDIsDiskBelongTo(nullptr, "/dev/sdb", 3), 0);

    // Three ways to get no UUID: a running array without members is an error, a stopped array
    // gives 0, and a member without a superblock is an error again.
    AddRaid(MdArray(3, "raid1", 2, {}));
    EXPECT_EQ(ZUVORAIDUUIDGet("/dev/md3", uuid, sizeof(uuid)), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_RAID_ERR_NO_MEMBER);
    md::Stop(3);
    EXPECT_EQ(ZUVORAIDUUIDGet("/dev/md3", uuid, sizeof(uuid)), 0);
    AddRaid(MdArray(4, "raid1", 2, {{"sdc3", "in_sync", "0"}}), false);
    EXPECT_EQ(ZUVORAIDUUIDGet("/dev/md4", uuid, sizeof(uuid)), -1) << "a member without a superblock";
}

}  // namespace
