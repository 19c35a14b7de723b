// The HA and FCACHE rows driven through the layer drivers on a listed volume: the replicated device from the
// cluster's library, the flash cache from the flash-cache library on an SSD-cache space, both in the layer
// status file and in the stack, across unload/load, a new array UUID and the removal of the HA layer.
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/flashcache_fixture.h"
#include "tests/support/ha_fixture.h"
#include "tests/support/lvm_fixture.h"
#include "tests/support/md_tree.h"
#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/ssd_cache_volume_fixture.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/vspace_fixture.h"
#include "zuvocore/err.h"
#include "zuvocore/szhash.h"
#include "zuvostorage/flashcache.h"
#include "zuvostorage/raid.h"
#include "zuvostorage/space_check.h"
#include "zuvostorage/vspace.h"

using namespace zuvo::test;

namespace {

using Strings = std::vector<std::string>;

constexpr char kCacheDev[] = "/dev/mapper/cachedev_0";
constexpr char kHaOnly[] = "uuid-of-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,REFERENCE:/volume1\"\n";
constexpr char kBoth[] = "uuid-of-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,FCACHE:/dev/mapper/cachedev_0,"
                         "REFERENCE:/volume1\"\n";

class VSpaceHAFlashCacheDriver : public testing::Test {
protected:
    // Volume 1 on md2 (sda3, sdb3), the SSD-cache space md3 (sdc1, sdd1) bound to it, the cluster running and
    // the model supporting SSD caches; no layer yet, the flash-cache configuration holding the volume's entry.
    void SetUp() override
    {
        AddVolumeWithSSDCacheSpace();
        SetDefaultsKey("support_ssd_cache", "yes");
        InstallHALibrary();
        SetHASetting("drbd", "/dev/drbd0");
        InstallFlashCacheLibrary();
        MakeDirs("/dev/mapper");
        MakeDirs("/etc/space");
        AddPvDevice(kCacheDev, 16ULL << 20);
        BindFile("/proc/meminfo", "MemTotal: 4194304 kB\nMemFree: 2097152 kB\nBuffers: 0 kB\nCached: 0 kB\n");
        SetFlashCacheSetting("allowed", std::to_string(100ULL << 30));
        SetFlashCacheSetting("create_dev", kCacheDev);
        SetFlashCacheStats({{kCacheDev, "/dev/md3", kCacheDev, ZUVO_FLASHCACHE_MODE_LOADED}});
        FlashCacheEntry e;
        e.ssdUUID = "uuid-of-md3";
        e.cacheDev = kCacheDev;
        e.raidUUID = "uuid-of-md2";
        e.cachedDev = "/dev/md2";
        e.refPath = "/volume1";
        e.mode = ZUVO_FLASHCACHE_MODE_LOADED;
        e.name = "ssd_1";
        SetFlashCacheConfig({e});
        Relist();
    }

    void Relist()
    {
        space.reset();
        space = std::make_unique<ListedSpace>("/dev/md2");
        ASSERT_NE(space->p, nullptr);
    }
    SPACE_INFO *Space() { return space->p; }

    // The status file's line of uuid, as a set, and the device at its top.
    static std::string Top(const char *uuid)
    {
        VSPACE_LAYER_KEY key{};
        key.szUUID = uuid;
        ZUVLSZHASH *set = ZUVLCSzHashAlloc(1024);
        VSPACE_LAYER_ENTRY *list = nullptr;
        std::string top = "<no line>";
        if (ZUVOVirtualSpaceLayerGet("/tmp/vspace_layer.status", &key, &set, &list) == 0) {
            char buf[128] = "";
            top = ZUVOVirtualSpaceTopDevGet(set, buf, sizeof buf) == 0 ? buf : "<no top>";
        }
        ZUVOVirtualSpaceLayerEntryListFree(list);
        ZUVLCSzHashFree(set);
        return top;
    }
    // Calls of symbol the flash-cache library received since the last clear, their arguments joined.
    static Strings Calls(const char *symbol)
    {
        Strings out;
        for (const FlashCacheCall &c : FlashCacheCalls()) {
            if (c.symbol == symbol) {
                std::string text;
                for (const std::string &a : c.args) {
                    text += (text.empty() ? "" : " ") + a;
                }
                out.push_back(text);
            }
        }
        return out;
    }

