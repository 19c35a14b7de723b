#include <algorithm>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/race_point.h"
#include "tests/support/encryption_tools.h"
#include "tests/support/extdisk_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/share_move.h"
#include "zuvoshares/share_set.h"

using namespace zuvo::test;

namespace {

constexpr const char *kAcl = "/usr/zuvo/bin/zuvoacltool";

mode_t ModeOf(const std::string &path)
{
    struct stat st;
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Two internal volumes of the space map, mounted as tmpfs, and the ACL tool's stand-in.
class ShareMove : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddInternalVolumes({{1}, {2}});
        InstallTool(kAcl);
        WriteFile("/volume1/docs/a.txt", "a");
        WriteFile("/volume1/docs/sub/b.txt", "b");
    }
    // The source as it stood before the move.
    static void ExpectSourceWhole()
    {
        EXPECT_EQ(ReadFile("/volume1/docs/a.txt"), "a");
        EXPECT_EQ(ReadFile("/volume1/docs/sub/b.txt"), "b");
    }
};

TEST_F(ShareMove, StepsThreeAndOneTwoMoveTheTreeThroughTmp)
{
    for (int split = 0; split < 2; ++split) {
        SCOPED_TRACE(split);
        const std::string dst = split ? "/volume2/docs2" : "/volume2/docs";
        if (split) {
            WriteFile("/volume1/docs/a.txt", "a");
            WriteFile("/volume1/docs/sub/b.txt", "b");
            ASSERT_EQ(ZUVOShareMove("/volume1/docs", dst.c_str(), 1, nullptr), 0);
            // Between the steps the source is whole and the copy waits under the target volume's "@tmp".
            ExpectSourceWhole();
            EXPECT_EQ(ReadFile("/volume2/@tmp/docs2/sub/b.txt"), "b");
            EXPECT_FALSE(Exists(dst));
            ASSERT_EQ(ZUVOShareMove("/volume1/docs", dst.c_str(), 2, nullptr), 0);
        } else {
            ASSERT_EQ(ZUVOShareMove("/volume1/docs", dst.c_str(), 3, nullptr), 0);
        }
        EXPECT_EQ(ReadFile(dst + "/a.txt"), "a");
        EXPECT_EQ(ReadFile(dst + "/sub/b.txt"), "b");
        EXPECT_EQ(ModeOf(dst), 0777u);
        EXPECT_FALSE(Exists("/volume1/docs"));
        EXPECT_TRUE(ListDir("/volume2/@tmp").empty());
        bool aclOfTarget = false;
        for (const ToolCall &c : ToolCalls(kAcl)) {
            aclOfTarget |= c.args == std::vector<std::string>{"-copy", "/volume1/docs", dst};
        }
        EXPECT_TRUE(aclOfTarget);
    }
    // Without options a move keeps owners and carries every file's ACL (a copy's default owner is 1024:100).
    EXPECT_FALSE(SyslogContains("failed to fchown destination to uid=1024"));
    bool aclOfFile = false;
    for (const ToolCall &c : ToolCalls(kAcl)) {
        aclOfFile |=
            c.args == std::vector<std::string>{"-copy", "/volume1/docs/sub/b.txt", "/volume2/@tmp/docs/sub/b.txt"};
    }
    EXPECT_TRUE(aclOfFile);
}

TEST_F(ShareMove, StepOneReplacesACrashLeftoverAndStepFourDropsTheCopy)
{
    WriteFile("/volume2/@tmp/docs/stale", "old run");
    WriteFile("/volume2/@tmp/other/staged", "another move");
    ASSERT_EQ(ZUVOShareMove("/volume1/docs", "/volume2/docs", 1, nullptr), 0);
    EXPECT_EQ(ListDir("/volume2/@tmp/docs"), (std::vector<std::string>{"a.txt", "sub"}));
    EXPECT_EQ(ZUVOShareMove(nullptr, "/volume2/docs", 4, nullptr), 0);
    EXPECT_FALSE(Exists("/volume2/@tmp/docs"));
    EXPECT_EQ(ReadFile("/volume2/@tmp/other/staged"), "another move");
    ExpectSourceWhole();
}

