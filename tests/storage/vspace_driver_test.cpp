#include <cstring>
#include <functional>
#include <utility>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "storage/vspace/vspace_internal.h"
#include "tests/support/dm_fixture.h"
#include "tests/support/lvm_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/vspace_fixture.h"
#include "tests/support/write_faults.h"
#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/vspace.h"

using namespace zuvo::test;

namespace {

constexpr char kStatus[] = "/tmp/vspace_layer.status";
// A status line maps a RAID UUID to its layers from the bottom up, with the volume last. This one
// lacks the snapshot origin, the next has it between HA and FCACHE; creating and deleting the
// origin moves between the two.
constexpr char kHaAndCache[] = "uuid-of-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,FCACHE:/dev/mapper/cachedev_0,"
                               "REFERENCE:/volume1\"\n";
constexpr char kAllThree[] = "uuid-of-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,SNAPSHOT_ORG:/dev/mapper/vol1-origin,"
                             "FCACHE:/dev/mapper/cachedev_0,REFERENCE:/volume1\"\n";

// HA and FCACHE as rows that record each call and answer as told, around the real SNAPSHOT_ORG row.
std::vector<std::string> gCalls;
std::map<std::string, int> gAnswer;  // "FCACHE.Load" -> result; absent: 0 (CanDo: allowed)
std::function<void()> gDuring;       // runs in the first call a row gets

int Record(const std::string &call, const char *arg)
{
    gCalls.push_back(call + "(" + (arg ? arg : "") + ")");
    if (gDuring) {
        // The hook is emptied before it is run, so a row called from inside it, or later, does not
        // start it again.
        std::exchange(gDuring, nullptr)();
    }
    auto it = gAnswer.find(call);
    return it != gAnswer.end() ? it->second : 0;
}

// The layer slots are plain function pointers and carry no data, so the template gives each layer
// its own set of functions that know its name and device.
template <bool kHa> struct Recorder {
    static std::string N(const char *slot) { return std::string(kHa ? "HA." : "FCACHE.") + slot; }
    static const char *Dev() { return kHa ? "/dev/drbd0" : "/dev/mapper/cachedev_0"; }
    static int Build(const char *slot, VSPACE_LOAD_ARGS *a, char *out)
    {
        // A negative answer leaves out unwritten, as for a layer that never came up. On success
        // the device is the fixed one from Dev(), whatever lies below.
        int rc = Record(N(slot), a->szUnderDev);
        if (rc >= 0) {
            std::strcpy(out, Dev());
        }
        return rc;
    }
    static int Create(VSPACE_LOAD_ARGS *a, char *out) { return Build("Create", a, out); }
    static int Load(VSPACE_LOAD_ARGS *a, char *out) { return Build("Load", a, out); }
    // The joined text is a temporary that lives until the full expression ends, so the pointer
    // stays valid for the whole of Record.
    static int Delete(VSPACE_DELETE_ARGS *a) { return Record(N("Delete"), (std::string(a->szDev) + "," + a->szUnderDev).c_str()); }
    static int Unload(VSPACE_UNLOAD_ARGS *a) { return Record(N("Unload"), a->szDev); }
    static int Change(VSPACE_CHANGE_ARGS *a) { return Record(N("Change"), a->szNewRAIDUUID); }
    static int Resize(VSPACE_RESIZE_ARGS *a) { return Record(N("Resize"), a->szUnderDev); }
    // Allowed unless gAnswer says otherwise, and kept out of gCalls, so questions do not show up
    // in the compared lists of calls.
    static int CanDo(VSPACE_CANDO_ARGS *) { return gAnswer.count(N("CanDo")) ? gAnswer[N("CanDo")] : 1; }
    static int IsSupported() { return 1; }
    static int ConfSearch(VSPACE_CONFSEARCH_ARGS *, void **) { return 0; }
    static void *ConfigGet(int) { return nullptr; }
    static void *ConfigFree(void *p) { return p; }
    static VSPACE_LAYER_IMPL Row()
    {
        // The values follow the order of the struct's fields, and Create and Load have the same
        // type, so swapping them would still compile. HA has no Change and FCACHE no Resize, which
        // shows how the driver treats an empty slot.
        return {kHa ? ZUVO_VSPACE_HA : ZUVO_VSPACE_FCACHE, kHa ? "HA" : "FCACHE", Create, Delete, Load, Unload,
                kHa ? nullptr : Change, kHa ? Resize : nullptr, nullptr, nullptr, CanDo, IsSupported, ConfSearch,
                ConfigGet, ConfigFree, nullptr};
    }
};

VSPACE_LAYER_IMPL gRows[4];

class VSpaceDriver : public testing::Test {
protected:
    void SetUp() override
    {
        // From the bottom up, with the real snapshot row in the middle. The table is passed on
        // without a length, so the zeroed fourth row closes it.
        gRows[0] = Recorder<true>::Row();
        gRows[1] = gVSpaceLayerImpl[1];
        gRows[2] = Recorder<false>::Row();
        gRows[3] = VSPACE_LAYER_IMPL{};
        zuvo::storage::detail::LayerTableReplace(gRows);
        gCalls.clear();
        gAnswer.clear();
        InstallDmsetup();
        AddVolumeSpaces({{2, 1}});
        // 64 MiB in sectors of 512 bytes is 131072, the length expected in the "create" table of
        // the snapshot origin.
        AddPvDevice("/dev/drbd0", 64ull << 20);  // 131072 sectors
    }
    // The table is shared by the whole process; later tests would otherwise still run on the
    // recording rows.
    void TearDown() override { zuvo::storage::detail::LayerTableReplace(nullptr); }

