/*
 * Tests the calls that set up and undo an SSD cache: finding symbols in the flash cache library at
 * run time, deciding from memory how large a cache may be, taking SSDs out of the system arrays,
 * and erasing a cache binding. InstallFlashCacheLibrary() has to run before a lookup that is meant
 * to succeed; SetFlashCacheSetting() then steers the library's answers and FlashCacheCalls() shows
 * what it was asked. The disk tests share a fixture with the mdadm and sfdisk tools and check the
 * arrays and the recorded tool calls. The deletion tests write a pool store or disk blocks, run
 * the call and read the result back.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/flashcache_fixture.h"
#include "tests/support/lvm_fixture.h"
#include "tests/support/pool_meta_fixture.h"
#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/space_block_fixture.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvostorage/raid.h"
#include "zuvostorage/space_block.h"
#include "zuvostorage/ssdcache.h"

using namespace zuvo::test;

namespace {

constexpr uint64_t kGiB = 1ULL << 30;

// Follows one handle through its life: null until the library opens, filled by the first
// successful lookup, then reused by lookups that pass no path.
TEST(SSDCacheLib, LooksSymbolsUpAndKeepsTheHandle)
{
    void *handle = nullptr;
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOSpaceLibSymGet(&handle, "/lib/libzuvoflashcache.so", "ZUVOFlashCacheStatGet"), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
    EXPECT_TRUE(SyslogContains("Failed to dlopen [/lib/libzuvoflashcache.so], errno="));
    // With neither an open handle nor a path there is nothing to search, which counts as a bad
    // parameter and not as a failed open.
    EXPECT_EQ(ZUVOSpaceLibSymGet(&handle, nullptr, "ZUVOFlashCacheStatGet"), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);

    InstallFlashCacheLibrary();
    EXPECT_NE(ZUVOSpaceLibSymGet(&handle, "/lib/libzuvoflashcache.so", "ZUVOFlashCacheStatGet"), nullptr);
    ASSERT_NE(handle, nullptr);
    void *kept = handle;
    EXPECT_NE(ZUVOSpaceLibSymGet(&handle, nullptr, "ZUVOFlashCacheStatFree"), nullptr);
    EXPECT_EQ(handle, kept);
    // A failed lookup on a handle the caller already had leaves it in the caller's hands, still to
    // be closed.
    EXPECT_EQ(ZUVOSpaceLibSymGet(&handle, nullptr, "NoSuchSymbol"), nullptr);
    EXPECT_EQ(handle, kept);
    ZUVOSpaceLibClose(handle);
    // Null is accepted, so a caller can close without checking whether a lookup ever opened the
    // library.
    ZUVOSpaceLibClose(nullptr);
}

// The library stays mapped once loaded (RTLD_NODELETE), so a library without symbols has a process of its own.
TEST(SSDCacheLib, AMissingSymbolIsAnErrorNotACrash)
{
    InstallFlashCacheLibrary(true);
    void *handle = nullptr;
    EXPECT_EQ(ZUVOSpaceLibSymGet(&handle, "/lib/libzuvoflashcache.so", "ZUVOFlashCacheStatGet"), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_SSD_CACHE_ERR_SYMBOL);
    EXPECT_TRUE(SyslogContains("Failed to dlsym, errno="));
    // Here the call opened the library itself, so after the failed lookup it hands no handle back,
    // unlike the test above, where a handle passed in was kept.
    EXPECT_EQ(handle, nullptr);
    uint64_t size = 0;
    int usable = 0;
    // ZUVOFlashCacheCountByMemSize is the first library function the evaluation uses, so its
    // failed lookup already ends the evaluation with -1.
    EXPECT_EQ(ZUVOSpaceSSDCacheSizeEvaluate(&size, &usable), -1);
    EXPECT_TRUE(SyslogContains("Failed to dlopen [ZUVOFlashCacheCountByMemSize] of [/lib/libzuvoflashcache.so]"));
}

// Renders the layout of /proc/meminfo with amounts in KiB. The callers pass 0 for buffers and
// cached, so a case changes the free memory through MemFree alone.
std::string MemInfo(unsigned long totalKiB, unsigned long freeKiB, unsigned long buffersKiB, unsigned long cachedKiB)
{
    return "MemTotal:       " + std::to_string(totalKiB) + " kB\nMemFree:        " + std::to_string(freeKiB) +
           " kB\nBuffers:        " + std::to_string(buffersKiB) + " kB\nCached:         " + std::to_string(cachedKiB) +
           " kB\nSwapCached:            0 kB\n";
}

TEST(SSDCacheSizeEvaluate, MemoryAndMinimumDecide)
{
    // Times 1024 this is 4294967296, one more than 32 bits can hold. Cut to 32 bits it would be 0,
    // and the library would be asked about 0 bytes instead of 1073741824.
    constexpr uint64_t kTotalKiB = uint64_t{4} << 20; // 4 GiB, whose bytes need more than 32 bits
    // The size is what is allowed less what is in use, and it counts only if it reaches the
    // minimum: 11 - 1 = 10 GiB passes, while 9 GiB gives 0 and not usable. With min_cache_size_gb
    // at 4, 5 GiB is enough. With 12 GiB allowed and 13 in use the answer is 0, not an unsigned
    // difference that wraps round.
    struct Case {
        const char *name;
        unsigned long freeKiB;
        std::vector<std::pair<std::string, std::string>> keys;
        uint64_t allowed, inUse;
        // Bytes the library is asked about: total memory divided by mem_for_cache_factor, which is
        // 4 unless configured, so 1 GiB by default and 512 MiB with a factor of 8. Free memory
        // does not enter into it; the row with only 100 MiB free passes the same 1 GiB.
        uint64_t memPassed;
        uint64_t size;
        int usable;
    } cases[] = {
        {"defaults", 2UL << 20, {}, 12 * kGiB, 0, kTotalKiB * 1024 / 4, 12 * kGiB, 1},
        {"exactly the minimum", 2UL << 20, {}, 11 * kGiB, kGiB, kTotalKiB * 1024 / 4, 10 * kGiB, 1},
        {"factor and zero taken as default",
         2UL << 20,
         {{"mem_for_cache_factor", "8"}, {"free_mem_threshold_factor", "0"}},
         12 * kGiB,
         0,
         kTotalKiB * 1024 / 8,
         12 * kGiB,
         1},
        {"below the minimum", 2UL << 20, {}, 9 * kGiB, 0, kTotalKiB * 1024 / 4, 0, 0},
        {"minimum in GiB", 2UL << 20, {{"min_cache_size_gb", "4"}}, 5 * kGiB, 0, kTotalKiB * 1024 / 4, 5 * kGiB, 1},
        {"little free memory", 100UL << 10, {}, 12 * kGiB, 0, kTotalKiB * 1024 / 4, 0, 0},
        {"more in use than allowed", 2UL << 20, {}, 12 * kGiB, 13 * kGiB, kTotalKiB * 1024 / 4, 0, 0},
    };
    InstallFlashCacheLibrary();
    BindFile("/proc/meminfo", MemInfo(kTotalKiB, 0, 0, 0));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the keys of the case before, or its factor of 8 would still apply to the rows that
        // follow.
        RemoveTree("/etc/zuvoinfo.conf");
        for (const auto &[k, v] : c.keys) {
            SetConfigKey(k, v);
        }
        BindFile("/proc/meminfo", MemInfo(kTotalKiB, c.freeKiB, 0, 0));
        SetFlashCacheSetting("allowed", std::to_string(c.allowed));
        SetFlashCacheSetting("in_use", std::to_string(c.inUse));
        // Makes calls[0] below the first call of this case and not one left from an earlier case.
        ClearFlashCacheCalls();
        // Starting values that no case expects, so a 0 in the result has to come from the call.
        uint64_t size = 1;
        int usable = 7;
        ASSERT_EQ(ZUVOSpaceSSDCacheSizeEvaluate(&size, &usable), 0);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(usable, c.usable);
        auto calls = FlashCacheCalls();
        ASSERT_GE(calls.size(), 1u);
        EXPECT_EQ(calls[0].symbol, "ZUVOFlashCacheCountByMemSize");
        EXPECT_EQ(calls[0].args, (std::vector<std::string>{std::to_string(c.memPassed), "4096"}));
    }
    SetFlashCacheSetting("result.ZUVOFlashCacheCacheSizeGet", "-1");
    uint64_t size = 0;
    int usable = 0;
    EXPECT_EQ(ZUVOSpaceSSDCacheSizeEvaluate(&size, &usable), -1);
    EXPECT_TRUE(SyslogContains("Fail to get total cache size"));
    // The count comes before the size query, so this failure is the one reported although the
    // query is still set to fail. It also shows that a negative result other than -1 is treated as
    // an error.
    SetFlashCacheSetting("result.ZUVOFlashCacheCountByMemSize", "-2");
    EXPECT_EQ(ZUVOSpaceSSDCacheSizeEvaluate(&size, &usable), -1);
    EXPECT_TRUE(SyslogContains("ZUVOFlashCacheCountByMemSize fail"));
    EXPECT_EQ(ZUVOSpaceSSDCacheSizeEvaluate(nullptr, &usable), -1);
}

// The four-bay appliance whose SSDs sdc and sdd are members of md0 and md1.
class SSDCacheDisks : public ::testing::Test {
protected:
    // Installs the tools but no disks or arrays; a test adds those it needs, and the one about
    // unreadable system arrays relies on there being none.
    void SetUp() override
    {
        zuvo::platform::SetSleepScale(0);
        SetPortMaps(0, 0, 0xf);
        InstallMdadm();
        InstallSfdisk();
    }
    void TearDown() override { zuvo::platform::SetSleepScale(-1); }

    // The paths are sorted so that expected lists do not depend on the order of the members. A
    // failed lookup gives an empty list, which then fails the comparison, and info is freed on
    // both paths.
    static std::vector<std::string> Members(const char *array)
    {
        std::vector<std::string> names;
        RAID_INFO *info = nullptr;
        if (ZUVORAIDInfoGet(array, &info) == 1) {
            for (const RAID_DISK *d = info->pDisks; d != nullptr; d = d->next) {
                names.push_back(d->szPath);
            }
        }
        ZUVORAIDInfoFree(info);
        std::sort(names.begin(), names.end());
        return names;
    }
    // Leaves out the -l calls, which only list partitions, so that the checks on order and content
    // see the calls that may change a disk. A call without arguments is kept.
    static std::vector<std::vector<std::string>> SfdiskChanges()
    {
        std::vector<std::vector<std::string>> calls;
        for (const ToolCall &c : ToolCalls("/sbin/sfdisk")) {
            if (c.args.empty() || c.args[0] != "-l") {
                calls.push_back(c.args);
            }
        }
        return calls;
    }
};

TEST_F(SSDCacheDisks, TakesSSDsOutOfTheSystemArraysAndPartitionsThem)
{
    AddSystemArrays();
    SzList disks = MakeSzList({"/dev/sdc", "/dev/sdd"});
    ZUVLSZLIST *parts = nullptr;
    ASSERT_EQ(ZUVOSpaceSSDCacheDiskInit(disks.get(), &parts), 0);
    // The list names the new partition on each SSD, not the disks passed in, and the caller has to
    // free it.
    EXPECT_EQ(SzListItems(parts), (std::vector<std::string>{"/dev/sdc1", "/dev/sdd1"}));
    ZUVLCSzListFree(parts);
    EXPECT_EQ(Members("/dev/md0"), (std::vector<std::string>{"/dev/sda1", "/dev/sdb1"}));
    EXPECT_EQ(Members("/dev/md1"), (std::vector<std::string>{"/dev/sda2", "/dev/sdb2"}));
    EXPECT_TRUE(SyslogContains("[INFO] Clean all partitions of [/dev/sdc]"));
    EXPECT_TRUE(SyslogContains("[INFO] Create [/dev/sdd1]"));
    // Each SSD gets partition 1 of type fd from sector 256 to its end, after its partitions were deleted.
    auto changes = SfdiskChanges();
    for (const char *disk : {"/dev/sdc", "/dev/sdd"}) {
        // The whole argument list must match, order included. The search for the deletion covers
        // just the calls before this one, so a deletion made after the creation would not count.
        auto create =
            std::find(changes.begin(), changes.end(),
                      std::vector<std::string>{"-N1", "-uS", "-q", "-f", "-j256", "-z-1", "-tfd", "-F", disk});
        ASSERT_NE(create, changes.end()) << disk;
        EXPECT_NE(std::find_if(changes.begin(), create,
                               [&](const std::vector<std::string> &a) { return !a.empty() && a.back() == disk; }),
                  create)
            << "partitions of " << disk << " deleted first";
    }
}

TEST_F(SSDCacheDisks, NeverTakesTheLastActiveMemberOfTheRootArray)
{
    // md0 runs on the two SSDs only: the first may go, the second is its last member.
    for (std::string disk : {"sda", "sdb", "sdc", "sdd"}) {
        AddDisk(disk, 64ULL << 20);
        for (int part : {1, 2}) {
            AddPartition(disk, part, 8ULL << 20);
        }
    }
    // md0 has four slots with the SSDs as its sole members. Once sdc1 is out, sdd1 is all that
    // keeps the array running, so its removal is refused. md1 holds no SSD and plays no part in
    // the refusal.
    AddRaid(MdArray(0, "raid1", 4, {{"sdc1", "in_sync", "0"}, {"sdd1", "in_sync", "1"}}, 2490240));
    AddRaid(MdArray(1, "raid1", 4, {{"sda2", "in_sync", "0"}, {"sdb2", "in_sync", "1"}}, 2097088));
    SzList disks = MakeSzList({"/dev/sdc", "/dev/sdd"});
    ZUVLSZLIST *parts = nullptr;
    // One refused disk fails the whole call: not even sdc1 is returned.
    EXPECT_EQ(ZUVOSpaceSSDCacheDiskInit(disks.get(), &parts), -1);
    EXPECT_EQ(parts, nullptr);
    EXPECT_TRUE(SyslogContains("Not enough root device. Can't remove [/dev/sdd] from md0"));
    EXPECT_EQ(Members("/dev/md0"), (std::vector<std::string>{"/dev/sdd1"}));
    // Nothing was done to sdd's partitions; sdc, handled before, stays prepared.
    for (const auto &args : SfdiskChanges()) {
        // The disk could be named in any position, so all arguments are searched and not just the
        // last.
        for (const std::string &a : args) {
            EXPECT_EQ(a.find("sdd"), std::string::npos) << a;
        }
    }
}

TEST_F(SSDCacheDisks, UnreadableSystemArraysAndBadArguments)
{
    SzList disks = MakeSzList({"/dev/sdc"});
    ZUVLSZLIST *parts = nullptr;
    EXPECT_EQ(ZUVOSpaceSSDCacheDiskInit(disks.get(), &parts), -1);
    EXPECT_TRUE(SyslogContains("Can not render volume status since System RAID can NOT be open."));
    EXPECT_EQ(ZUVOSpaceSSDCacheDiskInit(nullptr, &parts), -1);
    EXPECT_TRUE(SyslogContains("Bad parameters"));
}

TEST(SSDCacheInfoDelete, ErasesTheBindingWhereItIsKept)
{
    // A logical volume of a pool: both keys go from the pool's store, nothing else does.
    PoolStoreImage image;
    // The keys are built from the volume's own name, volume_1 out of /dev/vg1/volume_1, plus
    // _cache_mode and _cache_uuid. The iscsi_0 record lies between them to show that a neighbour
    // survives.
    image.records = {{"volume_1_cache_mode", "1"}, {"iscsi_0", "iqn.t0"}, {"volume_1_cache_uuid", "u-ssd"}};
    WritePoolStore("/dev/vg1", image);
    Spaces sp;
    SPACE_INFO *lv = sp.Add("/dev/vg1/volume_1", "/volume1", ZUVO_SPACE_TYPE_VOLUME);
    std::snprintf(lv->szPoolPath, sizeof lv->szPoolPath, "/dev/vg1");
    // A volume inside a pool needs its VG record as well as the pool path; volume_3 below has the
    // path alone and is refused.
    AddVG(lv, "/dev/vg1", "uuid-of-vg1");
    ASSERT_EQ(ZUVOSpaceCacheInfoDelete(lv), 0);
    // Deletion marks the key and leaves the record in its place, so the expected file is the same
    // image with two keys replaced, compared byte for byte.
    image.records[0].key = "@deleted";
    image.records[2].key = "@deleted";
    EXPECT_EQ(ReadFile(PoolStorePath("/dev/vg1")), EncodePoolStore(image));

    // A pool carries no binding: nothing is touched.
    SPACE_INFO *pool = sp.Add("/dev/vg1", "/dev/vg1", ZUVO_SPACE_TYPE_POOL);
    // Read again here, because the deletion above has changed the store since it was written.
    std::string before = ReadFile(PoolStorePath("/dev/vg1"));
    EXPECT_EQ(ZUVOSpaceCacheInfoDelete(pool), 0);
    EXPECT_EQ(ReadFile(PoolStorePath("/dev/vg1")), before);

    // A name that does not fit is refused, not cut into another volume's name.
    SPACE_INFO *longName = sp.Add(("/dev/vg1/" + std::string(70, 'v')).c_str(), "/volume2", ZUVO_SPACE_TYPE_VOLUME);
    std::snprintf(longName->szPoolPath, sizeof longName->szPoolPath, "/dev/vg1");
    AddVG(longName, "/dev/vg1", "uuid-of-vg1");
    EXPECT_EQ(ZUVOSpaceCacheInfoDelete(longName), -1);
    EXPECT_TRUE(SyslogContains("Fail to parse lv name from [/dev/vg1/vvvv"));
    // Without its VG record.
    SPACE_INFO *bare = sp.Add("/dev/vg1/volume_3", "/volume3", ZUVO_SPACE_TYPE_VOLUME);
    std::snprintf(bare->szPoolPath, sizeof bare->szPoolPath, "/dev/vg1");
    EXPECT_EQ(ZUVOSpaceCacheInfoDelete(bare), -1);
    EXPECT_EQ(ZUVOSpaceCacheInfoDelete(nullptr), -1);
}

// A space directly on an array keeps its binding in the block on its member disks instead of a
// pool store, so the deletion has to update both disks.
TEST(SSDCacheInfoDelete, ResetsTheSuperBlockOfASpaceOfItsOwn)
{
    SetPortMaps(0, 0, 0xf);
    for (std::string disk : {"sda", "sdb"}) {
        AddDisk(disk, 64ULL << 20);
        AddPartition(disk, 3, 32ULL << 20);
    }
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}));
    BlockImage image;
    image.spaceType = ZUVO_SPACE_TYPE_VOLUME;
    image.reference = "/volume1";
    image.cacheMode = 1;
    image.cacheUUID = "u-ssd";
    image.uuids = {"uuid-of-md2"};
    WriteBlock("/dev/sda", image);
    WriteBlock("/dev/sdb", image);
    Spaces sp;
    SPACE_INFO *vol = sp.Add("/dev/md2", "/volume1", ZUVO_SPACE_TYPE_VOLUME);
    AddArray(vol, "/dev/md2", "uuid-of-md2", ZUVO_RAID_LEVEL_1,
             {{"/dev/sda3", ZUVO_RAID_DISK_IN_SYNC, 0}, {"/dev/sdb3", ZUVO_RAID_DISK_IN_SYNC, 1}});
    ASSERT_EQ(ZUVOSpaceCacheInfoDelete(vol), 0);
    for (const char *disk : {"/dev/sda", "/dev/sdb"}) {
        ZUVO_BLOCK *block = ZUVOSpaceBlockAlloc();
        ASSERT_EQ(ZUVOSpaceDiskBlockGet(disk, block), 1);
        // The reset turns mode 1 into 3 and empties the uuid. The unchanged reference shows that
        // the block is edited and not rebuilt from nothing.
        EXPECT_EQ(block->cacheMode, 3);
        EXPECT_STREQ(block->szCacheUUID, "");
        EXPECT_STREQ(block->szReference, "/volume1");
        ZUVOSpaceBlockFree(block);
    }
    // No block on its disks: the binding cannot be erased.
    WriteDeviceBytes("/dev/sda", 0x5000, std::vector<uint8_t>(4096, 0));
    WriteDeviceBytes("/dev/sdb", 0x5000, std::vector<uint8_t>(4096, 0));
    // The space still lists the same array and disks as in the call that succeeded; the zeroed
    // blocks alone make this one fail.
    EXPECT_EQ(ZUVOSpaceCacheInfoDelete(vol), -1);
    EXPECT_TRUE(SyslogContains("Fail to get zuvoblock of space [/dev/md2]"));
}

} // namespace
