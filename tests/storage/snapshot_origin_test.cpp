/*
 * Tests the snapshot-origin layer from naming a target up to switching it on and off for all
 * volumes. The dmsetup that the fixture installs records its runs, and DmCalls turns them into
 * strings, so a test can check both which commands ran and in what order. Call log, failure rules
 * and device nodes are sandbox files; a test that compares the calls of one step unlinks the log
 * before it. A space remembers its target in szSnapshotOrgDev, which resize and delete read and
 * which delete clears on success.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/dm_fixture.h"
#include "tests/support/lvm_fixture.h"
#include "tests/support/planted_name.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/vspace_fixture.h"
#include "zuvocore/err.h"
#include "zuvostorage/snapshot.h"
#include "zuvostorage/vspace.h"

using namespace zuvo::test;

namespace {

using Lines = std::vector<std::string>;

// Flattens each recorded run to one string: the arguments joined by blanks, then " < " and the
// input if there was any. The table's own newline is kept, which is why expected create and reload
// entries end in "\n" and suspend, resume and remove do not.
Lines DmCalls()
{
    Lines calls;
    for (const ToolCall &c : ToolCalls("/sbin/dmsetup")) {
        std::string text;
        for (const std::string &a : c.args) {
            text += (text.empty() ? "" : " ") + a;
        }
        calls.push_back(text + (c.input.empty() ? "" : " < " + c.input));
    }
    return calls;
}

// Copies the returned string before freeing it, so that a result can be compared inline without a
// leak. Null turns into "(null)", which keeps a refusal apart from an empty string; the free
// function is handed the null as well.
std::string Owned(char *s)
{
    std::string out = s ? s : "(null)";
    ZUVOSnapshotOriginStrFree(s);
    return out;
}

TEST(SnapshotOriginName, OnlyNumberedVolumesHaveATarget)
{
    // A name is made only from "/volume" followed by a number above zero and nothing else:
    // /volume12 gives vol12-origin. Zero, a missing number, a subdirectory and the USB and X forms
    // give null from both functions.
    struct Case {
        const char *path;
        const char *name;
        const char *dev;
    } cases[] = {
        {"/volume3", "vol3-origin", "/dev/mapper/vol3-origin"},
        {"/volume12", "vol12-origin", "/dev/mapper/vol12-origin"},
        {"/volumeUSB1/usbshare1-1", "(null)", "(null)"},
        {"/volume0", "(null)", "(null)"},
        {"/volume", "(null)", "(null)"},
        {"/volume1/share", "(null)", "(null)"},
        {"/volumeX1", "(null)", "(null)"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Owned(ZUVOSnapshotOriginNameGet(c.path)), c.name) << c.path;
        EXPECT_EQ(Owned(ZUVOSnapshotOriginDevPathGet(c.path)), c.dev) << c.path;
    }
    EXPECT_EQ(Owned(ZUVOSnapshotOriginNameGet(nullptr)), "(null)");
}

TEST(SnapshotOriginTarget, CreateResizeAndRemoveThroughDmsetup)
{
    InstallDmsetup();
    AddPvDevice("/dev/md2", 1ull << 20);
    // Sizes are counted in 512-byte sectors, so 1 << 20 bytes are 2048. A device that does not
    // exist gives 0, not -1.
    EXPECT_EQ(ZUVOSnapshotOriginSectorsGet("/dev/md2"), 2048);
    EXPECT_EQ(ZUVOSnapshotOriginSectorsGet("/dev/none"), 0);

    char buf[128] = "";
    ASSERT_EQ(ZUVOSnapshotOriginCreate("/dev/md2", "/volume1", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/dev/mapper/vol1-origin");
    // The target covers the whole device: start 0, length 2048 sectors, then the target type and
    // the device below it.
    EXPECT_EQ(DmTable("vol1-origin"), "0 2048 snapshot-origin /dev/md2\n");
    EXPECT_EQ(ZUVOSnapshotOriginSectorsGet("/dev/mapper/vol1-origin"), 2048);

    // A device name that would add fields or lines to the table never reaches dmsetup.
    AddPvDevice("/dev/md3 0", 1ull << 20);
    EXPECT_EQ(ZUVOSnapshotOriginCreate("/dev/md3 0", "/volume2", buf, sizeof buf), -1);
    EXPECT_EQ(ZUVOSnapshotOriginCreate("/dev/md2", "/volumeUSB1/usbshare1-1", buf, sizeof buf), -1);
    // This failure comes from dmsetup itself, unlike the two refusals above, so the command is
    // logged in full.
    FailDmsetup("create vol3-origin");
    EXPECT_EQ(ZUVOSnapshotOriginCreate("/dev/md2", "/volume3", buf, sizeof buf), -1);
    EXPECT_TRUE(SyslogContains(
        "Creating snapshot-origin of [echo 0 2048 snapshot-origin /dev/md2 | dmsetup create vol3-origin 2>&1 > "
        "/dev/null] is failed\n"));
    // Four creates were asked for but two runs are recorded: the name with a blank and the USB
    // path were refused before dmsetup was started.
    EXPECT_EQ(DmCalls(), (Lines{"create vol1-origin < 0 2048 snapshot-origin /dev/md2\n",
                                "create vol3-origin < 0 2048 snapshot-origin /dev/md2\n"}));

    // Resize and delete get by with these two fields; the rest of the structure stays zero.
    SPACE_INFO space{};
    std::strcpy(space.szReference, "/volume1");
    std::strcpy(space.szSnapshotOrgDev, "/dev/mapper/vol1-origin");
    AddPvDevice("/dev/md9", 4ull << 20);
    // Without dropping the log, the creates above would show up in the next comparison.
    unlink("/.sandbox/calls");
    ASSERT_EQ(ZUVOSnapshotOriginResize(&space, "/dev/md9"), 0);
    // The order matters to device mapper: reload puts the new table in the inactive slot, suspend
    // holds I/O, and resume makes the new table live. 4 << 20 bytes are 8192 sectors.
    EXPECT_EQ(DmCalls(), (Lines{"reload vol1-origin < 0 8192 snapshot-origin /dev/md9\n", "suspend vol1-origin",
                                "resume vol1-origin"}));
    EXPECT_EQ(DmTable("vol1-origin"), "0 8192 snapshot-origin /dev/md9\n");

    // The first failing step ends the resize.
    for (const char *step : {"reload", "suspend", "resume"}) {
        SCOPED_TRACE(step);
        // The rule of the previous round has to go, or this round could stop at an earlier step
        // than its own.
        RemoveTree("/.standin/dm/fail");
        FailDmsetup(step);
        unlink("/.sandbox/calls");
        EXPECT_EQ(ZUVOSnapshotOriginResize(&space, "/dev/md2"), -1);
        // The failing run is recorded too, so a failure at reload leaves 1 call, at suspend 2 and
        // at resume 3.
        EXPECT_EQ(DmCalls().size(), std::string(step) == "reload" ? 1u : std::string(step) == "suspend" ? 2u : 3u);
        // Reload is logged from its "echo" on because the table is piped into it; the other two
        // steps begin with dmsetup.
        EXPECT_TRUE(SyslogContains(std::string("  in executing: ") + (std::string(step) == "reload" ? "echo 0 2048" : "dmsetup " + std::string(step))));
    }
    EXPECT_TRUE(SyslogContains("Update size of snapshot-origin of /dev/mapper/vol1-origin fail\n"));
    RemoveTree("/.standin/dm/fail");
    SPACE_INFO bare{};
    EXPECT_EQ(ZUVOSnapshotOriginResize(&bare, "/dev/md2"), 0);  // no target recorded

    unlink("/.sandbox/calls");
    // The volume and the target must belong together. /volume1 stands for vol1-origin, so removing
    // vol2-origin in its name fails before dmsetup runs.
    EXPECT_EQ(ZUVOSnapshotOriginRemove("/volume1", "/dev/mapper/vol2-origin"), -1);
    EXPECT_EQ(DmCalls(), Lines{});
    EXPECT_EQ(ZUVOSnapshotOriginDelete(&space), 0);
    EXPECT_STREQ(space.szSnapshotOrgDev, "");
    EXPECT_EQ(DmCalls(), Lines{"remove vol1-origin"});
    EXPECT_FALSE(Exists("/dev/mapper/vol1-origin"));
    EXPECT_EQ(ZUVOSnapshotOriginDelete(&space), 0);  // nothing recorded now
    // Putting the path back makes delete run against a target that was already removed. The
    // failure leaves the field filled, so a caller must not take a recorded path as proof that the
    // target exists.
    std::strcpy(space.szSnapshotOrgDev, "/dev/mapper/vol1-origin");
    EXPECT_EQ(ZUVOSnapshotOriginDelete(&space), -1);  // the target is gone
    EXPECT_STREQ(space.szSnapshotOrgDev, "/dev/mapper/vol1-origin");
}

TEST(SnapshotOriginTarget, DevFillAndTheOneTimeModuleInit)
{
    // Plain files serve as the nodes. There is one for vol1 and one for vol2 but none for vol3,
    // which sets up the three outcomes checked below.
    MakeDirs("/dev/mapper");
    WriteFile("/dev/mapper/vol1-origin", "");
    WriteFile("/dev/mapper/vol2-origin", "");
    WriteFile("/dev/mapper/cachedev_0", "");
    SPACE_INFO *list = nullptr;
    // Each of the last two entries misses one condition: /volume2 has a node but type 4, /volume3
    // has type 1 but no node. The checks by position rely on the push keeping this order.
    for (auto [ref, type] : {std::pair{"/volume1", 1}, {"/volume2", 4}, {"/volume3", 1}}) {
        SPACE_INFO *p = ZUVOSpaceInfoAlloc();
        std::strcpy(p->szReference, ref);
        p->type = type;
        ZUVOSpaceInfoPush(&list, p);
    }
    EXPECT_EQ(ZUVOSnapshotOriginDevFill(list), 0);
    EXPECT_STREQ(list->szSnapshotOrgDev, "/dev/mapper/vol1-origin");
    EXPECT_STREQ(list->pNext->szSnapshotOrgDev, "");           // not a volume
    EXPECT_STREQ(list->pNext->pNext->szSnapshotOrgDev, "");    // no target
    ZUVOSpaceInfoListFree(list);
    EXPECT_EQ(ZUVOSnapshotOriginDevFill(nullptr), -1);

    // While the marker exists, the init leaves the nodes alone. After it is unlinked, the next
    // call removes the origin nodes, spares cachedev_0 and makes the marker again, so the clearing
    // runs once per marker.
    WriteFile("/tmp/snap-origin-module-init", "");
    EXPECT_EQ(ZUVOSnapshotOriginModuleInit(), 0);
    EXPECT_TRUE(Exists("/dev/mapper/vol1-origin"));
    unlink("/tmp/snap-origin-module-init");
    EXPECT_EQ(ZUVOSnapshotOriginModuleInit(), 0);
    EXPECT_EQ(ListDir("/dev/mapper"), Lines{"cachedev_0"});
    EXPECT_TRUE(Exists("/tmp/snap-origin-module-init"));
}

// A link planted at the marker's name in /tmp leads nowhere: no file is made through it, and the nodes are
// still cleared.
TEST(SnapshotOriginTarget, ModuleInitMakesNoFileThroughAPlantedMarkerLink)
{
    MakeDirs("/dev/mapper");
    WriteFile("/dev/mapper/vol1-origin", "");
    ASSERT_EQ(symlink("/etc/planted", "/tmp/snap-origin-module-init"), 0);
    EXPECT_EQ(ZUVOSnapshotOriginModuleInit(), 0);
    EXPECT_FALSE(Exists("/etc/planted"));
    EXPECT_FALSE(Exists("/dev/mapper/vol1-origin"));
}

// Only root's own file counts as the marker: whatever another user left at its name does not stop the
// clearing, and stays as it was.
TEST(SnapshotOriginTarget, ModuleInitCountsOnlyRootsOwnMarker)
{
    for (Planted kind : PlantableKinds()) {
        SCOPED_TRACE(PlantedName(kind));
        // The node is made afresh for each kind, since the init of the round before has removed
        // it.
        MakeDirs("/dev/mapper");
        WriteFile("/dev/mapper/vol1-origin", "");
        Plant(kind, "/tmp/snap-origin-module-init", "planted\n");
        EXPECT_EQ(ZUVOSnapshotOriginModuleInit(), 0);
        EXPECT_FALSE(Exists("/dev/mapper/vol1-origin"));
        EXPECT_TRUE(StillPlanted(kind, "/tmp/snap-origin-module-init", "planted\n"));
        Unplant(kind, "/tmp/snap-origin-module-init");
    }
}

TEST(SnapshotOriginSlots, WhoMayCarryTheLayerAndWhenItIsSupported)
{
    for (auto [type, allowed] : {std::pair{1, 1}, {2, 0}, {4, 0}, {8, 0}}) {
        VSPACE_CANDO_ARGS args{type, nullptr, 0, 1};
        EXPECT_EQ(SnapshotOrigin_CanDo(&args), allowed) << type;
    }
    EXPECT_EQ(SnapshotOrigin_CanDo(nullptr), 0);
    // Both keys must say yes, in any letter case, and an absent key counts as no. They live in
    // different files: supportsnapshot under /etc.defaults, enable_snapshot_origin under /etc.
    struct Case {
        const char *support;  // nullptr: key absent
        const char *enabled;
        int result;
    } cases[] = {
        {"yes", "yes", 1}, {"YES", "Yes", 1}, {"yes", "no", 0}, {"no", "yes", 0}, {nullptr, "yes", 0}, {"yes", nullptr, 0},
    };
    for (const Case &c : cases) {
        // Both files are rewritten in every round, with empty text for an absent key, so nothing
        // carries over from the case before.
        WriteFile("/etc.defaults/zuvoinfo.conf", c.support ? std::string("supportsnapshot=\"") + c.support + "\"\n" : "");
        WriteFile("/etc/zuvoinfo.conf", c.enabled ? std::string("enable_snapshot_origin=\"") + c.enabled + "\"\n" : "");
        EXPECT_EQ(SnapshotOrigin_IsSupported(), c.result) << (c.support ? c.support : "-") << (c.enabled ? c.enabled : "-");
    }
    EXPECT_EQ(SnapshotOrigin_Init(3), 0);
    EXPECT_EQ(SnapshotOrigin_Init(1), 0);
    EXPECT_TRUE(Exists("/tmp/snap-origin-module-init"));
}

class SnapshotOriginAll : public testing::Test {
protected:
    void SetUp() override
    {
        InstallDmsetup();
        // Each pair holds an md number and a volume number: {3, 2} puts /volume2 on /dev/md3.
        AddVolumeSpaces({{2, 1}, {3, 2}, {4, 3}});
    }
    static std::string Key() { return ReadFile("/etc/zuvoinfo.conf"); }
};

TEST_F(SnapshotOriginAll, OneFailingVolumeStillSwitchesTheLayerOn)
{
    // Just the second of three volumes fails. The call still returns 0 and sets the key to yes,
    // and the status file lists md2 and md4 without md3.
    FailDmsetup("create vol2-origin");
    ASSERT_EQ(ZUVOSnapshotOriginEnableAll(), 0);
    EXPECT_NE(Key().find("enable_snapshot_origin=\"yes\""), std::string::npos);
    EXPECT_EQ(LayerStatusFile(),
              "uuid-of-md2=\"SPACE:/dev/md2,SNAPSHOT_ORG:/dev/mapper/vol1-origin,REFERENCE:/volume1\"\n"
              "uuid-of-md4=\"SPACE:/dev/md4,SNAPSHOT_ORG:/dev/mapper/vol3-origin,REFERENCE:/volume3\"\n");
    // 2097152 sectors of 512 bytes are 1 GiB.
    EXPECT_EQ(DmTable("vol3-origin"), "0 2097152 snapshot-origin /dev/md4\n");
    EXPECT_TRUE(SyslogContains("failed to create snapshot-origin on [/volume2]"));

    // The listing now carries each target, so taking the layer off removes both.
    ASSERT_EQ(ZUVOSnapshotOriginDisableAll(), 0);
    EXPECT_EQ(LayerStatusFile(), "");
    EXPECT_FALSE(Exists("/dev/mapper/vol1-origin"));
    EXPECT_FALSE(Exists("/dev/mapper/vol3-origin"));
    // Taking the targets off leaves the key at yes, so the setting and the presence of targets are
    // separate states.
    EXPECT_NE(Key().find("enable_snapshot_origin=\"yes\""), std::string::npos);
    EXPECT_FALSE(SyslogContains("failed to delete snapshot_origin on"));  // /volume2 had none to take off
}

TEST_F(SnapshotOriginAll, EveryVolumeFailingSwitchesItOff)
{
    // With no volume name in it, the rule hits the create of each volume.
    FailDmsetup("create");
    EXPECT_EQ(ZUVOSnapshotOriginEnableAll(), -1);
    EXPECT_NE(Key().find("enable_snapshot_origin=\"no\""), std::string::npos);
    EXPECT_EQ(LayerStatusFile(), "");
    // Three calls for three volumes: the first failure does not keep the others from being tried,
    // and the key turns to no because none succeeded.
    EXPECT_EQ(DmCalls().size(), 3u);
}

}  // namespace