    // What the system logged, for the message of a failed step.
    static std::string Log()
    {
        std::string text;
        for (const std::string &line : SyslogTexts()) {
            text += line + "\n";
        }
        return text;
    }

    std::unique_ptr<ListedSpace> space;
    char buf[128] = "";
};

TEST_F(VSpaceHAFlashCacheDriver, CreatedLoadedChangedAndHADeleted)
{
    // HA on the array, then FCACHE above it: the flash cache is built on the replicated device.
    ASSERT_EQ(ZUVOVirtualSpaceCreate(Space(), ZUVO_VSPACE_HA, nullptr, buf, sizeof buf), 0) << Log();
    EXPECT_STREQ(buf, "/dev/drbd0");
    EXPECT_EQ(LayerStatusFile(), kHaOnly);
    Strings ha = HALibrarySymbols();
    EXPECT_EQ(std::count(ha.begin(), ha.end(), "ZUVOHASpaceCreate"), 1);

    ASSERT_EQ(ZUVOVirtualSpaceCreate(Space(), ZUVO_VSPACE_FCACHE, nullptr, buf, sizeof buf), 0) << Log();
    EXPECT_STREQ(buf, kCacheDev);
    EXPECT_EQ(LayerStatusFile(), kBoth);
    EXPECT_EQ(LayerArchiveFile(), kBoth);
    EXPECT_EQ(Top("uuid-of-md2"), kCacheDev);
    Strings create = Calls("ZUVOFlashCacheCreate");
    ASSERT_EQ(create.size(), 1u);
    EXPECT_EQ(create[0].substr(0, std::strlen(kCacheDev) + 12), std::string(kCacheDev) + " /dev/drbd0 ");
    EXPECT_STREQ(Space()->szTopDev, kCacheDev);

    // A second create of either is refused and touches nothing.
    for (int type : {ZUVO_VSPACE_HA, ZUVO_VSPACE_FCACHE}) {
        ClearFlashCacheCalls();
        size_t haCalls = HALibrarySymbols().size();
        EXPECT_EQ(ZUVOVirtualSpaceCreate(Space(), type, nullptr, buf, sizeof buf), -1);
        EXPECT_EQ(ZUVLCErrGet(), ZUVO_VSPACE_ERR_PRESENT);
        EXPECT_EQ(Calls("ZUVOFlashCacheCreate"), Strings{});
        EXPECT_EQ(HALibrarySymbols().size(), haCalls);
        EXPECT_EQ(LayerStatusFile(), kBoth);
    }

    // The stack taken down and brought back: the cache is unloaded and loaded again on the replicated
    // device, which itself stays up; the set in memory comes back as it was.
    {
        char *uuid = nullptr;
        ZUVLSZHASH *set = nullptr;
        ASSERT_EQ(ZUVOVirtualSpaceCommonInputGet(Space(), &uuid, &set), 0);
        ClearFlashCacheCalls();
        int bits = 0;
        char bottom[128] = "";
        ASSERT_EQ(ZUVOVirtualSpaceLayersUnloadAll(Space(), &set, bottom, sizeof bottom, &bits), 0);
        EXPECT_STREQ(bottom, "/dev/md2");
        EXPECT_EQ(bits, ZUVO_VSPACE_HA | ZUVO_VSPACE_FCACHE);
        EXPECT_EQ(Calls("ZUVOFlashCacheUnload"), Strings{kCacheDev});
        ha = HALibrarySymbols();
        EXPECT_EQ(std::count(ha.begin(), ha.end(), "ZUVOHASpaceDelete"), 0);

        ZUVOVirtualSpaceListFree(uuid, set);
        ZUVLSZHASH *reload = nullptr;
        ASSERT_EQ(ZUVOVirtualSpaceCommonInputGet(Space(), &uuid, &reload), 0);
        ASSERT_EQ(ZUVOVirtualSpaceLayersLoad(0, "/dev/md2", uuid, Space(), reload, buf, sizeof buf), 0);
        EXPECT_STREQ(buf, kCacheDev);
        EXPECT_EQ(Calls("ZUVOFlashCacheLoad"), (Strings{std::string(kCacheDev) + " /dev/drbd0 128"}));
        char top[128] = "";
        ASSERT_EQ(ZUVOVirtualSpaceTopDevGet(reload, top, sizeof top), 0);
        EXPECT_STREQ(top, kCacheDev);
        ZUVOVirtualSpaceListFree(uuid, reload);
    }

    // A new array UUID: the line with both layers moves, the old line goes, the cache entry follows.
    VSPACE_CHANGE_REQUEST req{2, Space(), nullptr, const_cast<char *>("uuid-new"), nullptr};
    ClearFlashCacheCalls();
    ASSERT_EQ(ZUVOVirtualSpaceChangeAll(&req), 0) << Log();
    EXPECT_EQ(LayerStatusFile(), "uuid-new=\"SPACE:/dev/md2,HA:/dev/drbd0,FCACHE:/dev/mapper/cachedev_0,"
                                 "REFERENCE:/volume1\"\n");
    EXPECT_EQ(Top("uuid-of-md2"), "<no line>");
    EXPECT_EQ(Top("uuid-new"), kCacheDev);
    ASSERT_EQ(FlashCacheConfig().size(), 1u);
    EXPECT_EQ(FlashCacheConfig()[0].raidUUID, "uuid-new");
    EXPECT_EQ(Calls("ZUVOFlashCacheConfigDelete"), Strings{"2:uuid-of-md2:(null)"});

    // HA deleted: the cache is taken off, the replicated device removed, the cache loaded again on the
    // array, and the line keeps the cache under the new UUID.
    ClearFlashCacheCalls();
    ASSERT_EQ(ZUVOVirtualSpaceDelete(Space(), ZUVO_VSPACE_HA, buf, sizeof buf), 0) << Log();
    EXPECT_STREQ(buf, kCacheDev);
    EXPECT_EQ(HALibrarySymbols().back(), "ZUVOHASpaceDelete");
    EXPECT_EQ(Calls("ZUVOFlashCacheUnload"), Strings{kCacheDev});
    EXPECT_EQ(Calls("ZUVOFlashCacheLoad"), (Strings{std::string(kCacheDev) + " /dev/md2 128"}));
    EXPECT_EQ(LayerStatusFile(), "uuid-new=\"SPACE:/dev/md2,FCACHE:/dev/mapper/cachedev_0,REFERENCE:/volume1\"\n");
    EXPECT_EQ(Top("uuid-new"), kCacheDev);
}

TEST_F(VSpaceHAFlashCacheDriver, FailuresLeaveTheStackAndTheLineAsTheyStood)
{
    ASSERT_EQ(ZUVOVirtualSpaceCreate(Space(), ZUVO_VSPACE_HA, nullptr, buf, sizeof buf), 0);
    // No memory for a cache: nothing is recorded and the top stays the replicated device.
    SetFlashCacheSetting("allowed", "0");
    EXPECT_EQ(ZUVOVirtualSpaceCreate(Space(), ZUVO_VSPACE_FCACHE, nullptr, buf, sizeof buf), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_SIGNAL_OR_TIMES);
    EXPECT_STREQ(buf, "/dev/drbd0");
    EXPECT_EQ(LayerStatusFile(), kHaOnly);
    SetFlashCacheSetting("allowed", std::to_string(100ULL << 30));

    // The replicated device cannot be removed: the cache comes back on it and both stay recorded.
    ASSERT_EQ(ZUVOVirtualSpaceCreate(Space(), ZUVO_VSPACE_FCACHE, nullptr, buf, sizeof buf), 0);
    ClearFlashCacheCalls();
    SetHASetting("result.ZUVOHASpaceDelete", "-1");
    std::strcpy(buf, "");
    EXPECT_EQ(ZUVOVirtualSpaceDelete(Space(), ZUVO_VSPACE_HA, buf, sizeof buf), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_SIGNAL_OR_TIMES);
    EXPECT_TRUE(SyslogContains("failed to remove drbd /dev/md2"));
    EXPECT_EQ(Calls("ZUVOFlashCacheLoad"), (Strings{std::string(kCacheDev) + " /dev/drbd0 128"}));
    EXPECT_STREQ(buf, kCacheDev);
    EXPECT_EQ(LayerStatusFile(), kBoth);
}

// A cache that is made but whose entry cannot be stored is unloaded again: nothing is recorded, and the
// layers above come back on the array itself with no cache left in front of it.
TEST_F(VSpaceHAFlashCacheDriver, ACacheWhoseEntryCannotBeStoredIsUnloaded)
{
    SetFlashCacheSetting("result.ZUVOFlashCacheConfigSet", "-1");
    EXPECT_EQ(ZUVOVirtualSpaceCreate(Space(), ZUVO_VSPACE_FCACHE, nullptr, buf, sizeof buf), -1);
    EXPECT_EQ(Calls("ZUVOFlashCacheCreate").size(), 1u);
    EXPECT_EQ(Calls("ZUVOFlashCacheUnload"), Strings{kCacheDev});
    EXPECT_STREQ(buf, "/dev/md2");
    EXPECT_EQ(LayerStatusFile(), "");
}

bool ArrayRuns(int num)
{
    md::Array a;
    return md::Read(num, a);
}

// A cached volume's deletion that stops after the cache was unloaded (a later step failed, or the run was
// killed): the layer set still names the cache, so the next run finishes its removal from the entry (the
// SSD-cache space and the entry go) and deletes the volume.
struct ResumeCase {
    const char *name;
    void (*fail)(); // makes the first run stop after the unload; NULL: the first run was killed there
    void (*heal)();
};

class FlashCacheDeletionResume : public VSpaceHAFlashCacheDriver, public testing::WithParamInterface<ResumeCase> {};

TEST_P(FlashCacheDeletionResume, TheNextRunDeletesTheVolume)
{
    const ResumeCase &c = GetParam();
    InstallMdadm();
    ASSERT_EQ(ZUVOVirtualSpaceCreate(Space(), ZUVO_VSPACE_FCACHE, nullptr, buf, sizeof buf), 0) << Log();
    ASSERT_NE(LayerStatusFile().find("FCACHE:"), std::string::npos);
    if (c.fail != nullptr) {
        c.fail();
        EXPECT_EQ(ZUVOSpaceDelete("/dev/md2"), -1);
        EXPECT_EQ(Calls("ZUVOFlashCacheUnload"), Strings{kCacheDev});
        EXPECT_TRUE(ArrayRuns(2));
        EXPECT_NE(LayerStatusFile().find("FCACHE:"), std::string::npos) << LayerStatusFile();
        EXPECT_NE(LayerArchiveFile().find("FCACHE:"), std::string::npos) << LayerArchiveFile();
        c.heal();
    } else {
        SetFlashCacheStats({});
    }
    ClearFlashCacheCalls();
    EXPECT_EQ(ZUVOSpaceDelete("/dev/md2"), 0) << Log();
    EXPECT_FALSE(ArrayRuns(2));
    EXPECT_EQ(Calls("ZUVOFlashCacheUnload"), Strings{});
    EXPECT_EQ(LayerStatusFile().find("uuid-of-md2"), std::string::npos) << LayerStatusFile();
    EXPECT_FALSE(ArrayRuns(3));
    EXPECT_TRUE(FlashCacheConfig().empty());
}

INSTANTIATE_TEST_SUITE_P(
    , FlashCacheDeletionResume,
    testing::Values(ResumeCase{"ConfigRemovalFails",
                               [] { SetFlashCacheSetting("result.ZUVOFlashCacheConfigDelete", "-1"); },
                               [] { SetFlashCacheSetting("result.ZUVOFlashCacheConfigDelete", "0"); }},
                    ResumeCase{"SSDCacheSpaceDeletionFails", [] { SetMdadmFault("stop", "exit 1"); },
                               [] { SetMdadmFault("stop", ""); }},
                    ResumeCase{"KilledAfterTheUnload", nullptr, nullptr}),
    [](const testing::TestParamInfo<ResumeCase> &info) { return std::string(info.param.name); });

} // namespace