// The target is cleared only when it is empty or the source itself; other data there stays, and so does the
// source.
TEST_F(ShareMove, TargetIsClearedOnlyWhenEmptyOrTheSource)
{
    WriteFile("/volume2/docs/theirs", "keep me");
    EXPECT_EQ(ZUVOShareMove("/volume1/docs", "/volume2/docs", 3, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3900);
    EXPECT_EQ(ListDir("/volume2/docs"), (std::vector<std::string>{"theirs"}));
    EXPECT_FALSE(Exists("/volume2/@tmp/docs"));
    ExpectSourceWhole();
    EXPECT_TRUE(SyslogContains("Failed to move share's data from @tmp: oldpath = /volume1/docs"));

    RemoveTree("/volume2/docs/theirs");
    EXPECT_EQ(ZUVOShareMove("/volume1/docs", "/volume2/docs", 3, nullptr), 0);
    EXPECT_EQ(ReadFile("/volume2/docs/a.txt"), "a");

    // Onto its own path: the staged copy replaces the folder it was made from.
    WriteFile("/volume2/docs/new.txt", "n");
    EXPECT_EQ(ZUVOShareMove("/volume2/docs", "/volume2/docs", 3, nullptr), 0);
    EXPECT_EQ(ListDir("/volume2/docs"), (std::vector<std::string>{"a.txt", "new.txt", "sub"}));

    // Without a staged copy the target stays, even when it is the source.
    EXPECT_EQ(ZUVOShareMove("/volume2/docs", "/volume2/docs", 2, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3A00);
    EXPECT_EQ(ReadFile("/volume2/docs/new.txt"), "n");
}

TEST_F(ShareMove, DatabaseFolderIsPrivateAndGetsNoAcl)
{
    WriteFile("/volume1/@database/mysql/ibdata", "db");
    ASSERT_EQ(ZUVOShareMove("/volume1/@database/mysql", "/volume2/@database/mysql", 3, nullptr), 0);
    EXPECT_EQ(ReadFile("/volume2/@database/mysql/ibdata"), "db");
    EXPECT_EQ(ModeOf("/volume2/@database"), 0700u);
    EXPECT_EQ(ModeOf("/volume2/@database/mysql"), 0700u);
    for (const ToolCall &c : ToolCalls(kAcl)) {
        EXPECT_NE(c.args.back(), "/volume2/@database/mysql");
    }
    EXPECT_FALSE(Exists("/volume1/@database/mysql"));
}

int g_calls = 0;
int CancelAtThird()
{
    return ++g_calls >= 3 ? 1 : 0;
}

// A copy that left anything out never replaces or removes anything: the source stays whole, the staged or
// direct copy goes.
TEST_F(ShareMove, CopyThatLeftSomethingOutKeepsTheSource)
{
    struct Case {
        const char *name;
        int step;
        bool cancel;
        bool fifo;
        int code;
    };
    const Case cases[] = {
        {"pipe, step 3", 3, false, true, 0x3B00},
        {"pipe, step 1", 1, false, true, 0x3B00},
        {"pipe, step 8", 8, false, true, 0x3B00},
        {"cancel, step 3", 3, true, false, 0xA600},
        {"cancel, step 8", 8, true, false, 0xA600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree("/volume1/docs/pipe");
        if (c.fifo) {
            ASSERT_EQ(::mkfifo("/volume1/docs/pipe", 0644), 0);
        }
        ZUVO_COPY_OPT opt = {};
        opt.keepOwner = 1;
        g_calls = 0;
        opt.isCancelled = c.cancel ? CancelAtThird : nullptr;
        EXPECT_EQ(ZUVOShareMove("/volume1/docs", "/volume2/docs", c.step, &opt), -1);
        EXPECT_EQ(ZUVLCErrGet(), c.code);
        ExpectSourceWhole();
        EXPECT_FALSE(Exists("/volume2/docs"));
        EXPECT_FALSE(Exists("/volume2/@tmp/docs"));
    }
    EXPECT_TRUE(SyslogContains("the first /volume1/docs/pipe (not a file or folder)"));
}

TEST_F(ShareMove, DirectCopyLeavesATargetThatHeldDataAsItWas)
{
    WriteFile("/volume2/docs/a.txt", "theirs");
    EXPECT_EQ(ZUVOShareMove("/volume1/docs", "/volume2/docs", 8, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3B00);
    EXPECT_EQ(ReadFile("/volume2/docs/a.txt"), "theirs");
    EXPECT_TRUE(SyslogContains("/volume2/docs held data before the copy and is left as it is"));
    ExpectSourceWhole();

    // An empty target folder is taken, the source parked and removed.
    RemoveTree("/volume2/docs");
    MakeDirs("/volume2/docs");
    EXPECT_EQ(ZUVOShareMove("/volume1/docs", "/volume2/docs", 8, nullptr), 0);
    EXPECT_EQ(ReadFile("/volume2/docs/sub/b.txt"), "b");
    EXPECT_FALSE(Exists("/volume1/docs"));
    EXPECT_TRUE(ListDir("/volume1/@tmp").empty());
}

// A source that cannot be parked (an encryption's clear backup) is removed where it stands; while it stays,
// the step fails, so that no clear copy is left beside the share without its caller knowing.
TEST_F(ShareMove, DirectCopyRemovesASourceThatCannotBeParkedAndFailsWhileItStays)
{
    WriteFile("/volume1/@tmp", "not a folder");
    EXPECT_EQ(ZUVOShareMove("/volume1/docs", "/volume2/docs", 8, nullptr), 0);
    EXPECT_TRUE(SyslogContains("Move /volume1/docs to @tmp failed. zuvoerr=0x3c00"));
    EXPECT_EQ(ReadFile("/volume2/docs/sub/b.txt"), "b");
    EXPECT_FALSE(Exists("/volume1/docs"));

    WriteFile("/volume1/docs/a.txt", "a");
    WriteFile("/volume1/docs/sub/b.txt", "b");
    RemoveTree("/volume2/docs");
    ::unlink("/volume1/@tmp");
    ASSERT_EQ(::mount(nullptr, "/volume1", nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    EXPECT_EQ(ZUVOShareMove("/volume1/docs", "/volume2/docs", 8, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3900);
    EXPECT_TRUE(SyslogContains("Move /volume1/docs to @tmp failed. zuvoerr=0x8400"));
    EXPECT_EQ(ReadFile("/volume2/docs/sub/b.txt"), "b");
    ExpectSourceWhole();
}

// A move onto its own path sets the old folder aside below "@tmp" and removes it only once the copy stands in
// its place; when it cannot be set aside there (here "@tmp" is a mount of its own), the folder stays as it was.
TEST_F(ShareMove, MoveOntoItsOwnPathNeverClearsTheSourceBeforeTheCopyIsInPlace)
{
    ASSERT_EQ(ZUVOShareMove("/volume1/docs", "/volume1/docs", 3, nullptr), 0);
    ExpectSourceWhole();
    EXPECT_TRUE(ListDir("/volume1/@tmp").empty()) << "the set-aside folder went";

    MountTmpfs("/volume1/@tmp", 1 << 20);
    ASSERT_EQ(ZUVOShareMove("/volume1/docs", "/volume1/docs", 1, nullptr), 0);
    EXPECT_EQ(ZUVOShareMove("/volume1/docs", "/volume1/docs", 2, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3A00);
    ExpectSourceWhole();
    EXPECT_EQ(ReadFile("/volume1/@tmp/docs/sub/b.txt"), "b") << "the caller decides on the staged copy";
    EXPECT_TRUE(SyslogContains("Failed to set /volume1/docs aside into /volume1/@tmp"));
    EXPECT_EQ(ZUVOShareMove("/volume1/docs", "/volume1/docs", 3, nullptr), -1);
    ExpectSourceWhole();
    EXPECT_TRUE(ListDir("/volume1/@tmp").empty()) << "step 3 drops its staged copy: the source is whole";
}

// The source of a move onto its own path is set aside before the staged copy takes its place; when the copy
// then cannot be put there (here it is a mount of its own), the source comes back to its path.
TEST_F(ShareMove, PlacingOntoItsOwnPathThatFailsAfterTheSetAsidePutsTheSourceBack)
{
    ASSERT_EQ(ZUVOShareMove("/volume1/docs", "/volume1/docs", 1, nullptr), 0);
    ASSERT_EQ(::mount("/volume1/@tmp/docs", "/volume1/@tmp/docs", nullptr, MS_BIND, nullptr), 0);
    EXPECT_EQ(ZUVOShareMove("/volume1/docs", "/volume1/docs", 2, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3A00);
    ExpectSourceWhole();
    EXPECT_EQ(ReadFile("/volume1/@tmp/docs/sub/b.txt"), "b") << "the staged copy is kept";
    ::umount2("/volume1/@tmp/docs", MNT_DETACH);
    EXPECT_EQ(ListDir("/volume1/@tmp"), std::vector<std::string>{"docs"}) << "nothing else is left set aside";
}

// On models whose shares live on USB volumes the volume part of a path is cut before its third '/'.
TEST_F(ShareMove, UsbVolumeModelStagesOnTheUsbShare)
{
    SetDefaultsKey("support_usb_volume", "yes");
    AddUsbDisk("sdq", 1);
    MountExtVolume("sdq1", "/volumeUSB1/usbshare1-1", 16 * kExtMiB);
    SetDiskApplying("sdz", "init");
    ASSERT_EQ(ZUVOShareMove("/volume1/docs", "/volumeUSB1/usbshare1-1/docs", 1, nullptr), 0);
    EXPECT_EQ(ReadFile("/volumeUSB1/usbshare1-1/@tmp/docs/a.txt"), "a");
    ASSERT_EQ(ZUVOShareMove("/volume1/docs", "/volumeUSB1/usbshare1-1/docs", 2, nullptr), 0);
    EXPECT_EQ(ReadFile("/volumeUSB1/usbshare1-1/docs/sub/b.txt"), "b");
    EXPECT_FALSE(Exists("/volume1/docs"));
}

TEST_F(ShareMove, TargetVolumeMustBeKnownAndWritable)
{
    EXPECT_EQ(ZUVOShareMove("/volume1/docs", "/volume7/docs", 3, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x8300);
    EXPECT_TRUE(SyslogContains("Failed to get volume info = /volume7"));
    ASSERT_EQ(::mount(nullptr, "/volume2", nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    for (int step : {1, 3, 8}) {
        EXPECT_EQ(ZUVOShareMove("/volume1/docs", "/volume2/docs", step, nullptr), -1);
        EXPECT_EQ(ZUVLCErrGet(), 0x8400);
    }
    EXPECT_TRUE(SyslogContains("/volume2 is crashed"));
    ExpectSourceWhole();
}

TEST_F(ShareMove, FullTargetFailsTheCopyAndKeepsTheSource)
{
    MountTmpfs("/volume2", 64 << 10, "/dev/md3");
    WriteFile("/volume1/docs/big", std::string(256 << 10, 'x'));
    EXPECT_EQ(ZUVOShareMove("/volume1/docs", "/volume2/docs", 3, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3B00);
    ExpectSourceWhole();
    EXPECT_FALSE(Exists("/volume2/docs"));
    EXPECT_FALSE(Exists("/volume2/@tmp/docs"));
}

TEST_F(ShareMove, BadArguments)
{
    struct Case {
        const char *src;
        const char *dst;
        int step;
        int code;
    };
    const Case cases[] = {
        {nullptr, "/volume2/x", 1, 0x0D00},
        {"/volume1/docs", nullptr, 3, 0x0D00},
        {"/tmp/x", "/volume2/x", 2, 0x0D00},
        {"/volume1/docs", "/etc/x", 8, 0x0D00},
        {nullptr, nullptr, 4, 0x0D00},
        {"/volume1/docs", "/volume2/x", 5, 0},
        // A target inside the source would be removed with it, a source inside the target replaced.
        {"/volume1/docs", "/volume1/docs/new", 3, 0x0D00},
        {"/volume1/docs/sub", "/volume1/docs", 3, 0x0D00},
        {"/volume1/docs", "/volume1/docs/new", 8, 0x0D00},
        // Every step's target is a share folder's path.
        {"/volume1/docs", "/volume2/x/../../volume1/docs", 3, 0x0D00},
        {nullptr, "/volume1/x/..", 4, 0x0D00},
        {"/volume1/docs", "/volume2/x/..", 1, 0x0D00},
    };
    for (const Case &c : cases) {
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOShareMove(c.src, c.dst, c.step, nullptr), -1) << c.step;
        EXPECT_EQ(ZUVLCErrGet(), c.code) << c.step;
    }
    EXPECT_TRUE(SyslogContains("Parameters error."));
    ExpectSourceWhole();
}

// Only paths strictly below a volume root, with clean components, are ever removed.
TEST(ShareRemoveDir, RemovesOnlyShareFoldersBelowAVolumeRoot)
{
    AddInternalVolumes({{1}, {2}});
    WriteFile("/volume1/s/f", "x");
    WriteFile("/volume2/keep", "k");
    WriteFile("/etc/precious", "p");
    WriteFile("/volume1/file", "f");
    struct Case {
        const char *path;
        int type;
        int result;
        int code;
        const char *mustStay;
    };
    const Case cases[] = {
        {"/volume2", 0, 1, 0x0D00, "/volume2/keep"},
        {"/volume1/../etc", 0, 1, 0x0D00, "/etc/precious"},
        {"/volume1/./s", 0, 1, 0x0D00, "/volume1/s/f"},
        {"/volume1/s/", 0, 1, 0x0D00, "/volume1/s/f"},
        {"/volume1//s", 0, 1, 0x0D00, "/volume1/s/f"},
        {"/tmp", 0, 1, 0x0D00, "/tmp"},
        {"/volume1/s", 1, 1, 0, "/volume1/s/f"},
        {"/volume1/file", 0, 1, 0, "/volume1/file"},
        {"/volume1/s", -1, -1, 0x0D00, "/volume1/s/f"},
        {nullptr, 0, -1, 0x0D00, "/volume1/s/f"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path != nullptr ? c.path : "NULL");
        ZUVLCErrSet(0);
        EXPECT_EQ(SHAREIRemoveDir(c.path, c.type), c.result);
        EXPECT_EQ(ZUVLCErrGet(), c.code);
        EXPECT_TRUE(Exists(c.mustStay));
    }
    WriteFile("/volume1/s/@eaDir/f@ZuvoEAStream", "meta");
    WriteFile("/volume1/@eaDir/s@ZuvoEAStream", "own meta");
    EXPECT_EQ(SHAREIRemoveDir("/volume1/s", 0), 1);
    EXPECT_FALSE(Exists("/volume1/s"));
    EXPECT_FALSE(Exists("/volume1/@eaDir/s@ZuvoEAStream"));
}

TEST(ShareSetDestFolder, MakesAfreshOrKeeps)
{
    AddInternalVolumes({{1}});
    WriteFile("/volume1/d/old", "x");
    EXPECT_EQ(ZUVOShareSetDestFolder("/volume1/d", 1, 0755), 0);
    EXPECT_EQ(ListDir("/volume1/d"), (std::vector<std::string>{"old"}));
    EXPECT_EQ(ZUVOShareSetDestFolder("/volume1/d", 0, 0700), 0);
    EXPECT_TRUE(ListDir("/volume1/d").empty());
    EXPECT_EQ(ModeOf("/volume1/d"), 0700u);
    WriteFile("/volume1/f", "a file");
    EXPECT_EQ(ZUVOShareSetDestFolder("/volume1/f", 0, 0755), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3C00);
    EXPECT_EQ(ReadFile("/volume1/f"), "a file");
    EXPECT_TRUE(SyslogContains("Failed to mkdir : /volume1/f , reason=File exists"));
    // A whole volume is never made afresh.
    EXPECT_EQ(ZUVOShareSetDestFolder("/volume1", 0, 0755), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ReadFile("/volume1/f"), "a file");
    EXPECT_EQ(ZUVOShareSetDestFolder("", 0, 0755), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

TEST(ShareMove2Tmp, ParksNestedFoldersAndNeverOverAParkedOne)
{
    AddInternalVolumes({{1}});
    WriteFile("/volume1/a/b/f", "x");
    char buf[256];
    long before = static_cast<long>(std::time(nullptr));
    ASSERT_EQ(ZUVOShareMove2Tmp("/volume1/a/b", buf, sizeof(buf)), 0);
    long after = static_cast<long>(std::time(nullptr));
    std::string parked = buf;
    bool stamped = false;
    for (long t = before; t <= after; ++t) {
        stamped = stamped || parked == "/volume1/@tmp/a/b." + std::to_string(t);
    }
    EXPECT_TRUE(stamped) << parked << ", the call ran from " << before << " to " << after;
    EXPECT_EQ(ReadFile(parked + "/f"), "x");
    EXPECT_EQ(ModeOf("/volume1/@tmp/a") & 07777, 0777u) << "the parked tree stays open to its users";
    EXPECT_FALSE(Exists("/volume1/a/b"));

    // A folder parked under the name already (even an empty one) is never replaced.
    MakeDirs("/volume1/c");
    // Every name of the next minute is taken: the call would need longer than that to find a free one.
    long now = static_cast<long>(std::time(nullptr));
    for (long t = now; t <= now + 60; ++t) {
        MakeDirs("/volume1/@tmp/c." + std::to_string(t));
    }
    EXPECT_EQ(ZUVOShareMove2Tmp("/volume1/c", buf, sizeof(buf)), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3A00);
    EXPECT_TRUE(Exists("/volume1/c"));

    MakeDirs("/etc/victim");
    struct Case {
        const char *path;
        int code;
    };
    const Case cases[] = {{"/etc/victim", 0x9A00}, {"/volume1/../etc/victim", 0x0D00}, {nullptr, 0x0D00}};
    for (const Case &c : cases) {
        EXPECT_EQ(ZUVOShareMove2Tmp(c.path, buf, sizeof(buf)), -1);
        EXPECT_EQ(ZUVLCErrGet(), c.code);
    }
    EXPECT_TRUE(Exists("/etc/victim"));
}

// The roads of a share change that copy a share's data into "@tmp" of the target volume and put the copy in
// place: a move to another volume, and a decryption (its view copied out in the clear).
struct StagingRoad {
    const char *what;
    const char *name;
    const char *dataAt; // the folder the copy is made from
    const char *newPath;
};
const StagingRoad kStagingRoads[] = {
    {"a move across volumes", "music", "/volume1/music", "/volume2/music"},
    {"a decryption", "crypt", "/volume2/@crypt@", "/volume2/crypt"},
};

// Lays out the share of road, its data a file in a folder "sub" of it, both folders with the given mode.
void LayOutStagingRoad(const StagingRoad &road, mode_t mode)
{
    LayOutShareModelOnVolumes();
    InstallTool(kAcl);
    WriteFile(std::string(road.dataAt) + "/sub/doc", "the share's own");
    ASSERT_EQ(::chmod(road.dataAt, mode), 0);
    ASSERT_EQ(::chmod((std::string(road.dataAt) + "/sub").c_str(), mode), 0);
    if (std::strcmp(road.name, "crypt") == 0) {
        InstallEncKeyTools();
        InstallEncMountTool();
        InstallEncUmountTool();
        InstallTool("/usr/zuvo/sbin/keyctl");
        InstallTool("/usr/zuvo/bin/zuvokxonotify");
        ASSERT_EQ(::mount("/volume2/@crypt@", "/volume2/crypt", nullptr, MS_BIND, nullptr), 0);
        WriteFile("/usr/zuvo/etc/.encrypt/crypt", "wrapped");
    }
}

// Runs the road's change: the new path, or the clear status.
int RunStagingRoad(const StagingRoad &road)
{
    ZUVOSHARE *p = nullptr;
    EXPECT_EQ(ZUVOShareGet(road.name, &p), 0);
    if (p == nullptr) {
        return -2;
    }
    ZUVOSHARE s = *p;
    std::string path = road.newPath;
    s.szPath = path.data();
    s.flags &= ~uint32_t{ZUVO_SHARE_ENC_MASK | ZUVO_SHARE_AUTODECRYPT};
    int rc = ZUVOShareSet(road.name, &s, nullptr);
    ZUVOShareFree(p);
    return rc;
}

// Whether a user who owns none of the folders on the way may rename path away and put a link in its place:
// every folder above it searchable by others, and the one that holds it writable by them and not sticky. The
// suite runs as root alone, so such a user's deed is done only where the kernel would let them do it.
bool OthersMayReplace(const std::string &path)
{
    struct stat st;
    std::string above = path.substr(0, path.rfind('/'));
    if (::stat(above.c_str(), &st) != 0 || (st.st_mode & (S_IWOTH | S_IXOTH)) != (S_IWOTH | S_IXOTH) ||
        (st.st_mode & S_ISVTX) != 0) {
        return false;
    }
    for (; !above.empty(); above = above.substr(0, above.rfind('/'))) {
        if (::stat(above.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
            return false;
        }
    }
    return ::stat("/", &st) == 0 && (st.st_mode & S_IXOTH) != 0;
}

// Root's folder outside the volumes that the planted links lead to.
constexpr char kVictims[] = "/etc/victims";

bool gReached = false;
bool gSwapped = false;
// Another user, the moment root made the copy's folder "sub" and before it wrote into it: the folder renamed
// away and a link to root's folder put in its place.
void SwapCopyFolder(const char *point, const char *path)
{
    const std::string p = path;
    if (std::strcmp(point, zuvo::platform::kRaceCopyDirMade) != 0 || p.size() < 4 ||
        p.compare(p.size() - 4, 4, "/sub") != 0) {
        return;
    }
    gReached = true;
    if (OthersMayReplace(p)) {
        gSwapped = ::rename(path, (p + ".away").c_str()) == 0 && ::symlink(kVictims, path) == 0;
    }
}

// A folder of the staged copy swapped for a link between root's mkdir and its writes: root writes nothing of the
// share through it, and the change ends with the whole data at its new path.
TEST(ShareStagedCopy, AFolderOfTheCopySwappedForALinkGetsNothingOfTheShare)
{
    for (const StagingRoad &road : kStagingRoads) {
        SCOPED_TRACE(road.what);
        LayOutStagingRoad(road, 0777);
        MakeDirs(kVictims, 0700);
        gReached = gSwapped = false;
        zuvo::platform::RacePointHookSet(SwapCopyFolder);
        const int rc = RunStagingRoad(road);
        zuvo::platform::RacePointHookSet(nullptr);
        EXPECT_TRUE(gReached) << "the copy's folder was made";
        EXPECT_FALSE(gSwapped) << "no one but root could reach the copy's folder";
        EXPECT_TRUE(ListDir(kVictims).empty());
        EXPECT_EQ(rc, 0) << std::hex << ZUVLCErrGet();
        const std::string doc = std::string(road.newPath) + "/sub/doc";
        EXPECT_EQ(Exists(doc) ? ReadFile(doc) : "", "the share's own");
        EXPECT_TRUE(ListDir("/volume2/@tmp").empty()) << "the private folder of the copy goes with the change";
        RemoveTree(kVictims);
        for (const char *mount : {"/volume2/crypt", "/volume1", "/volume2"}) {
            ::umount2(mount, MNT_DETACH);
        }
    }
}

// A link planted at the placed name, the moment the staged copy was renamed there: the copy's mode is not set
// through it on root's folder.
void PlantAtPlacedName(const char *point, const char *path)
{
    if (std::strcmp(point, zuvo::platform::kRaceStagedPlaced) == 0 && !gSwapped) {
        gSwapped = ::rename(path, (std::string(path) + ".away").c_str()) == 0 && ::symlink(kVictims, path) == 0;
    }
}

TEST(ShareStagedCopy, ALinkPlantedAtThePlacedNameIsNotFollowed)
{
    for (const StagingRoad &road : kStagingRoads) {
        SCOPED_TRACE(road.what);
        LayOutStagingRoad(road, 0750);
        MakeDirs(kVictims, 0700);
        gSwapped = false;
        zuvo::platform::RacePointHookSet(PlantAtPlacedName);
        RunStagingRoad(road);
        zuvo::platform::RacePointHookSet(nullptr);
        ASSERT_TRUE(gSwapped);
        EXPECT_EQ(ModeOf(kVictims), 0700u);
        EXPECT_TRUE(ListDir(kVictims).empty());
        // The copy got its mode all the same, where the planter put it.
        const std::string away = std::string(road.newPath) + ".away";
        EXPECT_EQ(ModeOf(away), 0777u);
        EXPECT_EQ(Exists(away + "/sub/doc") ? ReadFile(away + "/sub/doc") : "", "the share's own");
        const std::vector<ToolCall> acl = ToolCalls(kAcl);
        EXPECT_TRUE(std::none_of(acl.begin(), acl.end(), [&](const ToolCall &call) {
            return call.args.size() == 3 && call.args[0] == "-copy" && call.args[2] == road.newPath;
        })) << "the ACL is copied onto the staged copy, never onto the placed name";
        ::unlink(road.newPath);
        RemoveTree(away);
        RemoveTree(kVictims);
        for (const char *mount : {"/volume2/crypt", "/volume1", "/volume2"}) {
            ::umount2(mount, MNT_DETACH);
        }
    }
}

} // namespace
