/*
 * Runs the backup configuration steps of the updater against files laid out under absolute paths
 * such as /etc and /volume1, then reads those files back. Three groups of tests follow the three
 * steps: share lists turned into folder lists, marker files placed below backup destinations, and
 * LUN task types rewritten as words. Each test lays out its input before it calls the step, then
 * compares the return value, the resulting files and often the system log. The two fixtures lay
 * out the share model first, because their steps look up shares and volumes. The last LUN test
 * also shares two globals with a sleep hook, which plays a second process that holds the lock.
 */
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "tests/support/lock_holder.h"
#include "tests/support/migration_steps_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "tests/support/update_fixture.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/backup/backup_steps.h"

using namespace zuvo::test;

namespace {

constexpr char kLocal[] = "/etc/zuvolocalbkp.conf";
constexpr char kNet[] = "/etc/zuvonetbkp.conf";
constexpr char kS3[] = "/etc/zuvonetbkps3.conf";
constexpr char kLun[] = "/usr/zuvo/etc/lunbkp/lunbkptask.conf";

// Uses lstat, so a link reports its own type and not that of its target. A path that cannot be
// examined gives 0, which is different from S_IFREG plus any permission bits, so a missing file
// fails the mode comparisons below.
mode_t ModeOf(const std::string &path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

} // namespace

TEST(BackupSteps, ShareListsBecomeFolderLists)
{
    // The list is split at the comma alone and each name gets a leading slash, with colons between
    // the results: "photo,music" gives "/photo:/music", and "a, b" gives "/a:/ b" because the
    // space after the comma stays part of the name. An empty list stays an empty folder list, and
    // a folder list that already exists wins over the share list beside it.
    WriteFile(kLocal, "[task1]\n\tname=\"daily\"\n\tbkp_shares=\"photo,music\"\n"
                      "[task2]\n\tbkp_shares=\"\"\n"
                      "[task3]\n\tbkp_folders=\"/kept\"\n\tbkp_shares=\"old\"\n"
                      "[task4]\n\tbkp_shares=\"a, b\"\n");
    EXPECT_EQ(UpdateBkpConf(), 0);
    struct Expect {
        const char *section;
        const char *folders;
    } expected[] = {{"task1", "/photo:/music"}, {"task2", ""}, {"task3", "/kept"}, {"task4", "/a:/ b"}};
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.section);
        EXPECT_EQ(SectionValue(kLocal, e.section, "bkp_folders"), e.folders);
        // nullopt means that the key itself is gone; a key left behind with an empty value would
        // fail here.
        EXPECT_EQ(SectionValue(kLocal, e.section, "bkp_shares"), std::nullopt);
    }
    EXPECT_EQ(SectionValue(kLocal, "task1", "name"), "daily");
    // Looks at the raw text because SectionValue does not show whether the tab and the quotes of
    // the line survived.
    EXPECT_NE(ReadFile(kLocal).find("\tbkp_folders=\"/photo:/music\"\n"), std::string::npos);
    // Converted once, the file stays as it is at the next run.
    const std::string once = ReadFile(kLocal);
    EXPECT_EQ(UpdateBkpConf(), 0);
    EXPECT_EQ(ReadFile(kLocal), once);
}

// Each list is converted where it stands, a repeated one too, so that the readers (which take the last) see the
// list they saw before, and the first is not lost; every other line stays as it was: comments, quoting, lines
// without '=' and the order of the keys.
TEST(BackupSteps, EveryShareListIsConvertedInPlace)
{
    // Section u already has a folder list, so both of its share lists disappear instead of being
    // converted. The text ends without a newline on purpose: the rewritten file has to end the
    // same way.
    WriteFile(kLocal, "# local backups\n"
                      "[t]\n\tbkp_shares=\"photo,music\"\n\t# the user's note\n\tname = \"a  b\"\n\tbkp_shares=dup\n"
                      "\tno equals here\n"
                      "[u]\n\tbkp_folders=\"/kept\"\n\tbkp_shares=\"old\"\n\tbkp_shares=\"older\"\n\tkeep=1");
    EXPECT_EQ(UpdateBkpConf(), 0);
    EXPECT_EQ(ReadFile(kLocal),
              "# local backups\n"
              "[t]\n\tbkp_folders=\"/photo:/music\"\n\t# the user's note\n\tname = \"a  b\"\n\tbkp_folders=\"/dup\"\n"
              "\tno equals here\n"
              "[u]\n\tbkp_folders=\"/kept\"\n\tkeep=1");
    // Two folder lists now stand in section t, and the reader returns the later one, "/dup", just
    // as it would have returned the later share list before.
    EXPECT_EQ(SectionValue(kLocal, "t", "bkp_folders"), "/dup");
}