    // Layers as the status file records them, and the listing's record of the volume.
    void Layers(const char *line)
    {
        WriteFile(kStatus, line);
        // The file has to be written before the listing is built from it, and the old listing is
        // let go first. A pointer got from Space() earlier must not be used after this.
        space.reset();
        space = std::make_unique<ListedSpace>("/dev/md2");
        ASSERT_NE(space->p, nullptr);
    }
    SPACE_INFO *Space() { return space->p; }
    // Gives each dmsetup call as its arguments joined by blanks, followed by " < " and the
    // standard input if there was any.
    static std::vector<std::string> Dm()
    {
        std::vector<std::string> calls;
        for (const ToolCall &c : ToolCalls("/sbin/dmsetup")) {
            std::string text;
            for (const std::string &a : c.args) {
                text += (text.empty() ? "" : " ") + a;
            }
            calls.push_back(text + (c.input.empty() ? "" : " < " + c.input));
        }
        return calls;
    }

    std::unique_ptr<ListedSpace> space;
    char buf[128] = "";
};

using Lines = std::vector<std::string>;

// The cache has to be down while the device under it changes. The expected order is cache down,
// origin made on the HA device, cache up again on the origin; HA lies below and is not called.
TEST_F(VSpaceDriver, SnapshotOriginGoesUnderTheCacheAndComesOffAgain)
{
    Layers(kHaAndCache);
    ASSERT_EQ(ZUVOVirtualSpaceCreate(Space(), ZUVO_VSPACE_SNAPSHOT_ORG, nullptr, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/dev/mapper/cachedev_0");
    EXPECT_EQ(gCalls, (Lines{"FCACHE.Unload(/dev/mapper/cachedev_0)", "FCACHE.Load(/dev/mapper/vol1-origin)"}));
    EXPECT_EQ(Dm(), Lines{"create vol1-origin < 0 131072 snapshot-origin /dev/drbd0\n"});
    EXPECT_EQ(LayerStatusFile(), kAllThree);
    EXPECT_EQ(LayerArchiveFile(), kAllThree);
    EXPECT_STREQ(Space()->szSnapshotOrgDev, "/dev/mapper/vol1-origin");
    EXPECT_STREQ(Space()->szTopDev, "/dev/mapper/cachedev_0");
    EXPECT_TRUE(Exists("/dev/mapper/vol1-origin"));

    // Present now: a second create is refused before anything is touched.
    gCalls.clear();
    EXPECT_EQ(ZUVOVirtualSpaceCreate(Space(), ZUVO_VSPACE_SNAPSHOT_ORG, nullptr, buf, sizeof buf), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_VSPACE_ERR_PRESENT);
    EXPECT_EQ(gCalls, Lines{});

    // A caller's record that does not carry the target still has it removed: the set names it.
    Space()->szSnapshotOrgDev[0] = '\0';
    ASSERT_EQ(ZUVOVirtualSpaceDelete(Space(), ZUVO_VSPACE_SNAPSHOT_ORG, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/dev/mapper/cachedev_0");
    EXPECT_EQ(gCalls, (Lines{"FCACHE.Unload(/dev/mapper/cachedev_0)", "FCACHE.Load(/dev/drbd0)"}));
    EXPECT_EQ(Dm().back(), "remove vol1-origin");
    EXPECT_FALSE(Exists("/dev/mapper/vol1-origin"));
    EXPECT_EQ(LayerStatusFile(), kHaAndCache);
}

TEST_F(VSpaceDriver, FailedCreateBringsTheStackBackOnTheDeviceLeft)
{
    // Each row makes one step fail, in the order the steps run. If the unload fails, nothing is
    // made or reloaded. If the origin cannot be made or recorded, the cache returns to /dev/drbd0,
    // and a target already made is removed first.
    struct Case {
        const char *name;
        int result;
        Lines calls;
        Lines dm;
        const char *file;
    } cases[] = {
        {"unload", -1, {"FCACHE.Unload(/dev/mapper/cachedev_0)"}, {}, kHaAndCache},
        {"dmsetup", -1, {"FCACHE.Unload(/dev/mapper/cachedev_0)", "FCACHE.Load(/dev/drbd0)"},
         {"create vol1-origin < 0 131072 snapshot-origin /dev/drbd0\n"}, kHaAndCache},
        {"full tmp", -1, {"FCACHE.Unload(/dev/mapper/cachedev_0)", "FCACHE.Load(/dev/drbd0)"},
         {"create vol1-origin < 0 131072 snapshot-origin /dev/drbd0\n", "remove vol1-origin"}, kHaAndCache},
        // The layer stands and is recorded; only the layer above stays down.
        {"reload", 0, {"FCACHE.Unload(/dev/mapper/cachedev_0)", "FCACHE.Load(/dev/mapper/vol1-origin)"},
         {"create vol1-origin < 0 131072 snapshot-origin /dev/drbd0\n"}, kAllThree},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Layers(kHaAndCache);
        std::string name = c.name;
        if (name == "unload") gAnswer["FCACHE.Unload"] = -1;
        if (name == "dmsetup") FailDmsetup("create");
        // The mount hides the /tmp that Layers wrote to, so the status line and the lock file are
        // put into it again.
        if (name == "full tmp") MountFullVolume("/tmp", {{"vspace_layer.status", kHaAndCache}, {"vspace_layer.lock", ""}});
        if (name == "reload") gAnswer["FCACHE.Load"] = -1;
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOVirtualSpaceCreate(Space(), ZUVO_VSPACE_SNAPSHOT_ORG, nullptr, buf, sizeof buf), c.result);
        if (c.result != 0) {
            EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_SIGNAL_OR_TIMES);
            EXPECT_FALSE(Exists("/dev/mapper/vol1-origin"));
        }
        EXPECT_EQ(gCalls, c.calls);
        EXPECT_EQ(Dm(), c.dm);
        EXPECT_EQ(LayerStatusFile(), c.file);
        if (name == "reload") {
            EXPECT_TRUE(SyslogContains("failed to reload layer for [2] on device [/dev/mapper/vol1-origin]"));
        }
        if (name == "full tmp") {
            // Comes after the status file was read, since the copy to compare is the one on the
            // mounted volume.
            umount("/tmp");
        }
        if (Exists("/dev/mapper/vol1-origin")) {
            RunProgram({BuiltProgram("tests/lvm_standin"), "dmsetup", "remove", "vol1-origin"});
        }
        // SetUp runs once for the whole loop, so dmsetup state, call log and answers are cleared
        // here; a failure still set would spoil the next row.
        RemoveTree("/.standin/dm");
        unlink("/.sandbox/calls");
        gCalls.clear();
        gAnswer.clear();
    }
}

TEST_F(VSpaceDriver, NoOtherProcessWritesBetweenReadingAndWritingBack)
{
    Layers(kHaAndCache);
    zuvo::platform::SetSleepScale(1);  // the other writer gives up quickly
    const char *other = "uuid-of-md3=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume2\"\n";
    // Runs in a child because the exclusion is to hold between processes; 1 means that the line
    // was not written.
    auto otherWriter = [] {
        return RunInChild([] {
            ZUVLSZHASH *set = ZUVLCSzHashAlloc(1024);
            ZUVLCSzHashSetValue(&set, "SPACE", "/dev/md3");
            ZUVLCSzHashSetValue(&set, "HA", "/dev/drbd1");
            ZUVLCSzHashSetValue(&set, "REFERENCE", "/volume2");
            return ZUVOVirtualSpaceLayerSet("uuid-of-md3", set) == 0 ? 0 : 1;
        });
    };
    int during = -1;
    // Runs in the cache's unload, the first call a row gets, before the new line is written. If
    // the other write got through here, the driver could write back contents that lack it.
    gDuring = [&] { during = otherWriter(); };
    ASSERT_EQ(ZUVOVirtualSpaceCreate(Space(), ZUVO_VSPACE_SNAPSHOT_ORG, nullptr, buf, sizeof buf), 0);
    EXPECT_EQ(during, 1);  // held off while the driver works on the line
    EXPECT_EQ(LayerStatusFile(), kAllThree);
    // The same writer succeeds once the driver is done, so its own line was not what made it fail
    // before.
    EXPECT_EQ(otherWriter(), 0);
    EXPECT_EQ(LayerStatusFile(), std::string(kAllThree) + other);
    zuvo::platform::SetSleepScale(-1);
}

TEST_F(VSpaceDriver, FailedDeleteReloadsOnTheLayerItKept)
{
    Layers(kHaAndCache);
    ASSERT_EQ(ZUVOVirtualSpaceCreate(Space(), ZUVO_VSPACE_SNAPSHOT_ORG, nullptr, buf, sizeof buf), 0);
    gCalls.clear();
    FailDmsetup("remove");
    EXPECT_EQ(ZUVOVirtualSpaceDelete(Space(), ZUVO_VSPACE_SNAPSHOT_ORG, buf, sizeof buf), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_SIGNAL_OR_TIMES);
    EXPECT_EQ(gCalls, (Lines{"FCACHE.Unload(/dev/mapper/cachedev_0)", "FCACHE.Load(/dev/mapper/vol1-origin)"}));
    EXPECT_EQ(LayerStatusFile(), kAllThree);
    EXPECT_STREQ(buf, "/dev/mapper/cachedev_0");
}

TEST_F(VSpaceDriver, DeleteAllGoesTopDownAndKeepsWhatAFailureLeft)
{
    Layers(kHaAndCache);
    ASSERT_EQ(ZUVOVirtualSpaceCreate(Space(), ZUVO_VSPACE_SNAPSHOT_ORG, nullptr, buf, sizeof buf), 0);
    gCalls.clear();
    FailDmsetup("remove");
    EXPECT_EQ(ZUVOVirtualSpaceDeleteAll(Space(), buf, sizeof buf), -1);
    // The cache goes first, with the origin named as the device below it. Removing the origin then
    // fails, and HA is not tried, since the origin still stands on it.
    EXPECT_EQ(gCalls, Lines{"FCACHE.Delete(/dev/mapper/cachedev_0,/dev/mapper/vol1-origin)"});
    EXPECT_TRUE(SyslogContains("Failed to delete [SNAPSHOT_ORG]"));
    // The deleted cache is no longer named, so the next attempt does not fail on it.
    EXPECT_EQ(LayerStatusFile(),
              "uuid-of-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,SNAPSHOT_ORG:/dev/mapper/vol1-origin,REFERENCE:/volume1\"\n");

    RemoveTree("/.standin/dm/fail");
    gCalls.clear();
    std::strcpy(buf, "");
    ASSERT_EQ(ZUVOVirtualSpaceDeleteAll(Space(), buf, sizeof buf), 0);
    EXPECT_EQ(gCalls, Lines{"HA.Delete(/dev/drbd0,/dev/md2)"});
    EXPECT_EQ(Dm().back(), "remove vol1-origin");
    // With the last layer gone the whole line goes; none that names just the space is left behind.
    EXPECT_EQ(LayerStatusFile(), "");
    EXPECT_STREQ(buf, "/dev/md2");

    // Without layers: nothing to delete, the space path still given.
    gCalls.clear();
    std::strcpy(buf, "");
    EXPECT_EQ(ZUVOVirtualSpaceDeleteAll(Space(), buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/dev/md2");
    EXPECT_EQ(gCalls, Lines{});
    EXPECT_EQ(ZUVOVirtualSpaceDeleteAll(nullptr, buf, sizeof buf), -1);
}

TEST_F(VSpaceDriver, ChangeAllMovesTheLineToTheNewRaidUUID)
{
    Layers(kHaAndCache);
    std::vector<int> steps;
    // The callback is a plain function pointer, and a lambda converts to one only without
    // captures, so it reaches the local vector through a static.
    static std::vector<int> *pSteps;
    pSteps = &steps;
    VSPACE_CHANGE_REQUEST req{3, Space(), const_cast<char *>("/volume7"), const_cast<char *>("uuid-new"),
                              [](VSPACE_CALLBACK_STEP *s) { pSteps->push_back(s->step); return 0; }};
    ASSERT_EQ(ZUVOVirtualSpaceChangeAll(&req), 0);
    // HA has no Change slot, so only the cache is told of the new UUID.
    EXPECT_EQ(gCalls, Lines{"FCACHE.Change(uuid-new)"});
    EXPECT_EQ(LayerStatusFile(),
              "uuid-new=\"SPACE:/dev/md2,HA:/dev/drbd0,FCACHE:/dev/mapper/cachedev_0,REFERENCE:/volume7\"\n");
    EXPECT_STREQ(Space()->pRAIDList->pInfo->szUUID, "uuid-new");
    EXPECT_STREQ(Space()->szReference, "/volume7");
    EXPECT_EQ(steps, std::vector<int>{});  // a change never holds the layers

    // The new line cannot be written: the old one stays, so the layers keep a line.
    Layers(kHaAndCache);
    MountFullVolume("/tmp", {{"vspace_layer.status", kHaAndCache}, {"vspace_layer.lock", ""}});
    // The pointer in req belongs to the listing that Layers has just let go, so it has to be
    // fetched again.
    req.pSpace = Space();
    req.flags = 2;
    EXPECT_EQ(ZUVOVirtualSpaceChangeAll(&req), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_SIGNAL_OR_TIMES);
    EXPECT_EQ(LayerStatusFile(), kHaAndCache);
    req.flags = 0;
    EXPECT_EQ(ZUVOVirtualSpaceChangeAll(&req), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);

    EXPECT_EQ(ZUVOVirtualSpaceCallback(nullptr, 8, 0), 0);
    // Step 9 gives 90, so extra and word have to add up to 1.
    EXPECT_EQ(ZUVOVirtualSpaceCallback([](VSPACE_CALLBACK_STEP *s) { return s->step * 10 + s->extra + s->word; }, 9, 1),
              91);
}

TEST_F(VSpaceDriver, CanDoByActionMaskAndLayers)
{
    // In the rows for action 11 hold is 1 while the cache is there, as the cache cannot resize in
    // place, and 0 with just HA and the origin. Some refusals come before hold is worked out and
    // leave it at -1.
    struct Case {
        const char *line;
        int spaceType;
        int action;
        int mask;
        int result;
        int hold;  // -1: not written
        int code;  // 0: not looked at
    } cases[] = {
        {kHaAndCache, 1, 0, ZUVO_VSPACE_SNAPSHOT_ORG, 1, 1, 0},
        {kAllThree, 1, 0, ZUVO_VSPACE_SNAPSHOT_ORG, 0, 0, ZUVO_VSPACE_ERR_PRESENT},
        {kHaAndCache, ZUVO_SPACE_TYPE_ISCSI, 0, ZUVO_VSPACE_SNAPSHOT_ORG, 0, -1, ZUVO_VSPACE_ERR_NOT_ALLOWED},
        {kHaAndCache, ZUVO_SPACE_TYPE_ISCSI, 1, 7, 1, 1, 0},  // mask 7: no layer is asked
        {"", 1, 1, 0, 1, 0, 0},
        {"", 1, 4, ZUVO_VSPACE_HA, 0, 1, 0},
        {kHaAndCache, 1, 4, ZUVO_VSPACE_HA, 1, 1, 0},
        {kHaAndCache, 1, 11, 0, 1, 1, 0},  // FCACHE has no Resize
        {"uuid-of-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,SNAPSHOT_ORG:/dev/mapper/vol1-origin,REFERENCE:/volume1\"\n", 1,
         11, 0, 1, 0, 0},
        {kAllThree, 1, 12, 7, 1, 0, 0},
        {"", 1, 13, 0, 0, -1, ZUVLC_ERR_BAD_PARAMETER},
        {"", 1, 0, 8, 0, -1, ZUVO_VSPACE_ERR_NO_IMPL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.action) + " mask " + std::to_string(c.mask) + " " + c.line);
        Layers(c.line);
        Space()->type = c.spaceType;
        int hold = -1;
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOVirtualSpaceCanDo(Space(), c.action, c.mask, &hold), c.result);
        EXPECT_EQ(hold, c.hold);
        if (c.code != 0) {
            EXPECT_EQ(ZUVLCErrGet(), c.code);
        }
    }
    EXPECT_TRUE(SyslogContains("bad action (13) [/dev/md2]"));
    SetConfigKey("enable_snapshot_origin", "no");
    // With the layer turned off by configuration the answer is 0 with the unsupported code, and a
    // null hold is accepted.
    EXPECT_EQ(ZUVOVirtualSpaceCanDo(Space(), 0, ZUVO_VSPACE_SNAPSHOT_ORG, nullptr), 0);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_VSPACE_ERR_UNSUPPORTED);
    EXPECT_EQ(ZUVOVirtualSpaceCanDo(nullptr, 0, 0, nullptr), -1);
}

}  // namespace
