#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/race_point.h"
#include "tests/support/fileindex_fixture.h"
#include "tests/support/foreign_file.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "tests/support/signal_recorder.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvoshares/index.h"

using namespace zuvo::test;

namespace {

constexpr char kQueue[] = "/var/spool/zuvo_indexing_queue";
constexpr char kFlag[] = "/tmp/zuvoindex.timestamp";

class MediaIndex : public ::testing::Test {
protected:
    void SetUp() override
    {
        zuvo::platform::SetSleepScale(1);
        LayOutShareModel();
        SetIndexSupport(false, true);
        MakeDirs("/var/spool");
        MakeDirs("/var/services");
        ASSERT_EQ(symlink("/volume1/homes", "/var/services/homes"), 0);
        SetConfigKey("userHomeEnable", "yes");
        MakeDirs("/volume1/homes/alice/photo");
        MakeDirs("/volume1/music/album");
        WriteFile("/volume1/music/album/x.mp3", "");
        WriteFile("/volume1/homes/alice/photo/x.jpg", "");
    }
    static void PersonalPhotos(bool on)
    {
        WriteFile("/var/packages/PhotoQuay/etc/settings.conf",
                  std::string("runpersonalphotoquay=\"") + (on ? "yes" : "no") + "\"\n");
    }
};

TEST(MediaIndexUnsupported, NothingIsQueued)
{
    LayOutShareModel();
    SetIndexSupport(true, false);
    MakeDirs("/var/spool");
    EXPECT_EQ(ZUVOIndexAdd("/volume1/music/x.mp3", nullptr, 1), 0);
    EXPECT_EQ(ZUVOIndexAddDir("/volume1/music", 2), 0);
    EXPECT_EQ(ZUVOIndexAdd(nullptr, nullptr, 1), 0);
    EXPECT_FALSE(Exists(kQueue));
}

TEST_F(MediaIndex, CoveredPathsAreQueued)
{
    PersonalPhotos(false);
    EXPECT_EQ(ZUVOIndexAddDir("/volume1/music", 2), 0);
    EXPECT_EQ(ZUVOIndexAdd("/volume1/music/album/x.mp3", nullptr, 1), 0);
    EXPECT_EQ(ZUVOIndexAdd("/volume1/Docs/x.mp3", nullptr, 1), 0);
    EXPECT_EQ(ZUVOIndexAdd("/volume1/music/#recycle/x.mp3", nullptr, 1), 0);
    EXPECT_EQ(ZUVOIndexAdd("/volume1/homes/alice/photo/x.jpg", nullptr, 1), 0);
    EXPECT_EQ(ZUVOIndexAddEx("/volume1/music/album", nullptr, 3, "alice", 5), 0);
    ASSERT_EQ(chdir("/volume1/music/album"), 0);
    EXPECT_EQ(ZUVOIndexAdd("./x.mp3", nullptr, 2), 0);
    EXPECT_EQ(ReadFile(kQueue), "D:/volume1/music\n"
                                "a:/volume1/music/album/x.mp3\n"
                                "alice:1:A:/volume1/music/album\n"
                                "d:/volume1/music/album/x.mp3\n");
}

TEST_F(MediaIndex, PersonalPhotoLibrary)
{
    PersonalPhotos(true);
    EXPECT_EQ(ZUVOIndexAdd("/volume1/homes/alice/photo/x.jpg", nullptr, 1), 0);
    EXPECT_EQ(ZUVOIndexAdd("/var/services/homes/alice/photo/x.jpg", nullptr, 1), 0);
    EXPECT_EQ(ZUVOIndexAdd("/volume1/homes/alice/photos2/x.jpg", nullptr, 1), 0);
    EXPECT_EQ(ZUVOIndexAdd("/volume1/homes/alice/music/x.mp3", nullptr, 1), 0);
    EXPECT_EQ(ReadFile(kQueue), "a:/volume1/homes/alice/photo/x.jpg\n"
                                "a:/volume1/homes/alice/photo/x.jpg\n");
}

TEST_F(MediaIndex, RenamesIntoAndOutOfTheRecycleBin)
{
    MakeDirs("/volume1/music/#recycle/album");
    WriteFile("/volume1/music/y.mp3", "");
    EXPECT_EQ(ZUVOIndexAdd("/volume1/music/#recycle/album", "/volume1/music/album", 4), 0);
    EXPECT_EQ(ZUVOIndexAdd("/volume1/music/album", "/volume1/music/#recycle/album", 4), 0);
    EXPECT_EQ(ZUVOIndexAdd("/volume1/music/album", "/volume1/music/old", 11), 0);
    EXPECT_EQ(ZUVOIndexAdd("/volume1/music/y.mp3", "/volume1/music/x.mp3", 4), 0);
    EXPECT_EQ(ZUVOIndexAdd("/volume1/Docs/a", "/volume1/Docs/b", 4), 0);
    EXPECT_EQ(ZUVOIndexAdd("/volume1/music/gone", "/volume1/music/x", 4), -1);
    EXPECT_EQ(ZUVOIndexAdd("/volume1/music/y.mp3", nullptr, 4), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ReadFile(kQueue), "D:/volume1/music/album\n"
                                "A:/volume1/music/album\n"
                                "N:/volume1/music/album:/volume1/music/old\n"
                                "n:/volume1/music/y.mp3:/volume1/music/x.mp3\n");
}

TEST_F(MediaIndex, RefusedLinesTouchNoFile)
{
    ClearSyslog();
    EXPECT_EQ(ZUVOIndexAdd("/volume1/music/x.mp3", nullptr, 5), -1);
    EXPECT_TRUE(SyslogContains("unsupported mode: 5, path: /volume1/music/x.mp3"));
    EXPECT_EQ(ZUVOIndexAdd("/volume1/music/a\nR:/volume1", nullptr, 1), -1);
    EXPECT_FALSE(Exists(kQueue));

    // A rescan still pending is not queued again.
    EXPECT_EQ(ZUVOIndexAddDir("/volume1/music/album", 10), 0);
    EXPECT_EQ(ZUVOIndexAddDir("/volume1/music/album", 10), -1);
    EXPECT_EQ(ReadFile(kQueue), "R:/volume1/music/album\n");
}

TEST_F(MediaIndex, DaemonIsWokenOrMissedOnce)
{
    ClearSyslog();
    EXPECT_EQ(ZUVOIndexAdd("/volume1/music/album/x.mp3", nullptr, 1), 0);
    EXPECT_TRUE(Exists(kFlag));
    EXPECT_EQ(ZUVOIndexAdd("/volume1/music/album/x.mp3", nullptr, 2), 0);
    int notRunning = 0;
    for (const std::string &text : SyslogTexts()) {
        notRunning += text.find("Indexing daemon is not running") != std::string::npos;
    }
    EXPECT_EQ(notRunning, 1);

    // A pid file that names another process, or the init process, signals nothing.
    SignalRecorder other{"/tmp/other.pid", "zuvoindexd2"};
    for (const std::string &pid : {std::to_string(other.Pid()), std::string("1"), std::to_string(getpid())}) {
        SCOPED_TRACE(pid);
        WriteFile("/var/run/zuvoindexd.pid", pid + "\n");
        EXPECT_EQ(ZUVOIndexAdd("/volume1/music/album/x.mp3", nullptr, 1), 0);
        EXPECT_TRUE(Exists(kFlag));
    }
    EXPECT_TRUE(other.Received(200).empty());

    // The daemon itself takes the signal: the flag file goes.
    SignalRecorder daemon{"/var/run/zuvoindexd.pid", "zuvoindexd"};
    EXPECT_EQ(ZUVOIndexAdd("/volume1/music/album/x.mp3", nullptr, 1), 0);
    EXPECT_EQ(daemon.Received(), std::vector<int>{SIGUSR1});
    EXPECT_FALSE(Exists(kFlag));
}

namespace {

bool gPlantAsLink = true;

// Plants, just before the flag file is opened, a link to a file of root's or a file of another user's.
void PlantAtFlag(const char *point, const char *path)
{
    if (std::string(point) != zuvo::platform::kRaceIndexFlagCreate) {
        return;
    }
    if (gPlantAsLink) {
        EXPECT_EQ(symlink("/etc/victim", path), 0);
    } else {
        PlantForeignFile(path);
    }
}

} // namespace

// "/tmp" is open to every user: what appears at the flag's name between the look and the open is not opened
// to everyone.
TEST_F(MediaIndex, FlagFilePlantedMeanwhileIsNotOpenedToEveryone)
{
    for (bool asLink : {true, false}) {
        if (!asLink && !HaveForeignFile()) {
            GTEST_SKIP() << "the other user's file is shown only when the launcher runs as root (no /.foreign)";
        }
        SCOPED_TRACE(asLink ? "link to a file of root's" : "another user's file");
        unlink(kFlag);
        WriteFile("/etc/victim", "root only", 0600);
        chmod("/etc/victim", 0600);
        gPlantAsLink = asLink;
        zuvo::platform::RacePointHookSet(PlantAtFlag);
        EXPECT_EQ(ZUVOIndexAdd("/volume1/music/album/x.mp3", nullptr, 1), 0);
        zuvo::platform::RacePointHookSet(nullptr);
        struct stat st {};
        ASSERT_EQ(stat("/etc/victim", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        if (!asLink) {
            ASSERT_EQ(lstat(kFlag, &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0666u) << "the other user's file keeps its mode";
            umount(kFlag);
        }
    }
}

} // namespace
