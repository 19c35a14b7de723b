#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/support/sandbox.h"
#include "tests/support/update_fixture.h"
#include "updater/updater_lib/staging/staging.h"
#include "updater/updater_state.h"

using namespace zuvo::test;

namespace {

const std::string kVolume = "/volume1";

UPDT_PATCH_VERSION Sizes(int64_t extract, int64_t packages = 0, int64_t indexdb = 0)
{
    UPDT_PATCH_VERSION v{};
    v.extractsize = extract;
    v.packageextractsize = packages;
    v.indexdbextractsize = indexdb;
    return v;
}

// The update directory (on the volume unless a test puts it elsewhere) with its root-file-system archive: xz
// data under the archive's usual name, as the appliance's xz reads it.
class Staging : public testing::Test {
protected:
    void SetUp() override { zuvo::platform::SetSleepScale(0); }
    void TearDown() override
    {
        zuvo::platform::SetSleepScale(-1);
        if (HasFailure()) {
            for (const auto &t : SyslogTexts()) {
                std::printf("syslog: %s\n", t.c_str());
            }
        }
    }

    void UseDirs(const std::string &patchDir, const std::string &volume = kVolume)
    {
        std::snprintf(gszPatchDir, sizeof gszPatchDir, "%s", patchDir.c_str());
        std::snprintf(gszVolume, sizeof gszVolume, "%s", volume.c_str());
        MakeDirs(patchDir);
        MakeDirs(volume);
    }
    std::string Upd(const std::string &name) const { return std::string(gszPatchDir) + "/" + name; }
    static std::string Vol(const std::string &name) { return kVolume + "/" + name; }

    // Writes the archive; returns the bytes it decompresses to.
    std::string WriteArchive(size_t n = 300000)
    {
        std::string tar = PatternBytes(n, 3);
        WriteFile(Upd("root.tar"), tar);
        RunResult r = RunProgram({"/usr/bin/xz", "-z", Upd("root.tar")});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(std::rename(Upd("root.tar.xz").c_str(), Upd("hda1.tgz").c_str()), 0);
        archive_ = ReadFile(Upd("hda1.tgz"));
        return tar;
    }
    std::string archive_;
};

struct RoomCase {
    std::string name;
    int force; // -x
    UPDT_PATCH_VERSION sizes;
    bool decompressed;
    std::string logged; // a line the decision leaves, or empty
    friend void PrintTo(const RoomCase &c, std::ostream *os) { *os << c.name; }
};

class StagingRoom : public Staging, public testing::WithParamInterface<RoomCase> {};

// A volume with exactly 1,000,000 KB free (the update directory lives on another file system, so that it
// takes none of that room): decompressed only when more than 10,239 KB stay free beyond the three sizes.
TEST_P(StagingRoom, DecompressesOrMovesByFreeSpace)
{
    const RoomCase &c = GetParam();
    MountTmpfs(kVolume, 1000000ull * 1024, "/dev/md2");
    UseDirs("/tmp/upd@te");
    std::string tar = WriteArchive();
    ASSERT_EQ(UPDTStageArchive(c.force, &c.sizes), 0);
    if (c.decompressed) {
        EXPECT_EQ(ReadFile(Vol("ZuvoUpgrade.tar")), tar);
        EXPECT_FALSE(Exists(Vol("ZuvoUpgrade.tar.gz")));
    } else {
        EXPECT_EQ(ReadFile(Vol("ZuvoUpgrade.tar.gz")), archive_);
        EXPECT_FALSE(Exists(Upd("hda1.tgz")));
        EXPECT_FALSE(Exists(Vol("ZuvoUpgrade.tar")));
    }
    if (!c.logged.empty()) {
        EXPECT_TRUE(SyslogContains(c.logged)) << c.logged;
    }
    EXPECT_EQ(ProgressText().substr(0, 5), "C:70:");
}

INSTANTIATE_TEST_SUITE_P(Boundary, StagingRoom,
                         testing::Values(RoomCase{"RoomForNeedPlusReserve", 0, Sizes(900000, 80000, 9760), true, ""},
                                         RoomCase{"OneKBShort", 0, Sizes(900000, 80000, 9761), false,
                                                  "Require 1000001 KB > free space 1000000 KB"},
                                         RoomCase{"AllSizesZero", 0, Sizes(0), false, "Bad parameters 0"},
                                         RoomCase{"SizesThatOverflow", 0, Sizes(INT64_MAX, INT64_MAX, 1), false,
                                                  "Require"},
                                         RoomCase{"ForcedWhateverTheRoom", 1, Sizes(5000000), true, ""}),
                         [](const testing::TestParamInfo<RoomCase> &info) { return info.param.name; });

// A corrupt archive leaves nothing staged, also nothing that an earlier run left, and the stage stops
// before packages or the system partition are touched.
TEST_F(Staging, CorruptArchiveRemovesWhatWasStaged)
{
    UseDirs(kUpdateDir);
    WriteFile(Upd("hda1.tgz"), PatternBytes(5000, 9));
    WriteFile(Upd("packages/a.pkg"), "pkg");
    WriteFile(Vol("ZuvoUpgrade.tar.gz"), "from an earlier run");
    WriteFile(Vol("ZuvoUpgradePackages/old.pkg"), "old");
    InstallTool("/bin/mount");
    UPDT_PATCH_VERSION v = Sizes(1000);
    EXPECT_EQ(UPDTStagePatchFiles(1, &v), -1);
    EXPECT_FALSE(Exists(Vol("ZuvoUpgrade.tar")));
    EXPECT_FALSE(Exists(Vol("ZuvoUpgrade.tar.gz")));
    EXPECT_FALSE(Exists(Vol("ZuvoUpgradePackages")));
    EXPECT_TRUE(Exists(Upd("packages/a.pkg")));
    EXPECT_TRUE(ToolCalls("/bin/mount").empty());
    EXPECT_TRUE(SyslogContains("Fail to move/extract hda1 and packages!!"));
    EXPECT_NE(ProgressText().substr(0, 5), "C:70:");
}

// A move across file systems onto a volume without room fails half way: the partial copy goes.
TEST_F(Staging, FailedMoveRemovesPartialArchive)
{
    MountTmpfs(kVolume, 64 * 1024, "/dev/md2");
    UseDirs("/tmp/upd@te");
    WriteFile(Upd("hda1.tgz"), PatternBytes(400000, 4));
    UPDT_PATCH_VERSION v = Sizes(100000);
    EXPECT_EQ(UPDTStageArchive(0, &v), -1);
    EXPECT_FALSE(Exists(Vol("ZuvoUpgrade.tar.gz")));
    EXPECT_TRUE(SyslogContains("UPDTExecute(/bin/mv -f /tmp/upd@te/hda1.tgz /volume1/ZuvoUpgrade.tar.gz) fail."));
    EXPECT_TRUE(SyslogContains("Fail to move/extract hda1 and packages!!"));
}

std::vector<std::string> gSeen;

// Each round of the parent's watch: the line it wrote last. Once it shows the whole output, xz may end.
void LookAtProgress(unsigned long long)
{
    std::string p = ProgressText();
    if (!p.empty() && (gSeen.empty() || gSeen.back() != p)) {
        gSeen.push_back(p);
    }
    if (p.rfind("C:35:", 0) == 0 && !Exists("/tmp/xz.go")) {
        WriteFile("/tmp/xz.go", "");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1)); // paces the watch; nothing waits on it
}

