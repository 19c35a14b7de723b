#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"
#include "tests/support/foreign_file.h"
#include "tests/support/sandbox.h"
#include "tests/support/write_faults.h"
#include "updater/updater_lib/report/report.h"

using namespace zuvo::test;

namespace {

// What a reader of the interface takes from the progress file: the letter and the value up to the second
// ':', and nothing but blanks behind it.
bool IsWholeProgressLine(const std::string &text)
{
    static const std::regex line("[APCR]:-?[0-9]+: {6,}");
    return std::regex_match(text, line);
}

// Holds the lock of a status file the way another process does (a separate open file description).
class LockHolder {
public:
    explicit LockHolder(const char *path) : fd_(open(path, O_RDWR | O_CREAT, 0644))
    {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(flock(fd_, LOCK_EX), 0);
    }
    ~LockHolder() { close(fd_); }

private:
    int fd_;
};

}  // namespace

TEST(ProgressFile, ShorterLineLeavesOnlyBlanksOfTheOlderOne)
{
    ASSERT_FALSE(Exists(UPDT_PROGRESS_FILE));
    EXPECT_EQ(UPDTSetProgress('A', 100), 0);
    EXPECT_EQ(ReadFile(UPDT_PROGRESS_FILE), "A:100:      ");
    EXPECT_EQ(UPDTSetProgress('P', 0), 0);
    EXPECT_EQ(ReadFile(UPDT_PROGRESS_FILE), "P:0:        ");
    EXPECT_EQ(UPDTSetProgress('C', -26), 0);
    EXPECT_EQ(ReadFile(UPDT_PROGRESS_FILE), "C:-26:      ");
}

TEST(ProgressFile, WriteWhileAnotherProcessHoldsTheLockIsDroppedAfterBoundedRetry)
{
    ASSERT_EQ(UPDTSetProgress('A', 10), 0);
    {
        LockHolder holder(UPDT_PROGRESS_FILE);
        EXPECT_EQ(UPDTSetProgress('A', 100), -2);
        EXPECT_EQ(UPDTWriteStatusFile(UPDT_PROGRESS_FILE, "P:0:      ", 0), -2);
    }
    EXPECT_EQ(ReadFile(UPDT_PROGRESS_FILE), "A:10:      ");
    EXPECT_EQ(UPDTSetProgress('P', 0), 0);
    EXPECT_EQ(ReadFile(UPDT_PROGRESS_FILE), "P:0:       ");
}

// The interface polls the file under a shared lock while the updater writes it: every read must find one
// whole line, never an empty file or a mix of two lines.
TEST(ProgressFile, ReaderInAnotherProcessNeverSeesATornOrEmptyLine)
{
    ASSERT_EQ(UPDTSetProgress('A', 0), 0);
    int done[2];
    int report[2];
    ASSERT_EQ(pipe(done), 0);
    ASSERT_EQ(pipe(report), 0);
    pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        close(done[1]);
        close(report[0]);
        fcntl(done[0], F_SETFL, O_NONBLOCK);
        int reads = 0, bad = 0;
        char c;
        while (read(done[0], &c, 1) < 0 && errno == EAGAIN) {
            int fd = open(UPDT_PROGRESS_FILE, O_RDONLY);
            if (fd < 0 || flock(fd, LOCK_SH) != 0) {
                _exit(2);
            }
            char buf[64];
            ssize_t n = pread(fd, buf, sizeof buf, 0);
            close(fd);
            ++reads;
            if (n <= 0 || !IsWholeProgressLine(std::string(buf, n))) {
                ++bad;
            }
        }
        std::string summary = std::to_string(reads) + " " + std::to_string(bad);
        (void)!write(report[1], summary.data(), summary.size());
        _exit(0);
    }
    close(done[0]);
    close(report[1]);
    const char stages[] = {'A', 'P', 'C', 'R'};
    int written = 0;
    for (int round = 0; round < 40; ++round) {
        for (char stage : stages) {
            for (int value = -26; value <= 100; value += 7) {
                written += UPDTSetProgress(stage, value) == 0;
            }
        }
    }
    close(done[1]);
    char buf[64] = {};
    ASSERT_GT(read(report[0], buf, sizeof buf - 1), 0);
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    int reads = 0, bad = 0;
    ASSERT_EQ(std::sscanf(buf, "%d %d", &reads, &bad), 2);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
    EXPECT_GT(written, 0);
    EXPECT_TRUE(IsWholeProgressLine(ReadFile(UPDT_PROGRESS_FILE)));
}