// A section that cannot be converted stops the file there and the step at that file.
TEST(BackupSteps, SectionWithoutAListStopsTheFileAndTheStep)
{
    // The two ways a section can fail: it has neither a share list nor a folder list, or its list
    // is too long. The long one holds two names of 2100 characters and a comma, 4201 characters
    // before any slash is added.
    struct Case {
        const char *name;
        std::string second;
    } cases[] = {
        {"neither key", "[broken]\n\tname=\"x\"\n"},
        {"list too long", "[broken]\n\tbkp_shares=\"" + std::string(2100, 'a') + "," + std::string(2100, 'b') + "\"\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(kLocal, "[one]\n\tbkp_shares=\"photo\"\n");
        // The broken section stands between two good ones, which shows how far the conversion of
        // this file gets: "first" is converted, "last" is not reached.
        WriteFile(kNet, "[first]\n\tbkp_shares=\"music\"\n" + c.second + "[last]\n\tbkp_shares=\"video\"\n");
        WriteFile(kS3, "[s3]\n\tbkp_shares=\"docs\"\n");
        ClearSyslog();
        EXPECT_EQ(UpdateBkpConf(), -1);
        // What was done before the failure is kept, not rolled back. The local file is complete,
        // the net file is converted up to the broken section, and the S3 file, whose turn comes
        // after the net file, still has its share list.
        EXPECT_EQ(SectionValue(kLocal, "one", "bkp_folders"), "/photo");
        EXPECT_EQ(SectionValue(kNet, "first", "bkp_folders"), "/music");
        EXPECT_EQ(SectionValue(kNet, "last", "bkp_shares"), "video");
        EXPECT_EQ(SectionValue(kS3, "s3", "bkp_shares"), "docs");
        EXPECT_TRUE(Logged("Fail to convert bkp_share to bkp_folder in /etc/zuvonetbkp.conf"));
        EXPECT_TRUE(Logged("Failed to UpdateNetBkpConf"));
    }
}

TEST(BackupSteps, MissingConfigurationsAreNothingToConvert)
{
    // Only the last of the three files exists, so a step that gave up at the first missing one
    // would leave this list unconverted.
    WriteFile(kS3, "[s3]\n\tbkp_shares=\"docs\"\n");
    EXPECT_EQ(UpdateBkpConf(), 0);
    EXPECT_EQ(SectionValue(kS3, "s3", "bkp_folders"), "/docs");
}

// The markers belong in the copy of a folder, not in the folder itself. The source
// /volume1/music/2012 has its copy at /volume2/photo/NAS1/music/2012: the volume is dropped, and
// the share name and the rest follow the destination's name.
class ArchiveMarkers : public testing::Test {
protected:
    void SetUp() override
    {
        LayOutShareModel();
        // Destination NAS1 in the share photo (/volume2/photo) keeps copies of folders of music on volume 1.
        MakeDirs("/volume2/photo/NAS1/music/2012");
        MakeDirs("/volume2/photo/NAS1/music/2013");
    }
};

TEST_F(ArchiveMarkers, EveryArchivedFolderBelowAShareGetsAMarker)
{
    // Good and bad entries are mixed: a whole share, a folder without a copy at the destination,
    // and a null path. The folder 2013 comes last, so its marker shows that the entries before it
    // did not end the work on this destination.
    WriteBackupDestination(
        "/volume2/photo", "NAS1",
        {"/volume1/music/2012", "/volume1/music", "/volume1/music/gone", nullptr, "/volume1/music/2013"});
    // A folder without "zuvobkpinfo.db" is no destination.
    WriteBackupDestination("/volume2/photo", "other", {"/volume1/music/2012"});
    // The folder, its archive database and a matching copy remain, so the missing zuvobkpinfo.db
    // is the one reason left for this folder to get no marker.
    unlink("/volume2/photo/other/zuvobkpinfo.db");
    MakeDirs("/volume2/photo/other/music/2012");
    EXPECT_EQ(UpdateFolderBkpMetadata(), 0);
    // The full 0777 is expected, so the result must not depend on the umask of the process, which
    // would normally clear some of these bits.
    EXPECT_EQ(ModeOf("/volume2/photo/NAS1/music/2012/.MetaUpdate"), S_IFREG | 0777);
    EXPECT_EQ(ModeOf("/volume2/photo/NAS1/music/2013/.MetaUpdate"), S_IFREG | 0777);
    EXPECT_FALSE(Exists("/volume2/photo/NAS1/music/.MetaUpdate")) << "a whole share gets none";
    EXPECT_FALSE(Exists("/volume2/photo/other/music/2012/.MetaUpdate"));
    EXPECT_TRUE(Logged("Fail to invoke ZUVLCFileTouch() (/volume2/photo/NAS1/music/gone/.MetaUpdate) (2)(No such "
                       "file or directory)"));
    EXPECT_TRUE(Logged("Invalid parameter"));
    EXPECT_TRUE(Logged("Fail to mark folder base backup"));
}