// The parent follows the growing target while xz runs: 51,200,000 bytes of 100,000 KB show as 35, values
// only rise, and the stage ends at 70. xz gets the paths as its own arguments, its output through the runner.
TEST_F(Staging, ProgressFollowsDecompression)
{
    UseDirs(kUpdateDir);
    WriteFile(Upd("hda1.tgz"), "xz data");
    // xz ends only once the parent has shown its whole output (or, bounded, when it never does).
    InstallScriptTool("/usr/bin/xz",
                      "head -c 51200000 /dev/zero\n"
                      "i=0; while [ ! -e /tmp/xz.go ] && [ $i -lt 6000 ]; do sleep 0.01; i=$((i+1)); done");
    gSeen.clear();
    zuvo::platform::SleepHookSet(LookAtProgress);
    UPDT_PATCH_VERSION v = Sizes(100000);
    int ret = UPDTStageArchive(1, &v);
    zuvo::platform::SleepHookSet(nullptr);
    std::vector<std::string> seen = gSeen;
    if (std::string p = ProgressText(); !p.empty() && (seen.empty() || seen.back() != p)) {
        seen.push_back(p);
    }
    ASSERT_EQ(ret, 0);
    std::vector<int> values;
    for (const auto &p : seen) {
        ASSERT_EQ(p[0], 'C') << p;
        values.push_back(std::stoi(p.substr(2)));
    }
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), 70);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_NE(std::find(values.begin(), values.end(), 35), values.end());
    auto calls = ToolCalls("/usr/bin/xz");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"-cd", Upd("hda1.tgz")}));
    EXPECT_EQ(ReadFile(Vol("ZuvoUpgrade.tar")).size(), 51200000u);
}

TEST(StagingArchiveProgress, SharesSeventyAndNeverDividesByZero)
{
    struct {
        int64_t bytes, extractKB;
        int want;
    } cases[] = {
        {51200000, 100000, 35}, {1024, 100000, 0}, {102400000, 100000, 70}, {999999999, 100000, 70},
        {1 << 20, 0, 0},        {1 << 20, -5, 0},  {0, 100000, 0},          {10239 * 1024, 10240, 69},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(UPDTArchiveProgress(c.bytes, c.extractKB), c.want) << c.bytes << " of " << c.extractKB << " KB";
    }
}

