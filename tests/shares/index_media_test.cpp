/*
 * Checks which file events reach the media indexing queue, how the lines are written, and how the
 * indexing daemon is woken. Unlike a queue kept per share, this one is a single file that holds
 * absolute paths. A path outside the covered folders is skipped with a result of 0, so the tests
 * have to compare the content of the queue and not just return values. After queuing, the daemon
 * named by the pid file is signalled, and a flag file in /tmp remains when it could not be
 * reached.
 */
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "tests/support/fileindex_fixture.h"
#include "tests/support/planted_name.h"
#include "tests/support/race_plant.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "tests/support/signal_recorder.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvoshares/index.h"

using namespace zuvo::test;

namespace {

constexpr char kQueue[] = "/var/spool/zuvo_indexing_queue";
// The flag also keeps the log quiet: two events without a daemon leave one message.
constexpr char kFlag[] = "/tmp/zuvoindex.timestamp";

// The folders and files are really created, and /var/services/homes links to the homes share so
// that one photo can be named by two paths.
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
    // Rewrites the package setting that decides whether photo folders in the homes are covered.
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
    // Even a null path gives 0 here, so the missing support is noticed before the arguments are
    // checked.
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
    // With a user name given, the line starts with the user and a number before the usual letter
    // and path.
    EXPECT_EQ(ZUVOIndexAddEx("/volume1/music/album", nullptr, 3, "alice", 5), 0);
    ASSERT_EQ(chdir("/volume1/music/album"), 0);
    EXPECT_EQ(ZUVOIndexAdd("./x.mp3", nullptr, 2), 0);
    // Seven calls leave four lines. The path in Docs, the one in the recycle bin and the home
    // photo are skipped, the last because personal photos are off.
    EXPECT_EQ(ReadFile(kQueue), "D:/volume1/music\n"
                                "a:/volume1/music/album/x.mp3\n"
                                "alice:1:A:/volume1/music/album\n"
                                "d:/volume1/music/album/x.mp3\n");
}

TEST_F(MediaIndex, PersonalPhotoLibrary)
{
    PersonalPhotos(true);
    EXPECT_EQ(ZUVOIndexAdd("/volume1/homes/alice/photo/x.jpg", nullptr, 1), 0);
    // The path through the link is queued under its real location, so it gives the same line as
    // the call before. A repeated event is not dropped.
    EXPECT_EQ(ZUVOIndexAdd("/var/services/homes/alice/photo/x.jpg", nullptr, 1), 0);
    // "photos2" begins with "photo" but is another folder, so a comparison of the bare prefix
    // would wrongly cover it.
    EXPECT_EQ(ZUVOIndexAdd("/volume1/homes/alice/photos2/x.jpg", nullptr, 1), 0);
    EXPECT_EQ(ZUVOIndexAdd("/volume1/homes/alice/music/x.mp3", nullptr, 1), 0);
    EXPECT_EQ(ReadFile(kQueue), "a:/volume1/homes/alice/photo/x.jpg\n"
                                "a:/volume1/homes/alice/photo/x.jpg\n");
}

TEST_F(MediaIndex, RenamesIntoAndOutOfTheRecycleBin)
{
    MakeDirs("/volume1/music/#recycle/album");
    WriteFile("/volume1/music/y.mp3", "");
    // The new name comes first, so this is a move into the bin and becomes a deletion of the old
    // one; the next call is the reverse. Both pass op 4 for a folder and get a capital letter,
    // while the file renamed with op 4 below gets a small n.
    EXPECT_EQ(ZUVOIndexAdd("/volume1/music/#recycle/album", "/volume1/music/album", 4), 0);
    EXPECT_EQ(ZUVOIndexAdd("/volume1/music/album", "/volume1/music/#recycle/album", 4), 0);
    EXPECT_EQ(ZUVOIndexAdd("/volume1/music/album", "/volume1/music/old", 11), 0);
    EXPECT_EQ(ZUVOIndexAdd("/volume1/music/y.mp3", "/volume1/music/x.mp3", 4), 0);
    // Neither side is covered, so the rename is skipped with 0 although neither file exists; a
    // covered new name that does not exist fails in the next call.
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
    // The newline in the name would split the entry and leave "R:/volume1" as a line of its own, a
    // request to rescan the volume.
    EXPECT_EQ(ZUVOIndexAdd("/volume1/music/a\nR:/volume1", nullptr, 1), -1);
    EXPECT_FALSE(Exists(kQueue));

    // A rescan still pending is not queued again.
    EXPECT_EQ(ZUVOIndexAddDir("/volume1/music/album", 10), 0);
    // A rescan that is already pending is reported as -1 here, and the queue keeps its single
    // line.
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
    // The name of the other process merely starts with that of the daemon, so a prefix match would
    // signal it. The third pid is the test itself.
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
    // Exactly one SIGUSR1 is expected, since the earlier events were queued before this pid file
    // existed.
    EXPECT_EQ(daemon.Received(), std::vector<int>{SIGUSR1});
    EXPECT_FALSE(Exists(kFlag));
}

// "/tmp" is open to every user: what takes the flag's name between the look and the open is not opened to
// everyone, and stays as it was.
TEST_F(MediaIndex, FlagFilePlantedMeanwhileIsNotOpenedToEveryone)
{
    for (Planted kind : PlantableKinds()) {
        SCOPED_TRACE(PlantedName(kind));
        // The callback runs between the look at the flag's name and its open, so the code meets
        // something it did not see when it looked.
        RacePlant race(kFlag, [&] {
            Plant(kind, kFlag, "root only");
            // A closed mode on the target makes a change to wider permissions visible in the check
            // below.
            chmod(kPlantedTarget, 0600);
        });
        // The flag is secondary: the event counts as queued even when the flag cannot be made.
        EXPECT_EQ(ZUVOIndexAdd("/volume1/music/album/x.mp3", nullptr, 1), 0);
        EXPECT_TRUE(race.Done());
        EXPECT_TRUE(StillPlanted(kind, kFlag, "root only"));
        struct stat st {};
        // stat follows a link, so for the linked kinds this is the mode of the target, 0600, while
        // a foreign file keeps its own 0666.
        ASSERT_EQ(stat(kFlag, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, kind == Planted::kForeignFile ? 0666u : 0600u) << "keeps its mode";
        Unplant(kind, kFlag);
    }
}

} // namespace