// A line that never reached the file must not be reported as written: on a full volume the buffered text
// fails when it is flushed, which has to happen while the lock is held.
TEST(StatusFile, WriteThatCannotReachTheDiskFailsWithMinusThree)
{
    MountTmpfs("/volume1", 64 * 1024);
    WriteFile("/volume1/status", "");
    int fd = open("/volume1/fill", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
    EXPECT_EQ(UPDTWriteStatusFile("/volume1/status", "A:0:      ", 1), -3);
}

TEST(StatusFile, UnopenablePathGivesMinusOne)
{
    EXPECT_EQ(UPDTWriteStatusFile("/tmp/no-such-dir/update.progress", "A:0:      ", 1), -1);
    MakeDirs("/tmp/status-dir");
    EXPECT_EQ(UPDTWriteStatusFile("/tmp/status-dir", "A:0:      ", 1), -1);
}

// The updater runs as root and the file lives in /tmp: a planted link must not redirect the write.
TEST(StatusFile, DoesNotWriteThroughALink)
{
    WriteFile("/etc/shadow-like", "secret");
    ASSERT_EQ(symlink("/etc/shadow-like", UPDT_PROGRESS_FILE), 0);
    EXPECT_EQ(UPDTSetProgress('A', 0), -1);
    EXPECT_EQ(ReadFile("/etc/shadow-like"), "secret");
}

TEST(MessageFile, StatusWriterPutsTheQuotedTextAtTheStart)
{
    const std::string older = "extramsg=\"Please upgrade to KXO 4.0 first.\"\n";
    WriteFile(UPDT_MESSAGE_FILE, older);
    EXPECT_EQ(UPDTWriteMessage("extramsg", "100% done"), 0);
    const std::string line = "extramsg=\"100% done\"";
    EXPECT_EQ(ReadFile(UPDT_MESSAGE_FILE), line + older.substr(line.size()));
    EXPECT_EQ(UPDTWriteMessage(nullptr, "x"), -1);
}

TEST(UpdateLog, LinesCarryLocalTimeATabAndTheTextUnchanged)
{
    ASSERT_FALSE(Exists(UPDT_UPDATE_LOG));
    UPDTWriteUpdateLog("Start of the update...");
    UPDTWriteUpdateLog("50% of %s done");
    UPDTWriteUpdateLog(nullptr);
    std::string log = ReadFile(UPDT_UPDATE_LOG);
    std::regex lines("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\tStart of the update\\.\\.\\.\n"
                     "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\t50% of %s done\n");
    EXPECT_TRUE(std::regex_match(log, lines)) << log;
}

struct TruncateCase {
    const char *name;
    size_t size;
    bool emptied;
    friend void PrintTo(const TruncateCase &c, std::ostream *os) { *os << c.name; }
};

class UpdateLogTruncate : public testing::TestWithParam<TruncateCase> {};

TEST_P(UpdateLogTruncate, EmptiesOnlyALogAboveTenThousandBytes)
{
    const TruncateCase &c = GetParam();
    WriteFile(UPDT_UPDATE_LOG, std::string(c.size, 'o'));
    EXPECT_EQ(UPDTTruncateUpdateLog(), 0);
    EXPECT_EQ(ReadFile(UPDT_UPDATE_LOG).size(), c.emptied ? 0 : c.size);
}

INSTANTIATE_TEST_SUITE_P(Sizes, UpdateLogTruncate,
                         testing::Values(TruncateCase{"Exactly10000", 10000, false},
                                         TruncateCase{"Of10001", 10001, true}, TruncateCase{"Small", 12, false}),
                         [](const testing::TestParamInfo<TruncateCase> &info) { return info.param.name; });

TEST(UpdateLog, MissingLogIsLeftAloneByTruncateAndCreatedByTheFirstLine)
{
    EXPECT_EQ(UPDTTruncateUpdateLog(), -1);
    EXPECT_FALSE(Exists(UPDT_UPDATE_LOG));
    UPDTWriteUpdateLog("Start of the update...");
    EXPECT_TRUE(Exists(UPDT_UPDATE_LOG));
}

std::optional<LockHolder> gReader;
int gFinalWaits = 0;

// The reader lets go only once the writer has waited one round more than the short retry's twenty.
void ReaderLetsGoAfterTwentyOneWaits(unsigned long long)
{
    if (++gFinalWaits == 21) {
        gReader.reset();
    }
}

// The run's last line waits for a reader that holds the lock longer than the short retry allows.
TEST(ProgressFile, FinalLineOutlastsALockHeldLongerThanTheShortRetry)
{
    ASSERT_EQ(UPDTSetProgress('C', 100), 0);
    gReader.emplace(UPDT_PROGRESS_FILE);
    EXPECT_EQ(UPDTSetProgress('C', 100), -2) << "the reader holds the lock";
    gFinalWaits = 0;
    zuvo::platform::SleepHookSet(ReaderLetsGoAfterTwentyOneWaits);
    EXPECT_EQ(UPDTSetFinalProgress('R', -21), 0);
    zuvo::platform::SleepHookSet(nullptr);
    EXPECT_FALSE(gReader.has_value()) << "the last line never waited for the reader";
    gReader.reset();
    EXPECT_EQ(gFinalWaits, 21);
    EXPECT_EQ(ReadFile(UPDT_PROGRESS_FILE), "R:-21:      ");
}

namespace {

// What a planted name under a report file must not get: its target's content or its own writes.
struct PlantCase {
    const char *name;
    void (*plant)(const char *path);
    friend void PrintTo(const PlantCase &c, std::ostream *os) { *os << c.name; }
};

const char kVictim[] = "/tmp/victim";

void PlantLink(const char *path)
{
    WriteFile(kVictim, "secret=\"victim\"\n");
    ASSERT_EQ(symlink(kVictim, path), 0);
}
void PlantHardLink(const char *path)
{
    WriteFile(kVictim, "secret=\"victim\"\n");
    ASSERT_EQ(link(kVictim, path), 0);
}
void PlantFifo(const char *path)
{
    ASSERT_EQ(mkfifo(path, 0666), 0);
}

class ReportFilePlant : public testing::TestWithParam<PlantCase> {};

// Each writer runs in a child with an alarm: a writer that blocks on a FIFO shows as a killed child.
TEST_P(ReportFilePlant, MessageIsSetWithoutTakingOrWritingThePlantedFile)
{
    MakeDirs("/tmp");
    GetParam().plant(UPDT_MESSAGE_FILE);
    int rc = RunInChild([] {
        alarm(5);
        return UPDTSetMessage("Please reboot the system and upgrade immediately.") == 0 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ReadFile(UPDT_MESSAGE_FILE), "extramsg=\"Please reboot the system and upgrade immediately.\"\n");
    if (Exists(kVictim)) {
        EXPECT_EQ(ReadFile(kVictim), "secret=\"victim\"\n");
    }
}

TEST_P(ReportFilePlant, UpdateLogWritesNothingThroughThePlantedFile)
{
    MakeDirs("/var/log");
    GetParam().plant(UPDT_UPDATE_LOG);
    int rc = RunInChild([] {
        alarm(5);
        UPDTTruncateUpdateLog();
        UPDTWriteUpdateLog("Start of the update...");
        return 0;
    });
    EXPECT_EQ(rc, 0);
    if (Exists(kVictim)) {
        EXPECT_EQ(ReadFile(kVictim), "secret=\"victim\"\n");
    }
    EXPECT_TRUE(SyslogContains("fail to open /var/log/zuvoupdate.log"));
}

// The interface's status files are written in place, never replaced: what is planted at their names must
// not have the start of another file overwritten, nor hang the update. A FIFO is no status file, root's own
// neither: a reader that stops reading would block the update once the pipe is full.
TEST_P(ReportFilePlant, StatusFilesAreNotWrittenThroughThePlantedFile)
{
    MakeDirs("/tmp");
    const bool fifo = GetParam().plant == PlantFifo;
    for (const char *path : {UPDT_PROGRESS_FILE, UPDT_MESSAGE_FILE}) {
        SCOPED_TRACE(path);
        GetParam().plant(path);
        // A reader that never reads.
        const int reader = fifo ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        int rc = RunInChild([path] {
            alarm(5);
            return UPDTWriteStatusFile(path, "P:0:      ", 1) == -1 ? 0 : 1;
        });
        EXPECT_EQ(rc, 0) << "1: written; -1: the write hung";
        if (reader >= 0) {
            char buf[32] = {};
            EXPECT_LE(read(reader, buf, sizeof buf - 1), 0) << "the FIFO got " << buf;
            close(reader);
        }
        if (Exists(kVictim)) {
            EXPECT_EQ(ReadFile(kVictim), "secret=\"victim\"\n");
        }
        unlink(path);
        unlink(kVictim);
    }
}

INSTANTIATE_TEST_SUITE_P(Plants, ReportFilePlant,
                         testing::Values(PlantCase{"SymbolicLink", PlantLink}, PlantCase{"HardLink", PlantHardLink},
                                         PlantCase{"Fifo", PlantFifo}),
                         [](const testing::TestParamInfo<PlantCase> &info) { return std::string(info.param.name); });

} // namespace

TEST(MessageFile, SettingTheKeyKeepsOtherLinesAndReplacesEveryOldValue)
{
    WriteFile(UPDT_MESSAGE_FILE, "extramsg=\"old\"\nother=\"1\"\n extramsg = \"older\"\nlast=\"2\"");
    ASSERT_EQ(UPDTSetMessage("Please upgrade to KXO 4.0 first."), 0);
    EXPECT_EQ(ReadFile(UPDT_MESSAGE_FILE),
              "extramsg=\"Please upgrade to KXO 4.0 first.\"\nother=\"1\"\nlast=\"2\"");
    RemoveTree(UPDT_MESSAGE_FILE);
    ASSERT_EQ(UPDTSetMessage("a"), 0);
    EXPECT_EQ(ReadFile(UPDT_MESSAGE_FILE), "extramsg=\"a\"\n");
    EXPECT_TRUE(TemporaryFilesIn("/tmp").empty());
}

// Nor is another user's file or FIFO at a status file's name.
TEST(StatusFile, AFileOrFifoOfAnotherUserIsNotWritten)
{
    if (!HaveForeignFile() || !HaveForeignFifo()) {
        GTEST_SKIP() << "needs the launcher to run as the real root";
    }
    PlantForeignFile(UPDT_PROGRESS_FILE);
    EXPECT_EQ(UPDTSetProgress('A', 0), -1);
    EXPECT_EQ(ReadFile(kForeignFile), "foreign\n");
    ASSERT_EQ(umount(UPDT_PROGRESS_FILE), 0);

    PlantForeignFifo(UPDT_MESSAGE_FILE);
    const int reader = open(UPDT_MESSAGE_FILE, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    int rc = RunInChild([] {
        alarm(5);
        return UPDTWriteMessage("extramsg", "done") == -1 && UPDTSetProgress('A', 0) == 0 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0) << "1: the FIFO was written; -1: the write hung";
    char buf[32] = {};
    EXPECT_LE(read(reader, buf, sizeof buf - 1), 0) << "the FIFO got " << buf;
    close(reader);
}

// A log file of another user planted at the log's name is not the updater's: nothing is appended to it.
TEST(UpdateLog, AFileOfAnotherUserGetsNoLines)
{
    if (!HaveForeignFile()) {
        GTEST_SKIP() << "needs the launcher to run as the real root";
    }
    MakeDirs("/var/log");
    PlantForeignFile(UPDT_UPDATE_LOG);
    UPDTWriteUpdateLog("Start of the update...");
    EXPECT_EQ(ReadFile(kForeignFile), "foreign\n");
    EXPECT_TRUE(SyslogContains("fail to open /var/log/zuvoupdate.log"));
}
