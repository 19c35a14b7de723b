/*
 * Drives the HA and flash-cache layers of a virtual space, partly by calling their own functions
 * such as HA_Create and FlashCache_Delete, partly through the ZUVOVirtualSpace calls that dispatch
 * to them. The library tests install a library fixture, tell it what to return, and then compare
 * the result code, the recorded library calls, the syslog and the stored configuration. That
 * fixture state lives outside the test's variables and adds up within a test, so settings, calls
 * and files from one step are still there in the next unless removed. The flash-cache tests mostly
 * use /dev/md2 as the cached volume and start from CachedVolume, which must run before anything
 * changes the statistics or the configuration.
 */
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "storage/vspace/vspace_ha_fcache.h"
#include "tests/support/flashcache_fixture.h"
#include "tests/support/ha_fixture.h"
#include "tests/support/lvm_fixture.h"
#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/ssd_cache_volume_fixture.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvocore/szhash.h"
#include "zuvostorage/flashcache.h"
#include "zuvostorage/raid.h"
#include "zuvostorage/ssdcache.h"
#include "zuvostorage/vspace.h"

using namespace zuvo::test;

namespace {

// Sizes are given in bytes and expected in KiB, hence the shifts by 10 below: 20 * kGiB >> 10
// groups as (20 * kGiB) >> 10 and gives 20971520. The 64-bit type matters, as 4 GiB and more do
// not fit in 32 bits.
constexpr uint64_t kGiB = 1ULL << 30;
using Strings = std::vector<std::string>;

// Owns one hash for the length of a test. The layer calls get &set.p and may put another pointer
// there, so the destructor frees what p holds at the end, not what was first allocated. Do not
// copy a Set: both copies would free the same hash.
struct Set {
    ZUVLSZHASH *p = ZUVLCSzHashAlloc(1024);
    ~Set() { ZUVLCSzHashFree(p); }
    std::string operator[](const char *key) const
    {
        const char *v = ZUVLCSzHashGetValue(p, key);
        return v != nullptr ? v : "<none>";
    }
};

// The same path serves as space path and pool path. The argument structs in the tests take
// pointers into the returned struct, such as space.szPath, so the caller's copy must outlive them.
SPACE_INFO Volume(const char *path = "/dev/md2", const char *ref = "/volume1")
{
    SPACE_INFO s{};
    std::snprintf(s.szPath, sizeof s.szPath, "%s", path);
    std::snprintf(s.szReference, sizeof s.szReference, "%s", ref);
    std::snprintf(s.szPoolPath, sizeof s.szPoolPath, "%s", path);
    s.type = ZUVO_SPACE_TYPE_VOLUME;
    return s;
}

TEST(HALayer, CreatedLoadedResizedAndDeletedThroughTheStack)
{
    InstallHALibrary();
    SetHASetting("drbd", "/dev/drbd0");
    SPACE_INFO space = Volume();
    Set set;
    char buf[128] = "";
    // The path of the device below goes in and the path of the new device comes out in buf. The
    // hash gets the layer's own key together with SPACE and REFERENCE.
    ASSERT_EQ(ZUVOVirtualSpaceImplCreate(ZUVO_VSPACE_HA, space.szPath, &space, nullptr, &set.p, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/dev/drbd0");
    EXPECT_EQ(set["HA"], "/dev/drbd0");
    EXPECT_EQ(set["SPACE"], "/dev/md2");
    EXPECT_EQ(set["REFERENCE"], "/volume1");
    // Creation takes two library steps: make the device, then ask for its name. The path
    // initialisation comes before each of them.
    EXPECT_EQ(HALibrarySymbols(), (Strings{"HAEnvPathInit", "ZUVOHASpaceCreate", "HAEnvPathInit", "ZUVODrbdNameGet"}));

    ASSERT_EQ(ZUVOVirtualSpaceLayerLoadOne(ZUVO_VSPACE_HA, &space, space.szPath, nullptr, &set.p, buf, sizeof buf), 0);
    Strings symbols = HALibrarySymbols();
    EXPECT_EQ(symbols.back(), "ZUVODrbdNameGet");
    // The recorded calls run on from the creation, so a count still at 1 shows that loading only
    // looked the device name up and did not create it again.
    EXPECT_EQ(std::count(symbols.begin(), symbols.end(), "ZUVOHASpaceCreate"), 1);

    // The resize works from the layers recorded in the hash and leaves the topmost device in buf,
    // here the HA device again. The library itself is given the device below, /dev/md2.
    ASSERT_EQ(ZUVOVirtualSpaceLayersResize(&space, ZUVO_VSPACE_HA, set.p, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/dev/drbd0");
    auto calls = HALibraryCalls();
    EXPECT_EQ(calls.back().symbol, "ZUVOHASpaceExpandResize");
    EXPECT_EQ(calls.back().args, (Strings{"/dev/md2", "/dev/md2"}));

    // Unloading keeps the replicated device up; deleting removes it.
    VSPACE_UNLOAD_ARGS unload{buf, &space};
    EXPECT_EQ(HA_UnLoad(&unload), 0);
    EXPECT_NE(HALibrarySymbols().back(), "ZUVOHASpaceDelete");
    // buf is input and output at once: it goes in as /dev/drbd0, the device to delete, and comes
    // back as /dev/md2, the device that is now on top.
    ASSERT_EQ(ZUVOVirtualSpaceImplDelete(ZUVO_VSPACE_HA, buf, &space, &set.p, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/dev/md2");
    EXPECT_EQ(set["HA"], "<none>");
    EXPECT_EQ(HALibrarySymbols().back(), "ZUVOHASpaceDelete");
    // The answer is 1 with the HA library installed; LayerCanDo, which installs none, expects 0.
    EXPECT_EQ(HA_IsSupported(), 1);
}

TEST(HALayer, FailuresOfTheLibrary)
{
    InstallHALibrary();
    SPACE_INFO space = Volume();
    char dev[128] = "";
    VSPACE_LOAD_ARGS load{space.szPath, &space, nullptr};
    // A case with a setting makes one library call fail. A case without one relies on the "drbd"
    // name never being set in this test: creation then gets past the create call and fails at the
    // name, and loading fails at the same lookup.
    struct Case {
        const char *setting;
        const char *value;
        int (*op)(VSPACE_LOAD_ARGS *, char *);
        const char *log;
    } cases[] = {
        {"result.ZUVOHASpaceCreate", "-1", HA_Create, "failed to create drbd /dev/md2"},
        {nullptr, nullptr, HA_Create, "failed to get drbd dev name for /dev/md2"},
        {nullptr, nullptr, HA_Load, "failed to get drbd dev name for /dev/md2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.log);
        ClearSyslog();
        if (c.setting != nullptr) {
            SetHASetting(c.setting, c.value);
        }
        EXPECT_EQ(c.op(&load, dev), -1);
        EXPECT_TRUE(SyslogContains(c.log));
        // The failing result has to go before the next case, or the second HA_Create would stop at
        // the create call and not reach the name lookup.
        if (c.setting != nullptr) {
            RemoveHASetting(c.setting);
        }
    }
    // The library answers 3 here and -4 for the resize below; the layer turns both into -1, so a
    // positive result counts as a failure too. Both logs name the device below, /dev/md2, and not
    // the HA device.
    SetHASetting("result.ZUVOHASpaceDelete", "3");
    VSPACE_DELETE_ARGS del{const_cast<char *>("/dev/drbd0"), &space, space.szPath};
    EXPECT_EQ(HA_Delete(&del), -1);
    EXPECT_TRUE(SyslogContains("failed to remove drbd /dev/md2"));
    SetHASetting("result.ZUVOHASpaceExpandResize", "-4");
    VSPACE_RESIZE_ARGS resize{&space, space.szPath};
    EXPECT_EQ(HA_Resize(&resize), -1);
    EXPECT_TRUE(SyslogContains("failed to update size on /dev/md2"));
    // Clearing the error first shows that the bad-parameter code comes from the call with null
    // arguments and is not left over from the failures above.
    ZUVLCErrSet(0);
    EXPECT_EQ(HA_Create(nullptr, dev), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_EQ(HA_Delete(nullptr), -1);
    EXPECT_EQ(HA_Resize(nullptr), -1);
}

TEST(LayerCanDo, WhatEachKindAllows)
{
    // The rows show two patterns. HA goes by the space type: volume and iSCSI are allowed without
    // entry or request, pool and SSD cache are refused even with one. The flash cache first
    // refuses unsuitable types, whatever the entry or request. For a volume without either,
    // actions 1 and 3 are allowed and 0, 2 and 4 are not; for action 0 a request or an entry turns
    // the answer to yes.
    struct Case {
        int (*canDo)(VSPACE_CANDO_ARGS *);
        int spaceType;
        bool entry;
        int action;
        int request;
        int allowed;
    } cases[] = {
        {HA_CanDo, ZUVO_SPACE_TYPE_VOLUME, false, 0, 0, 1},
        {HA_CanDo, ZUVO_SPACE_TYPE_ISCSI, false, 2, 0, 1},
        {HA_CanDo, ZUVO_SPACE_TYPE_POOL, false, 0, 1, 0},
        {HA_CanDo, ZUVO_SPACE_TYPE_SSD_CACHE, true, 3, 0, 0},
        {FlashCache_CanDo, ZUVO_SPACE_TYPE_VOLUME, false, 0, 1, 1}, // asked for: no entry needed
        {FlashCache_CanDo, ZUVO_SPACE_TYPE_VOLUME, false, 0, 0, 0},
        {FlashCache_CanDo, ZUVO_SPACE_TYPE_ISCSI, true, 0, 0, 1},
        {FlashCache_CanDo, ZUVO_SPACE_TYPE_VOLUME, false, 2, 0, 0},
        {FlashCache_CanDo, ZUVO_SPACE_TYPE_VOLUME, false, 4, 0, 0},
        {FlashCache_CanDo, ZUVO_SPACE_TYPE_VOLUME, false, 3, 0, 1},
        {FlashCache_CanDo, ZUVO_SPACE_TYPE_VOLUME, false, 1, 0, 1},
        {FlashCache_CanDo, ZUVO_SPACE_TYPE_POOL, true, 3, 1, 0},
        {FlashCache_CanDo, ZUVO_SPACE_TYPE_UNUSED, true, 1, 0, 0},
    };
    // Only its address is used, as a non-null entry pointer; it holds no entry data.
    int word = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.spaceType) + " action " + std::to_string(c.action));
        VSPACE_CANDO_ARGS args{c.spaceType, c.entry ? &word : nullptr, c.action, c.request};
        EXPECT_EQ(c.canDo(&args), c.allowed);
    }
    EXPECT_EQ(HA_CanDo(nullptr), 0);
    EXPECT_EQ(FlashCache_CanDo(nullptr), 0);
    EXPECT_EQ(HA_IsSupported(), 0);
    EXPECT_EQ(FlashCache_IsSupported(), 0);
    // This key alone turns the answer from 0 to 1; no flash-cache library is installed in this
    // test.
    SetDefaultsKey("support_ssd_cache", "yes");
    EXPECT_EQ(FlashCache_IsSupported(), 1);
}

// The number goes into each name, so an entry for "2" fits /dev/md2 and raid-uuid-2, and a
// mixed-up entry shows at once. The three create values differ from one another for the same
// reason: a swapped index would be seen.
FlashCacheEntry Entry(const std::string &n, const std::string &ref)
{
    FlashCacheEntry e;
    e.ssdUUID = "ssd-uuid-" + n;
    e.cacheDev = "/dev/mapper/cache" + n;
    e.raidUUID = "raid-uuid-" + n;
    e.cachedDev = "/dev/md" + n;
    e.refPath = ref;
    e.mode = 1;
    e.create[0] = 7;
    e.create[1] = 8;
    e.create[2] = 9;
    e.name = "ssd_" + n;
    return e;
}

// A cache device, a cached device and memory that allows a cache of `allowed` bytes.
void Devices(uint64_t cacheBytes, uint64_t cachedBytes, uint64_t allowed = 100 * kGiB)
{
    AddPvDevice("/dev/md9", cacheBytes);
    AddPvDevice("/dev/md2", cachedBytes);
    // 4194304 kB is 4 GiB in total and 2097152 kB is 2 GiB free. The limit the tests vary is the
    // "allowed" setting of the library; its default of 100 GiB lies above the device sizes used
    // here and so does not restrict them.
    BindFile("/proc/meminfo", "MemTotal: 4194304 kB\nMemFree: 2097152 kB\nBuffers: 0 kB\nCached: 0 kB\n");
    SetFlashCacheSetting("allowed", std::to_string(allowed));
}

TEST(FlashCacheSize, SmallerDeviceMaximumAndMemoryLimit)
{
    InstallFlashCacheLibrary();
    // The result is the smallest of the cache device, the cached device, a maximum other than 0
    // and the memory limit. With 40 GiB, 20 GiB, a maximum of "12" and 100 GiB allowed that is 12
    // GiB, or 12582912 KiB. The memory limit also has a floor: 15 GiB allowed gives 15 GiB, but 5
    // GiB allowed gives 0 and not 5 GiB.
    struct Case {
        const char *name;
        uint64_t cache, cached;
        const char *maxGb;
        uint64_t allowed;
        uint64_t kib;
    } cases[] = {
        {"no maximum: the cached device", 40 * kGiB, 20 * kGiB, nullptr, 100 * kGiB, 20 * kGiB >> 10},
        {"no maximum: never more than the cache", 20 * kGiB, 40 * kGiB, nullptr, 100 * kGiB, 20 * kGiB >> 10},
        {"maximum 0", 40 * kGiB, 20 * kGiB, "0", 100 * kGiB, 20 * kGiB >> 10},
        {"maximum below the cached device", 40 * kGiB, 20 * kGiB, "12", 100 * kGiB, 12 * kGiB >> 10},
        {"maximum above the cached device", 40 * kGiB, 20 * kGiB, "30", 100 * kGiB, 20 * kGiB >> 10},
        {"memory allows less", 40 * kGiB, 20 * kGiB, nullptr, 15 * kGiB, 15 * kGiB >> 10},
        {"memory allows too little", 40 * kGiB, 20 * kGiB, nullptr, 5 * kGiB, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Devices and defaults file are taken away before each case, so that no size or maximum
        // carries over. A null maxGb leaves the key missing, which is a different case from the
        // value "0", though both mean no maximum.
        RemoveTree("/dev/md9");
        RemoveTree("/dev/md2");
        RemoveTree("/etc.defaults/zuvoinfo.conf");
        if (c.maxGb != nullptr) {
            SetDefaultsKey("max_cache_gb", c.maxGb);
        }
        Devices(c.cache, c.cached, c.allowed);
        EXPECT_EQ(FlashCache_CacheSizeGet("/dev/md9", "/dev/md2"), c.kib);
    }
    // An unreadable device gives 0 just as too little memory does; the log line tells the two
    // apart.
    EXPECT_EQ(FlashCache_CacheSizeGet("/dev/md9", "/dev/md404"), 0u);
    EXPECT_TRUE(SyslogContains("Failed to get size of [/dev/md404]"));
}

TEST(FlashCacheLayer, ConfigurationFoundByReference)
{
    InstallFlashCacheLibrary();
    // The wanted entry is second on purpose: a search that simply took the first one would return
    // /volume3's.
    SetFlashCacheConfig({Entry("3", "/volume3"), Entry("2", "/volume1")});
    SPACE_INFO space = Volume();
    void *config = ZUVOVirtualSpaceImplConfigGet(ZUVO_VSPACE_FCACHE);
    ASSERT_NE(config, nullptr);
    // The search gets the whole configuration and the space, and matches on the reference
    // /volume1. The entry it returns is read before the configuration is freed further down; keep
    // that order.
    VSPACE_CONFSEARCH_ARGS search{&space, config};
    auto *entry = static_cast<FLASHCACHE_ENTRY *>(ZUVOVirtualSpaceImplConfSearch(ZUVO_VSPACE_FCACHE, &search));
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->szCachedDev, "/dev/md2");
    EXPECT_EQ(entry->aCreate[2], 9u);
    SPACE_INFO other = Volume("/dev/md5", "/volume5");
    VSPACE_CONFSEARCH_ARGS none{&other, config};
    EXPECT_EQ(ZUVOVirtualSpaceImplConfSearch(ZUVO_VSPACE_FCACHE, &none), nullptr);
    ZUVOVirtualSpaceImplConfigFree(ZUVO_VSPACE_FCACHE, config);
    EXPECT_EQ(FlashCacheSymbols().back(), "ZUVOFlashCacheConfigFree");
    VSPACE_CONFSEARCH_ARGS noConfig{&space, nullptr};
    EXPECT_EQ(ZUVOVirtualSpaceImplConfSearch(ZUVO_VSPACE_FCACHE, &noConfig), nullptr);

    SetFlashCacheSetting("result.ZUVOFlashCacheConfigGet", "-1");
    EXPECT_EQ(ZUVOVirtualSpaceImplConfigGet(ZUVO_VSPACE_FCACHE), nullptr);
    EXPECT_TRUE(SyslogContains("Failed to get cache config"));
}

TEST(FlashCacheLayer, CreatedByItsEntryOrLeftOutWithoutOne)
{
    InstallFlashCacheLibrary();
    Devices(40 * kGiB, 20 * kGiB);
    SetFlashCacheConfig({});
    SPACE_INFO space = Volume();
    Set set;
    // The "x" makes the empty string checked below something the call must have written, since an
    // untouched buffer would still hold it.
    char buf[128] = "x";
    // No entry: nothing is built, and the layer is recorded with an empty device.
    ASSERT_EQ(ZUVOVirtualSpaceImplCreate(ZUVO_VSPACE_FCACHE, space.szPath, &space, nullptr, &set.p, buf, sizeof buf),
              0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(set["FCACHE"], "");
    EXPECT_TRUE(FlashCacheCalls().empty());

    // The entry's strings are non-const pointers to literals, so the cast is needed and nothing
    // may write through them. Mode and create values differ from those of Entry, so they can be
    // recognised in the library call.
    FLASHCACHE_ENTRY entry{};
    entry.szSSDUUID = const_cast<char *>("ssd-uuid-3");
    entry.szCacheDev = const_cast<char *>("/dev/md9");
    entry.szRAIDUUID = const_cast<char *>("raid-uuid-2");
    entry.szCachedDev = const_cast<char *>("/dev/md2");
    entry.szRefPath = const_cast<char *>("/volume1");
    entry.mode = 2;
    entry.aCreate[0] = 5;
    entry.aCreate[1] = 6;
    entry.aCreate[2] = 7;
    ASSERT_EQ(ZUVOVirtualSpaceImplCreate(ZUVO_VSPACE_FCACHE, space.szPath, &space, &entry, &set.p, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/dev/mapper/fcache-md2");
    EXPECT_EQ(set["FCACHE"], "/dev/mapper/fcache-md2");
    auto calls = FlashCacheCalls();
    // Looked up by symbol and not by position, because creation makes other library calls as well.
    auto create = std::find_if(calls.begin(), calls.end(), [](auto &c) { return c.symbol == "ZUVOFlashCacheCreate"; });
    ASSERT_NE(create, calls.end());
    // Cache device first, cached device second. The fourth value is the size in KiB: the smaller
    // of 40 and 20 GiB, so 20971520. Mode 2 and the create values 5, 6, 7 come from the entry
    // unchanged.
    EXPECT_EQ(create->args,
              (Strings{"/dev/md9", "/dev/md2", "0", std::to_string(20 * kGiB >> 10), "2", "5", "6", "7", "128"}));
    ASSERT_EQ(FlashCacheConfig().size(), 1u);
    EXPECT_EQ(FlashCacheConfig()[0].refPath, "/volume1");

    // A failed store of the entry fails the creation.
    SetFlashCacheSetting("result.ZUVOFlashCacheConfigSet", "-1");
    VSPACE_LOAD_ARGS args{space.szPath, &space, &entry};
    EXPECT_EQ(FlashCache_Create(&args, buf), -1);
    EXPECT_TRUE(SyslogContains("failed to remove cache config /dev/md2"));
    // The settings add up: the failing store stays in force while the create call is made to fail
    // too, and both are in force when "allowed" becomes 0. The last log still appears because the
    // size is needed for the create call and is worked out before it.
    SetFlashCacheSetting("result.ZUVOFlashCacheCreate", "-1");
    EXPECT_EQ(FlashCache_Create(&args, buf), -1);
    SetFlashCacheSetting("allowed", "0");
    EXPECT_EQ(FlashCache_Create(&args, buf), -1);
    EXPECT_TRUE(SyslogContains("Failed to get max cache size"));
}

TEST(FlashCacheLayer, StatAndUnload)
{
    InstallFlashCacheLibrary();
    // The first field is the name the cache is asked for by, the second the SSD device that serves
    // it, the last the mode.
    SetFlashCacheStats({{"/dev/md2", "/dev/md9", "/dev/mapper/cache2", 1}});
    SPACE_INFO space = Volume();
    VSPACE_UNLOAD_ARGS args{const_cast<char *>("/dev/mapper/cache2"), &space};
    int exists = 0;
    EXPECT_EQ(FlashCache_Stat(&args, &exists), 0);
    EXPECT_EQ(exists, 1);
    // Statistics that were fetched are freed again, also when a later step fails; the deletion
    // tests below check the same pairing.
    EXPECT_EQ(FlashCacheSymbols(), (Strings{"ZUVOFlashCacheStatGet", "ZUVOFlashCacheStatFree"}));
    SPACE_INFO other = Volume("/dev/md5", "/volume5");
    VSPACE_UNLOAD_ARGS none{nullptr, &other};
    EXPECT_EQ(FlashCache_Stat(&none, &exists), -1);
    EXPECT_TRUE(SyslogContains("no flashcache found for space [/dev/md5]"));

    EXPECT_EQ(FlashCache_Unload(&args), 0);
    EXPECT_EQ(FlashCacheCalls().back().args, (Strings{"/dev/mapper/cache2"}));
    SetFlashCacheSetting("result.ZUVOFlashCacheUnload", "-1");
    EXPECT_EQ(FlashCache_Unload(&args), -1);
    EXPECT_TRUE(SyslogContains("failed to unload flashcache /dev/mapper/cache2"));
}

// Sets up a volume on md2 whose cache lies on md3, in the places the layer reads: the layer status
// file, the library's statistics and the library's configuration. They have to agree. The status
// line leads from /dev/md2 to /dev/mapper/cache2, the statistics lead from there to /dev/md3, and
// the entry names md3 by its UUID. md3State is the state of md3's members; "faulty" gives a
// crashed array.
void CachedVolume(const char *md3State = "in_sync")
{
    AddVolumeWithSSDCacheSpace(md3State);
    WriteFile("/tmp/vspace_layer.status",
              "uuid-of-md2=\"SPACE:/dev/md2,FCACHE:/dev/mapper/cache2,REFERENCE:/volume1\"\n");
    InstallFlashCacheLibrary();
    SetFlashCacheStats({{"/dev/mapper/cache2", "/dev/md3", "/dev/mapper/cache2", 1}});
    FlashCacheEntry e = Entry("2", "/volume1");
    e.ssdUUID = "uuid-of-md3";
    e.cacheDev = "/dev/mapper/cache2";
    SetFlashCacheConfig({e});
}

TEST(FlashCacheLayer, DeleteStopsAtEachFailingStep)
{
    // With statistics mode 1: fast removal off, unload, destroy, then the SSD-cache space goes and the
    // configuration is removed; a failure at any step stops there and the configuration stays.
    struct Case {
        const char *name;
        const char *failing; // result.<symbol> set to -1
        int mode;
        // The whole expected call list, in order. It ends at the failing step followed only by the
        // freeing of the statistics, so a step that ran on after a failure would break the
        // comparison.
        Strings symbols;
        const char *log;
    } cases[] = {
        {"statistics fail",
         "ZUVOFlashCacheStatGet",
         1,
         {"ZUVOFlashCacheStatGet", "ZUVOFlashCacheStatFree"},
         "failed to get statistic of flashcache [/dev/mapper/cache2], ret=-1"},
        {"fast removal",
         "ZUVOFlashCacheDoSysctls",
         1,
         {"ZUVOFlashCacheStatGet", "ZUVOFlashCacheConfigGet", "ZUVOFlashCacheConfSearch", "ZUVOFlashCacheConfigFree", "ZUVOFlashCacheDoSysctls",
          "ZUVOFlashCacheStatFree"},
         "failed to set fast_remove to 0 of cache [/dev/mapper/cache2]."},
        {"unload",
         "ZUVOFlashCacheUnload",
         1,
         {"ZUVOFlashCacheStatGet", "ZUVOFlashCacheConfigGet", "ZUVOFlashCacheConfSearch", "ZUVOFlashCacheConfigFree", "ZUVOFlashCacheDoSysctls",
          "ZUVOFlashCacheUnload", "ZUVOFlashCacheStatFree"},
         "failed to unload cache [/dev/mapper/cache2]."},
        {"destroy",
         "ZUVOFlashCacheDestroy",
         1,
         {"ZUVOFlashCacheStatGet", "ZUVOFlashCacheConfigGet", "ZUVOFlashCacheConfSearch", "ZUVOFlashCacheConfigFree", "ZUVOFlashCacheDoSysctls",
          "ZUVOFlashCacheUnload", "ZUVOFlashCacheDestroy", "ZUVOFlashCacheStatFree"},
         "failed to destory cache [/dev/mapper/cache2]."},
        {"configuration removal",
         "ZUVOFlashCacheConfigDelete",
         1,
         {"ZUVOFlashCacheStatGet", "ZUVOFlashCacheConfigGet", "ZUVOFlashCacheConfSearch", "ZUVOFlashCacheConfigFree", "ZUVOFlashCacheDoSysctls",
          "ZUVOFlashCacheUnload", "ZUVOFlashCacheDestroy", "ZUVOFlashCacheConfigDelete", "ZUVOFlashCacheStatFree"},
         "failed to remove cache config of /volume1"},
        {"mode 0: no fast removal, no destroy",
         "ZUVOFlashCacheConfigDelete",
         0,
         {"ZUVOFlashCacheStatGet", "ZUVOFlashCacheConfigGet", "ZUVOFlashCacheConfSearch", "ZUVOFlashCacheConfigFree", "ZUVOFlashCacheUnload",
          "ZUVOFlashCacheConfigDelete", "ZUVOFlashCacheStatFree"},
         "failed to remove cache config of /volume1"},
    };
    SPACE_INFO space = Volume();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the fixture's recorded calls, failing result and configuration of the previous
        // case, so that the call list starts empty. CachedVolume then has to build everything
        // again, md3 included, since the cases that get as far as the configuration have removed
        // that space.
        RemoveTree("/.standin/flashcache");
        CachedVolume();
        InstallMdadm();
        // Replaces the mode 1 that CachedVolume has set; the sysctl and destroy steps depend on
        // this value.
        SetFlashCacheStats({{"/dev/mapper/cache2", "/dev/md3", "/dev/mapper/cache2", c.mode}});
        if (c.failing != nullptr) {
            SetFlashCacheSetting(std::string("result.") + c.failing, "-1");
        }
        ClearSyslog();
        VSPACE_DELETE_ARGS args{const_cast<char *>("/dev/mapper/cache2"), &space, space.szPath};
        EXPECT_EQ(FlashCache_Delete(&args), -1);
        EXPECT_EQ(FlashCacheSymbols(), c.symbols);
        EXPECT_TRUE(SyslogContains(c.log)) << c.log;
        // The entry outlives each failure because its removal comes last. A later deletion needs
        // it to find what is left to remove.
        EXPECT_EQ(FlashCacheConfig().size(), 1u);
    }

    // No cache stands any more (an earlier removal got past the unload): the removal is finished from the
    // configuration entry, and nothing is unloaded or destroyed.
    RemoveTree("/.standin/flashcache");
    // The library is installed afresh and given a configuration but no statistics, which is how a
    // cache that is already unloaded looks.
    InstallFlashCacheLibrary();
    SetFlashCacheConfig({Entry("2", "/volume1")});
    VSPACE_DELETE_ARGS gone{const_cast<char *>("/dev/mapper/cache2"), &space, space.szPath};
    EXPECT_EQ(FlashCache_Delete(&gone), 0);
    Strings symbols = FlashCacheSymbols();
    EXPECT_EQ(std::count(symbols.begin(), symbols.end(), "ZUVOFlashCacheUnload"), 0);
    EXPECT_EQ(std::count(symbols.begin(), symbols.end(), "ZUVOFlashCacheDestroy"), 0);
    EXPECT_EQ(std::count(symbols.begin(), symbols.end(), "ZUVOFlashCacheConfigDelete"), 1);
    EXPECT_TRUE(FlashCacheConfig().empty());
    VSPACE_DELETE_ARGS bad{nullptr, &space, space.szPath};
    EXPECT_EQ(FlashCache_Delete(&bad), -1);
}

TEST(FlashCacheLayer, DeleteArgumentsOfEachStep)
{
    CachedVolume();
    InstallMdadm();
    SPACE_INFO space = Volume();
    VSPACE_DELETE_ARGS args{const_cast<char *>("/dev/mapper/cache2"), &space, const_cast<char *>("/dev/md2")};
    EXPECT_EQ(FlashCache_Delete(&args), 0);
    auto calls = FlashCacheCalls();
    // The indexes below follow the full order of a deletion with mode 1: 0 statistics, 1 to 3
    // configuration fetched, searched and freed, 4 sysctl, 5 unload, 6 destroy, 7 configuration
    // removal, 8 statistics freed. The assertion also keeps the indexing within the list.
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[0].args, (Strings{"6:/dev/mapper/cache2:(null)"}));
    EXPECT_EQ(calls[2].args, (Strings{"5:(null):/volume1"}));
    // The "0" is the value fast removal is set to, followed by the SSD device and the cached
    // device.
    EXPECT_EQ(calls[4].args, (Strings{"4", "0", "/dev/md3", "/dev/md2"}));
    EXPECT_EQ(calls[5].args, (Strings{"/dev/mapper/cache2"}));
    // Destroying works on the SSD device /dev/md3, because the mapper device has been unloaded one
    // step before.
    EXPECT_EQ(calls[6].args, (Strings{"/dev/md3"}));
    EXPECT_EQ(calls[7].args, (Strings{"5:(null):/volume1"}));
    EXPECT_EQ(calls[8].args, (Strings{"stat"}));
}

// A deletion that failed after the unload is asked again once another volume's cache has taken the freed
// device name: that cache is left loaded and whole, and the removal is finished from this volume's entry.
TEST(FlashCacheLayer, RetriedDeleteLeavesACacheThatTookItsNameAlone)
{
    CachedVolume();
    InstallMdadm();
    FlashCacheEntry own = FlashCacheConfig().at(0);
    FlashCacheEntry other = Entry("5", "/volume5");
    other.cacheDev = "/dev/mapper/cache2";
    SetFlashCacheConfig({own, other});
    // The name is now served by /dev/md9, while this volume's entry still leads to /dev/md3 by its
    // UUID. That mismatch is how the deletion knows that the loaded cache belongs to another
    // volume.
    SetFlashCacheStats({{"/dev/mapper/cache2", "/dev/md9", "/dev/mapper/cache2", 1}});
    SPACE_INFO space = Volume();
    VSPACE_DELETE_ARGS args{const_cast<char *>("/dev/mapper/cache2"), &space, space.szPath};
    EXPECT_EQ(FlashCache_Delete(&args), 0);
    Strings symbols = FlashCacheSymbols();
    for (const char *step : {"ZUVOFlashCacheDoSysctls", "ZUVOFlashCacheUnload", "ZUVOFlashCacheDestroy"}) {
        EXPECT_EQ(std::count(symbols.begin(), symbols.end(), step), 0) << step;
    }
    EXPECT_TRUE(SyslogContains("cache [/dev/mapper/cache2] is served by [/dev/md9], not by the SSD cache space of "
                               "/volume1 [/dev/md3]"));
    // Only the steps on the shared device name are skipped. The SSD-cache space is found through
    // the volume's own entry and so can still be removed.
    EXPECT_EQ(ZUVORAIDIsDetected("/dev/md3"), 0) << "this volume's own SSD-cache space goes";
    auto stored = FlashCacheConfig();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].refPath, "/volume5");
}

TEST(FlashCacheLayer, ChangeMovesOnlyTheSpacesOwnEntry)
{
    InstallFlashCacheLibrary();
    FlashCacheEntry first = Entry("3", "/volume3");
    FlashCacheEntry own = Entry("2", "/volume1");
    SetFlashCacheConfig({first, own});
    SPACE_INFO space = Volume();
    // The fields are the kind of change, the space, the old and new RAID UUID and the new
    // reference. The space still carries the old reference /volume1, by which its entry is found;
    // afterwards the entry is only found under /volume7.
    VSPACE_CHANGE_ARGS ref{1, &space, const_cast<char *>("raid-uuid-2"), nullptr, const_cast<char *>("/volume7")};
    ASSERT_EQ(FlashCache_Change(&ref), 0);
    auto config = FlashCacheConfig();
    ASSERT_EQ(config.size(), 2u);
    EXPECT_EQ(config[0].refPath, "/volume3");
    EXPECT_EQ(config[0].raidUUID, "raid-uuid-3");
    EXPECT_EQ(config[1].refPath, "/volume7");
    EXPECT_EQ(FlashCacheSymbols().back(), "ZUVOFlashCacheConfigFree");

    // A new RAID UUID: the entry moves to it and the old one is removed; the SSD-cache space cannot be read
    // here, which is only logged.
    SPACE_INFO moved = Volume("/dev/md2", "/volume7");
    // Kind 2 changes the RAID UUID. The space must already carry /volume7 here, since the step
    // above stored the entry under that reference.
    VSPACE_CHANGE_ARGS uuid{2, &moved, const_cast<char *>("raid-uuid-2"), const_cast<char *>("raid-uuid-new"), nullptr};
    ASSERT_EQ(FlashCache_Change(&uuid), 0);
    config = FlashCacheConfig();
    ASSERT_EQ(config.size(), 2u);
    EXPECT_EQ(config[0].raidUUID, "raid-uuid-3");
    EXPECT_EQ(config[1].raidUUID, "raid-uuid-new");
    EXPECT_EQ(config[1].refPath, "/volume7");
    EXPECT_TRUE(SyslogContains("failed to get SSD Space by space path [/dev/md2]"));
    auto calls = FlashCacheCalls();
    auto del =
        std::find_if(calls.begin(), calls.end(), [](auto &c) { return c.symbol == "ZUVOFlashCacheConfigDelete"; });
    ASSERT_NE(del, calls.end());
    // The removal uses the old UUID as its key. The entry is stored under the new UUID as well, so
    // the configuration still counts two.
    EXPECT_EQ(del->args, (Strings{"2:raid-uuid-2:(null)"}));

    // The same UUID again changes nothing and removes nothing.
    ClearFlashCacheCalls();
    // Old and new key are equal here, so removing the old one would take away the entry just
    // stored. That is why no removal may be recorded.
    VSPACE_CHANGE_ARGS same{2, &moved, const_cast<char *>("raid-uuid-new"), const_cast<char *>("raid-uuid-new"),
                            nullptr};
    ASSERT_EQ(FlashCache_Change(&same), 0);
    for (const auto &c : FlashCacheCalls()) {
        EXPECT_NE(c.symbol, "ZUVOFlashCacheConfigDelete");
    }

    VSPACE_CHANGE_ARGS noRef{1, &moved, nullptr, nullptr, nullptr};
    EXPECT_EQ(FlashCache_Change(&noRef), -1);
    EXPECT_TRUE(SyslogContains("bad parameters, please provide szNewReferencePath"));
    VSPACE_CHANGE_ARGS noUUID{2, &moved, nullptr, const_cast<char *>("x"), nullptr};
    EXPECT_EQ(FlashCache_Change(&noUUID), -1);
    EXPECT_TRUE(SyslogContains("bad parameters, please provide RAID UUID (old: , new: x)"));
    // A kind the flash cache has nothing to do for, such as 4, succeeds without work, whereas 0 is
    // refused.
    VSPACE_CHANGE_ARGS other{4, &moved, nullptr, nullptr, nullptr};
    EXPECT_EQ(FlashCache_Change(&other), 0);
    VSPACE_CHANGE_ARGS zero{0, &moved, nullptr, nullptr, nullptr};
    EXPECT_EQ(FlashCache_Change(&zero), -1);
    // Through the stack walk, which goes on after a failure.
    EXPECT_EQ(ZUVOVirtualSpaceImplChange(&moved, 1, nullptr, nullptr, nullptr, ZUVO_VSPACE_FCACHE | ZUVO_VSPACE_HA), 0);
    // The walk asked for a new reference without giving one, so the flash-cache layer fails as in
    // noRef above. The failure shows only in this log, as the walk itself returns 0.
    EXPECT_TRUE(SyslogContains("Failed to change on vspace [FCACHE] of space [/volume7]"));
}

} // namespace

namespace {

// A volume on md2 (sda3, sdb3) with a flash cache on the SSD-cache space md3 (sdc1, sdd1).
TEST(FlashCacheLayer, LoadedOnItsSSDCacheSpaceWithTheSSDsRecorded)
{
    CachedVolume();
    SPACE_INFO space = Volume();
    Set set;
    char buf[128] = "";
    // The entry is searched in this configuration and passed to the load, so the configuration is
    // freed only after the load has returned.
    void *config = ZUVOVirtualSpaceImplConfigGet(ZUVO_VSPACE_FCACHE);
    VSPACE_CONFSEARCH_ARGS search{&space, config};
    void *entry = ZUVOVirtualSpaceImplConfSearch(ZUVO_VSPACE_FCACHE, &search);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(ZUVOVirtualSpaceLayerLoadOne(ZUVO_VSPACE_FCACHE, &space, space.szPath, entry, &set.p, buf, sizeof buf),
              0);
    ZUVOVirtualSpaceImplConfigFree(ZUVO_VSPACE_FCACHE, config);
    EXPECT_STREQ(buf, "/dev/mapper/cache2");
    EXPECT_EQ(set["FCACHE"], "/dev/mapper/cache2");
    auto stored = FlashCacheConfig();
    ASSERT_EQ(stored.size(), 1u);
    // Container 0 (the main unit), slots 3 and 4, in the order of the array's members.
    EXPECT_TRUE(stored[0].disks == "0-3,0-4" || stored[0].disks == "0-4,0-3") << stored[0].disks;
    // Loading writes the member disks and the health back to the stored entry: 1 for a working
    // array, 0 for a crashed one, as the last test shows.
    EXPECT_EQ(stored[0].health, 1);
    auto calls = FlashCacheCalls();
    auto load = std::find_if(calls.begin(), calls.end(), [](auto &c) { return c.symbol == "ZUVOFlashCacheLoad"; });
    ASSERT_NE(load, calls.end());
    EXPECT_EQ(load->args, (Strings{"/dev/mapper/cache2", "/dev/md2", "128"}));

    // The cached space's cache space, by its path or through the statistics of its layer.
    SSD_CACHE_INFO_QUERY byPath{nullptr, "/dev/md2", nullptr};
    SPACE_INFO *ssd = nullptr;
    // The query goes from /dev/md2 to the layer's device in the status file, from there to
    // /dev/md3 in the statistics, and then reads that space. The caller owns the returned list and
    // frees it before the pointer is used for the next query.
    ASSERT_EQ(ZUVOSpaceSSDCacheInfoGet(&byPath, &ssd), 0);
    EXPECT_STREQ(ssd->szPath, "/dev/md3");
    EXPECT_EQ(ssd->type, ZUVO_SPACE_TYPE_SSD_CACHE);
    ZUVOSpaceInfoListFree(ssd);
    ssd = nullptr;
    SSD_CACHE_INFO_QUERY byRef{"/volume1", nullptr, nullptr};
    ASSERT_EQ(ZUVOSpaceSSDCacheInfoGet(&byRef, &ssd), 0);
    EXPECT_STREQ(ssd->szPath, "/dev/md3");
    ZUVOSpaceInfoListFree(ssd);
    ssd = nullptr;
    // With the SSD space's own path given, neither a reference nor a cached path is needed.
    SSD_CACHE_INFO_QUERY direct{nullptr, nullptr, "/dev/md3"};
    ASSERT_EQ(ZUVOSpaceSSDCacheInfoGet(&direct, &ssd), 0);
    ZUVOSpaceInfoListFree(ssd);
    EXPECT_EQ(FlashCacheSymbols().back(), "ZUVOFlashCacheStatFree");
}

TEST(FlashCacheLayer, DeleteTakesTheCacheSpaceAndItsConfiguration)
{
    CachedVolume();
    InstallMdadm();
    // Checked beforehand, so that the 0 after the deletion means the array was removed and not
    // that it was never there.
    ASSERT_EQ(ZUVORAIDIsDetected("/dev/md3"), 1);
    SPACE_INFO space = Volume();
    VSPACE_DELETE_ARGS args{const_cast<char *>("/dev/mapper/cache2"), &space, space.szPath};
    EXPECT_EQ(FlashCache_Delete(&args), 0);
    EXPECT_EQ(ZUVORAIDIsDetected("/dev/md3"), 0);
    EXPECT_EQ(ZUVORAIDIsDetected("/dev/md2"), 1);
    EXPECT_TRUE(FlashCacheConfig().empty());

    // A failed removal of the configuration fails the deletion after the cache space is gone.
    CachedVolume();
    InstallMdadm();
    SetFlashCacheSetting("result.ZUVOFlashCacheConfigDelete", "-1");
    ClearSyslog();
    EXPECT_EQ(FlashCache_Delete(&args), -1);
    EXPECT_TRUE(SyslogContains("failed to remove cache config of /volume1"));
    EXPECT_EQ(ZUVORAIDIsDetected("/dev/md3"), 0);
    // What is left is the entry without its cache space, the state from which a repeated deletion
    // can finish.
    EXPECT_EQ(FlashCacheConfig().size(), 1u);
}

TEST(FlashCacheLayer, NoCacheSpaceNoLoad)
{
    CachedVolume();
    SPACE_INFO space = Volume();
    // The library finds no cache for the layer: there is no cache space, and no statistics are read.
    SetFlashCacheStats({});
    SSD_CACHE_INFO_QUERY byPath{nullptr, "/dev/md2", nullptr};
    SPACE_INFO *ssd = nullptr;
    EXPECT_EQ(ZUVOSpaceSSDCacheInfoGet(&byPath, &ssd), -1);
    EXPECT_EQ(ssd, nullptr);
    EXPECT_TRUE(SyslogContains("failed to get status of flashcache [/dev/mapper/cache2]"));
    // /dev/md7 has no line in the layer status file, so this query fails one step earlier than the
    // one before, at the layer path and not at the statistics.
    SSD_CACHE_INFO_QUERY none{nullptr, "/dev/md7", nullptr};
    EXPECT_EQ(ZUVOSpaceSSDCacheInfoGet(&none, &ssd), -1);
    EXPECT_TRUE(SyslogContains("failed to get layer path of [] or [/dev/md7]"));
    SSD_CACHE_INFO_QUERY gone{nullptr, nullptr, "/dev/md8"};
    EXPECT_EQ(ZUVOSpaceSSDCacheInfoGet(&gone, &ssd), -1);
    EXPECT_TRUE(SyslogContains("failed to get SSD space [/dev/md8] of flashcache, ret=0"));
    SSD_CACHE_INFO_QUERY empty{nullptr, nullptr, nullptr};
    EXPECT_EQ(ZUVOSpaceSSDCacheInfoGet(&empty, &ssd), -1);

    // An entry whose SSD-cache space is not there.
    FLASHCACHE_ENTRY entry{};
    // No array with this UUID is set up, so loading stops at the search for the SSD-cache space
    // and reports it through its own error code, which is cleared first to make sure of that.
    entry.szSSDUUID = const_cast<char *>("uuid-of-md9");
    entry.mode = 1;
    VSPACE_LOAD_ARGS args{space.szPath, &space, &entry};
    char buf[128];
    ZUVLCErrSet(0);
    EXPECT_EQ(FlashCache_Load(&args, buf), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_SIGNAL_OR_TIMES);
    EXPECT_TRUE(SyslogContains("No SSD Cache space found, UUID: uuid-of-md9"));
    // Loading needs an entry. Creation through ZUVOVirtualSpaceImplCreate differs: without one it
    // succeeds and leaves the layer out.
    VSPACE_LOAD_ARGS noEntry{space.szPath, &space, nullptr};
    EXPECT_EQ(FlashCache_Load(&noEntry, buf), -1);
}

TEST(FlashCacheLayer, ACrashedCacheArrayIsRecordedAndNotLoaded)
{
    CachedVolume("faulty");
    SPACE_INFO space = Volume();
    void *config = ZUVOVirtualSpaceImplConfigGet(ZUVO_VSPACE_FCACHE);
    VSPACE_CONFSEARCH_ARGS search{&space, config};
    auto *entry = static_cast<FLASHCACHE_ENTRY *>(ZUVOVirtualSpaceImplConfSearch(ZUVO_VSPACE_FCACHE, &search));
    ASSERT_NE(entry, nullptr);
    VSPACE_LOAD_ARGS args{space.szPath, &space, entry};
    char buf[128];
    // The result is kept and checked only after the array's status: if the setup did not yield a
    // crashed array, the test stops there and not at a misleading load result. Keeping it also
    // lets the configuration be freed before an assertion can leave the test.
    int rc = FlashCache_Load(&args, buf);
    ZUVOVirtualSpaceImplConfigFree(ZUVO_VSPACE_FCACHE, config);
    RAID_INFO *md3 = nullptr;
    ASSERT_EQ(ZUVORAIDInfoGet("/dev/md3", &md3), 1);
    EXPECT_EQ(md3->status, ZUVO_RAID_STATUS_CRASHED);
    ZUVORAIDInfoFree(md3);
    EXPECT_EQ(rc, -1);
    EXPECT_TRUE(SyslogContains("SSD cache crashed, skip loading"));
    // The health is stored even though the load fails, so the configuration shows the crash
    // afterwards.
    EXPECT_EQ(FlashCacheConfig()[0].health, 0);
    for (const auto &c : FlashCacheCalls()) {
        EXPECT_NE(c.symbol, "ZUVOFlashCacheLoad");
    }
}

} // namespace