TEST_F(ArchiveMarkers, MarkerOfAnotherVolumeAndAnExistingMarker)
{
    EXPECT_EQ(TouchFolderMetaUpdate("/volume2/photo", "NAS1", "/volume1/music/2012"), 0);
    // An existing marker counts as success: its content is not truncated, but its mode is raised
    // from 0600 to 0777.
    WriteFile("/volume2/photo/NAS1/music/2012/.MetaUpdate", "kept", 0600);
    EXPECT_EQ(TouchFolderMetaUpdate("/volume2/photo", "NAS1", "/volume1/music/2012"), 0);
    EXPECT_EQ(ReadFile("/volume2/photo/NAS1/music/2012/.MetaUpdate"), "kept");
    EXPECT_EQ(ModeOf("/volume2/photo/NAS1/music/2012/.MetaUpdate"), S_IFREG | 0777);
    // No share lies at /home/music, so no share name can be derived and there is no place to put
    // the marker.
    EXPECT_EQ(TouchFolderMetaUpdate("/volume2/photo", "NAS1", "/home/music/2012"), -1);
    EXPECT_TRUE(Logged("Fail to invoke ZUVOShareNamePathGet()"));
}

// The archive database and the destination's folders are the share users' to write: nothing they plant
// makes root create, open up or chmod a file outside the destination's own copies.
TEST_F(ArchiveMarkers, PlantedLinksAndParentStepsReachNothingOutside)
{
    WriteFile("/etc/victim", "secret", 0600);
    // This link has an existing target, whose mode would change if the marker were opened or
    // chmodded through it. The next link points to a file that does not exist, which an open with
    // O_CREAT would create; /etc/cron.d is made so that such a create could succeed.
    symlink("/etc/victim", "/volume2/photo/NAS1/music/2012/.MetaUpdate");
    symlink("/etc/cron.d/planted", "/volume2/photo/NAS1/music/2013/.MetaUpdate");
    MakeDirs("/etc/cron.d");
    MakeDirs("/etc/x");
    // Here the folder is the link, not the marker: following it would put a marker directly into
    // /etc.
    symlink("/etc", "/volume2/photo/NAS1/music/etc");
    MakeDirs("/volume2/photo/NAS1/music/sub/deeper");
    WriteFile("/volume2/photo/held", "another user's", 0600);
    // A hard link cannot be told from a regular file by its type. It shares the inode with "held",
    // so a chmod of the marker would open up the other user's file as well.
    ASSERT_EQ(link("/volume2/photo/held", "/volume2/photo/NAS1/music/sub/deeper/.MetaUpdate"), 0);
    symlink("/etc", "/volume2/photo/LINKED");
    WriteFile("/etc/zuvobkpinfo.db", "");
    // The fifth path climbs out of the destination: /volume2/photo/NAS1/music is four levels deep,
    // so four parent steps lead to the root and then to /etc/x, which exists. The last path names
    // the folder 2012 through a "." step.
    WriteBackupDestination("/volume2/photo", "NAS1",
                           {"/volume1/music/2012", "/volume1/music/2013", "/volume1/music/etc",
                            "/volume1/music/sub/deeper", "/volume1/music/../../../../etc/x", "/volume1/music/./2012"});
    EXPECT_EQ(UpdateFolderBkpMetadata(), 0);
    EXPECT_EQ(ModeOf("/etc/victim"), S_IFREG | 0600);
    EXPECT_FALSE(Exists("/etc/cron.d/planted"));
    EXPECT_FALSE(Exists("/etc/.MetaUpdate"));
    EXPECT_FALSE(Exists("/etc/x/.MetaUpdate"));
    EXPECT_EQ(ModeOf("/volume2/photo/held"), S_IFREG | 0600);
    // The planted link is neither replaced nor removed, and no temporary file is left beside it.
    EXPECT_EQ(ListDir("/volume2/photo/NAS1/music/2012"), std::vector<std::string>{".MetaUpdate"});
    EXPECT_TRUE(S_ISLNK(ModeOf("/volume2/photo/NAS1/music/2012/.MetaUpdate")));
}