// A system on the disks that "/bin/mount" binds from a folder that outlives the unmount, so that the test
// sees what the copy left there.
class SystemMigration : public Staging {
protected:
    void SetUp() override
    {
        Staging::SetUp();
        InstallAppliance();
        UseDirs(kUpdateDir);
        for (const char *name : {"zImage", "rd.bin", "updater", "VERSION"}) {
            WriteFile(Upd(name), PatternBytes(3000, name[0]));
        }
        WriteFile(kDisk + "/.zuvo/patch/zImage.old", "older release");
    }
    void MountSucceeds() const
    {
        InstallScriptTool("/bin/mount", "/usr/bin/mount --bind " + kDisk + " \"$2\"");
        InstallScriptTool("/bin/umount", "exec /usr/bin/umount \"$@\"");
    }
    const std::string kDisk = "/.standin/sysdisk";
};

TEST_F(SystemMigration, StagesEverythingAndReplacesPatchFolder)
{
    MountSucceeds();
    InstallScriptTool("/bin/sync", "exec /usr/bin/sync \"$@\"");
    std::string tar = WriteArchive(1000);
    WriteFile(Upd("packages/a.pkg"), "a");
    WriteFile(Upd("indexdb.tgz"), "index");
    UPDT_PATCH_VERSION v = Sizes(1000, 10, 10);
    ASSERT_EQ(UPDTStagePatchFiles(0, &v), 0);
    EXPECT_EQ(ReadFile(Vol("ZuvoUpgrade.tar")), tar);
    EXPECT_EQ(ReadFile(Vol("ZuvoUpgradePackages/a.pkg")), "a");
    EXPECT_EQ(ReadFile(Vol("ZuvoUpgradeIndexdb.tgz")), "index");
    EXPECT_FALSE(Exists(Upd("packages")));
    EXPECT_FALSE(Exists(Upd("indexdb.tgz")));
    EXPECT_EQ(ListDir(kDisk + "/.zuvo/patch"), (std::vector<std::string>{"VERSION", "rd.bin", "updater", "zImage"}));
    EXPECT_EQ(ReadFile(kDisk + "/.zuvo/patch/updater"), ReadFile(Upd("updater")));
    EXPECT_TRUE(SyslogContains("successfully backup image for System Migration in path (/tmpRoot/.zuvo/patch)."));
    auto mounts = ToolCalls("/bin/mount");
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0].args, (std::vector<std::string>{"/dev/md0", "/tmpRoot"}));
    auto umounts = ToolCalls("/bin/umount");
    ASSERT_EQ(umounts.size(), 1u);
    EXPECT_EQ(umounts[0].args, (std::vector<std::string>{"-f", "/tmpRoot"}));
    EXPECT_EQ(ProgressText().substr(0, 5), "C:70:");
    // The staged archive and the copies reach the disk before the system partition is unmounted.
    const std::string patch = "/tmpRoot/.zuvo/patch";
    std::vector<std::vector<std::string>> order;
    for (const auto &call : ToolCalls()) {
        if (call.path == "/bin/sync" || call.path == "/bin/umount") {
            order.push_back(call.args);
        }
    }
    EXPECT_EQ(order, (std::vector<std::vector<std::string>>{
                         {Vol("ZuvoUpgrade.tar"), kVolume},
                         {patch + "/zImage", patch + "/rd.bin", patch + "/updater", patch + "/VERSION", patch},
                         {"-f", "/tmpRoot"}}));
}

// Without the system partition nothing is cleared or copied into the bare mount point, and the stage still
// succeeds; an update without an archive stages its packages all the same.
TEST_F(SystemMigration, UnmountableSystemPartitionIsLeftAlone)
{
    InstallTool("/bin/mount", ToolAnswer("", 32));
    InstallTool("/bin/umount", ToolAnswer("", 1));
    WriteFile("/tmpRoot/.zuvo/patch/keep", "bare mount point");
    WriteFile(Upd("packages/a.pkg"), "a");
    UPDT_PATCH_VERSION v = Sizes(1000);
    EXPECT_EQ(UPDTStagePatchFiles(0, &v), 0);
    EXPECT_EQ(ListDir("/tmpRoot/.zuvo/patch"), (std::vector<std::string>{"keep"}));
    EXPECT_EQ(ListDir(kDisk + "/.zuvo/patch"), (std::vector<std::string>{"zImage.old"}));
    EXPECT_TRUE(SyslogContains("fail to mount root partition at /tmpRoot"));
    EXPECT_EQ(ReadFile(Vol("ZuvoUpgradePackages/a.pkg")), "a");
    EXPECT_FALSE(Exists(Vol("ZuvoUpgrade.tar")));
    EXPECT_FALSE(Exists(Vol("ZuvoUpgrade.tar.gz")));
    EXPECT_EQ(ToolCalls("/bin/umount").size(), 1u);
}

} // namespace