TEST_F(ArchiveMarkers, UnreadableArchiveIsLoggedAndTheWalkGoesOn)
{
    MakeDirs("/volume2/photo/BAD/@app");
    WriteFile("/volume2/photo/BAD/zuvobkpinfo.db", "");
    // The destination looks valid from outside, with its zuvobkpinfo.db in place, so the failure
    // comes only when the archive database is queried.
    WriteFile("/volume2/photo/BAD/@app/_Zuvo_NetShareArchive.db", "this is no database at all, just text...");
    // The second destination lies in another share on another volume. Its marker, together with
    // the return value 0, shows that one bad archive does not fail the step.
    WriteBackupDestination("/volume1/music", "NAS2", {"/volume2/photo/NAS1"});
    MakeDirs("/volume1/music/NAS2/photo/NAS1");
    EXPECT_EQ(UpdateFolderBkpMetadata(), 0);
    EXPECT_TRUE(Logged("Fail to query archive database"));
    EXPECT_TRUE(Logged("Fail to check folder base backup"));
    EXPECT_EQ(ModeOf("/volume1/music/NAS2/photo/NAS1/.MetaUpdate"), S_IFREG | 0777);
}

// A plain TEST without the fixture, so no share model is laid out. Failing to list the shares
// fails the whole step, unlike an error in a single destination or folder.
TEST(BackupSteps, FolderMetadataFailsWhenTheSharesCannotBeListed)
{
    EXPECT_EQ(UpdateFolderBkpMetadata(), -1);
    EXPECT_TRUE(Logged("Fail to enum share folder"));
    EXPECT_TRUE(Logged("Fail to update folder base metadata"));
}

class LunTasks : public testing::Test {
protected:
    void SetUp() override { LayOutShareModel(); }
};

TEST_F(LunTasks, DestTypeBecomesAWordByTheShareVolume)
{
    // A type of 1 becomes "network" without regard to the path. For a 0 the text before the first
    // slash is taken as the share: "photo/a/b" gives photo, which lies on an internal volume,
    // while usbshare1-1 does not. An unknown share counts as external, and so does "/music/lun",
    // where the text before the slash is empty. A path without a slash keeps its 0, and "10" stays
    // as it is, so the value is compared whole and not by its first character.
    struct Case {
        const char *section;
        const char *destType;
        const char *fullPath;
        const char *expected;
    } cases[] = {
        {"net", "1", "music/lun", "network"},
        {"internal", "0", "music/lun", "internal"},
        {"second volume", "0", "photo/a/b", "internal"},
        {"usb", "0", "usbshare1-1/lun", "external"},
        {"esata", "0", "satashare/lun", "external"},
        {"gone", "0", "gone/lun", "external"},
        {"leading slash", "0", "/music/lun", "external"},
        {"no slash", "0", "music", "0"},
        {"longer", "10", "music/lun", "10"},
        {"converted", "network", "music/lun", "network"},
    };
    std::string conf;
    for (const Case &c : cases) {
        conf += std::string("[") + c.section + "]\n\tdest_type=" + c.destType + "\n\tfull_path=" + c.fullPath + "\n";
    }
    // A section without a type must not be given one, even though its path alone would be enough
    // to choose a word.
    conf += "[no type]\n\tfull_path=music/lun\n";
    WriteFile(kLun, conf, 0640);
    EXPECT_EQ(UpdateLunBkpTaskConf(), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section);
        EXPECT_EQ(SectionValue(kLun, c.section, "dest_type"), c.expected);
        EXPECT_EQ(SectionValue(kLun, c.section, "full_path"), c.fullPath);
    }
    EXPECT_EQ(SectionValue(kLun, "no type", "dest_type"), std::nullopt);
    // Sections that cannot be converted are logged and left alone; the step still returns 0 and
    // converts the others.
    EXPECT_TRUE(Logged("unable to get share name"));
    EXPECT_TRUE(Logged("illegal value for dest_type"));
    for (const std::string &name : ListDir("/tmp")) {
        EXPECT_EQ(name.find("lunbkptask"), std::string::npos) << name;
    }
}

// A rerun finds every section converted: nothing is written and nothing is logged as an error.
TEST_F(LunTasks, ARerunFindsNothingToDo)
{
    WriteFile(kLun, "[a]\n\tdest_type=1\n\tfull_path=music/lun\n[b]\n\tdest_type=0\n\tfull_path=usbshare1-1/lun\n"
                    "[c]\n\tdest_type=0\n\tfull_path=photo/a\n");
    ASSERT_EQ(UpdateLunBkpTaskConf(), 0);
    const std::string once = ReadFile(kLun);
    // Makes sure that the first run did convert something, since otherwise the comparison of the
    // two runs would prove nothing.
    EXPECT_NE(once.find("external"), std::string::npos);
    ClearSyslog();
    EXPECT_EQ(UpdateLunBkpTaskConf(), 0);
    EXPECT_EQ(ReadFile(kLun), once);
    EXPECT_EQ(SyslogTexts(), std::vector<std::string>{});
}

TEST_F(LunTasks, FileWithoutTasksFailsAndStaysAsItWas)
{
    // A missing file means that there is nothing to convert and counts as success, whereas a file
    // that exists but has no section is an error.
    EXPECT_EQ(UpdateLunBkpTaskConf(), 0) << "no file";
    WriteFile(kLun, "# no task yet\n");
    EXPECT_EQ(UpdateLunBkpTaskConf(), -1);
    EXPECT_EQ(ReadFile(kLun), "# no task yet\n");
    EXPECT_TRUE(SyslogContains("failed to enum LUN backup task"));
}

namespace {

// The sleep hook gets no data of the test, so the running test passes its lock holder and the text
// to write through these globals. A null pointer means that no writer is waiting to finish.
std::optional<zuvo::test::LockHolder> *gWriter = nullptr;
std::string gWritersTask;

// The first wait for the task file's lock: the writer that holds it writes its task and lets go.
void WriterFinishes(unsigned long long)
{
    // The text is written before the lock is released; in the other order the step could read the
    // file without the new task. Once the holder is reset, later waits do nothing here.
    if (gWriter != nullptr && gWriter->has_value()) {
        WriteFile(kLun, gWritersTask);
        gWriter->reset();
    }
}

} // namespace

// The file is changed where it is, under the task file's lock, and never through a copy: nothing planted in
// "/tmp" is written through, no tool takes part, and a writer that holds the lock finishes before the step
// reads the file.
TEST_F(LunTasks, ChangesTheFileInPlaceUnderItsLock)
{
    const std::string conf = "[t]\n\tdest_type=1\n\tfull_path=music/lun\n";
    WriteFile(kLun, conf);
    WriteFile("/etc/victim", "root's", 0600);
    symlink("/etc/victim", "/tmp/lunbkptask.conf");
    // If the step called this cp, it would leave five bytes of the source in the target and report
    // failure, so a change made by way of a copy would damage the file.
    InstallScriptTool("/bin/cp", "head -c 5 \"$1\" > \"$2\"; exit 1");
    InstallScriptTool("/bin/mv", "exit 1");
    EXPECT_EQ(UpdateLunBkpTaskConf(), 0);
    EXPECT_EQ(SectionValue(kLun, "t", "dest_type"), "network");
    EXPECT_EQ(ReadFile("/etc/victim"), "root's");
    EXPECT_TRUE(ToolCalls("/bin/cp").empty());
    EXPECT_TRUE(ToolCalls("/bin/mv").empty());

    // The backup application adds a task while it holds the lock; it finishes once the step waits for it.
    WriteFile(kLun, conf);
    // Held in an optional so that the hook can release the lock early by resetting it, while the
    // test can still ask afterwards whether that happened.
    std::optional<zuvo::test::LockHolder> writer;
    writer.emplace("lock_lunbkptask", LOCK_EX);
    gWriter = &writer;
    // Section u exists only in the text written at the first wait. A step that read the file
    // before it had the lock would miss the section or overwrite it.
    gWritersTask = conf + "[u]\n\tdest_type=1\n\tfull_path=music/lun\n";
    zuvo::platform::SleepHookSet(WriterFinishes);
    EXPECT_EQ(UpdateLunBkpTaskConf(), 0);
    // The hook and the pointer are cleared before the local writer goes out of scope, so no later
    // sleep can reach a destroyed object.
    zuvo::platform::SleepHookSet(nullptr);
    gWriter = nullptr;
    EXPECT_FALSE(writer.has_value()) << "the step never waited for the writer's lock";
    EXPECT_EQ(SectionValue(kLun, "u", "dest_type"), "network");
}
