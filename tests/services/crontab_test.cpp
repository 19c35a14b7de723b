#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/race_point.h"
#include "services/crontab/crontab_internal.h"
#include "tests/support/sandbox.h"
#include "tests/support/sched_fixture.h"
#include "tests/support/second_writer.h"
#include "tests/support/signal_recorder.h"
#include "zuvocore/err.h"
#include "zuvoservices/crontab.h"

using namespace zuvo::test;

namespace {

const char kCrontab[] = "/etc/crontab";

// A crontab as the appliance has it: comments, foreign jobs, a comment that names a command of the tests.
const std::string kForeign = "# system crontab\n"
                             "MAILTO=\"\"\n"
                             "#0\t1\t*\t*\t*\troot\t/usr/bin/job\n"
                             "; 5\t5\t*\t*\t*\troot\t/usr/bin/job\n"
                             "10\t2\t*\t*\t*\troot\t/usr/zuvo/bin/other --flag\n";

ZUVOSCHEDULE Schedule(int mask, int first, int step, int last, int minute, const std::string &command)
{
    ZUVOSCHEDULE s;
    std::memset(&s, 0, sizeof s);
    s.weekdayMask = mask;
    s.firstHour = first;
    s.hourStep = step;
    s.lastHour = last;
    s.minute = minute;
    std::strncpy(s.szCommand, command.c_str(), sizeof s.szCommand - 1);
    return s;
}

mode_t ModeOf(const char *path)
{
    struct stat st {};
    EXPECT_EQ(0, stat(path, &st));
    return st.st_mode & 07777;
}

struct LineCase {
    const char *what;
    ZUVOSCHEDULE schedule;
    const char *line;
};

TEST(ScheduleSet, WritesOneLineAfterTheForeignLines)
{
    const LineCase cases[] = {
        {"every day once", Schedule(127, 3, 0, 3, 30, "/usr/bin/job"), "30\t3\t*\t*\t*\troot\t/usr/bin/job"},
        {"weekdays, hour range", Schedule(62, 8, 4, 20, 0, "/usr/bin/job"),
         "0\t8-20/4\t*\t*\t1,2,3,4,5\troot\t/usr/bin/job"},
        {"first equals last with a step", Schedule(127, 5, 2, 5, 1, "/usr/bin/job"),
         "1\t5\t*\t*\t*\troot\t/usr/bin/job"},
        {"two days", Schedule(34, 0, 0, 0, 59, "/usr/bin/job -x 1"), "59\t0\t*\t*\t1,5\troot\t/usr/bin/job -x 1"},
        {"bits above Saturday ignored", Schedule(255, 23, 0, 23, 0, "/usr/bin/job"),
         "0\t23\t*\t*\t0,1,2,3,4,5,6\troot\t/usr/bin/job"},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(kCrontab, kForeign, 0600);
        ASSERT_EQ(0, ZUVOScheduleSet(&c.schedule, 0));
        EXPECT_EQ(kForeign + c.line + "\n", ReadFile(kCrontab));
        EXPECT_EQ(0644, ModeOf(kCrontab));
    }
}

TEST(ScheduleSet, ReplacesTheCommandsLineOrAppendsAnother)
{
    WriteFile(kCrontab, kForeign);
    ZUVOSCHEDULE first = Schedule(127, 3, 0, 3, 30, "/usr/bin/job");
    ZUVOSCHEDULE second = Schedule(1, 4, 0, 4, 15, "/usr/bin/job");
    ASSERT_EQ(0, ZUVOScheduleSetNoHup(&first, 0));
    ASSERT_EQ(0, ZUVOScheduleSetNoHup(&second, 0));
    EXPECT_EQ(kForeign + "15\t4\t*\t*\t0\troot\t/usr/bin/job\n", ReadFile(kCrontab));
    ASSERT_EQ(0, ZUVOScheduleSetNoHup(&first, 1));
    EXPECT_EQ(kForeign + "15\t4\t*\t*\t0\troot\t/usr/bin/job\n30\t3\t*\t*\t*\troot\t/usr/bin/job\n",
              ReadFile(kCrontab));
}

// cron reads an unescaped '%' as a line break: the command would be cut there, the rest fed to it as input.
// The line holds "\%", and every function finds the line again by the command as its caller names it.
TEST(ScheduleSet, PercentSignsReachCronEscaped)
{
    WriteFile(kCrontab, kForeign);
    const std::string command = "/usr/bin/backup --tag=%Y%m%d";
    ZUVOSCHEDULE first = Schedule(127, 3, 0, 3, 30, command);
    ZUVOSCHEDULE second = Schedule(1, 4, 0, 4, 15, command);
    ASSERT_EQ(0, ZUVOScheduleSetNoHup(&first, 0));
    ASSERT_EQ(0, ZUVOScheduleSetNoHup(&second, 0));
    EXPECT_EQ(kForeign + "15\t4\t*\t*\t0\troot\t/usr/bin/backup --tag=\\%Y\\%m\\%d\n", ReadFile(kCrontab))
        << "the second set replaced the first line";
    ZUVOSCHEDULE back{};
    ASSERT_EQ(1, ZUVOScheduleGet("--tag=%Y%m%d", &back));
    EXPECT_EQ(back.minute, 15);
    ASSERT_EQ(1, ZUVOScheduleGet("/usr/bin/backup", &back));
    EXPECT_STREQ(back.szCommand, "/usr/bin/backup");
    WriteFile(kCrontab, "1\t2\t*\t*\t*\troot\t/usr/bin/a\\%b\n");
    ASSERT_EQ(1, ZUVOScheduleGet("/usr/bin/a%b", &back));
    EXPECT_STREQ(back.szCommand, "/usr/bin/a%b");
    ASSERT_EQ(0, ZUVOScheduleRemoveNoHup("/usr/bin/a%b"));
    EXPECT_EQ("", ReadFile(kCrontab));
}

// Runs Debian's cron daemon on the crontab as it stands, its clock starting two seconds before 03:30, until it
// has started the given number of jobs. cron logs each command it starts as it read it from the line; the job
// itself cannot change groups in the sandbox's user namespace, so the log is what shows the command cron would
// run. Returns the commands it logged.
std::vector<std::string> CronStartedCommands(size_t jobs)
{
    constexpr char kCron[] = "/usr/sbin/cron";
    constexpr char kFaketime[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
    EXPECT_TRUE(Exists(kCron) && Exists(kFaketime))
        << "cron and libfaketime (Debian packages cron, libfaketime) must be installed";
    WriteFile("/etc/passwd", "root:x:0:0:root:/root:/bin/sh\n");
    WriteFile("/etc/group", "root:x:0:\n");
    MakeDirs("/var/spool/cron/crontabs", 0730);
    MakeDirs("/etc/cron.d");
    MakeDirs("/run");
    WriteFile("/etc/pam.d/cron", "auth sufficient pam_permit.so\naccount sufficient pam_permit.so\n"
                                 "session sufficient pam_permit.so\n");
    const pid_t cron = fork();
    if (cron == 0) {
        setenv("LD_PRELOAD", kFaketime, 1);
        setenv("FAKETIME", "@2026-01-05 03:29:58", 1);
        execl(kCron, "cron", "-f", "-L", "15", static_cast<char *>(nullptr));
        _exit(127);
    }
    EXPECT_GE(cron, 0);
    auto started = [] {
        std::vector<std::string> commands;
        for (const std::string &line : SyslogTexts()) {
            const size_t at = line.find(" CMD ([");
            const size_t end = at == std::string::npos ? at : line.find("] ", at);
            if (end != std::string::npos && line.ends_with(")")) {
                commands.push_back(line.substr(end + 2, line.size() - end - 3));
            }
        }
        return commands;
    };
    // The bound only keeps a cron that never starts the jobs from hanging the test.
    for (int i = 0; i < 200 && started().size() < jobs; ++i) {
        usleep(100 * 1000);
    }
    if (cron > 0) {
        kill(cron, SIGTERM);
        waitpid(cron, nullptr, 0);
    }
    std::vector<std::string> commands = started();
    std::sort(commands.begin(), commands.end());
    return commands;
}

TEST(ScheduleSet, CronRunsACommandWithPercentSignsWhole)
{
    WriteFile(kCrontab, "SHELL=/bin/sh\nPATH=/usr/bin:/bin\n");
    ZUVOSCHEDULE s = Schedule(127, 3, 0, 3, 30, "echo 50%off > /tmp/cron.out");
    ASSERT_EQ(0, ZUVOScheduleSetNoHup(&s, 0));
    EXPECT_EQ(CronStartedCommands(1), std::vector<std::string>{"echo 50%off > /tmp/cron.out"}) << ReadFile(kCrontab);
}

// A backslash before a '%' would escape the backslash in cron's reading and leave the '%' to cut the command,
// and a run of backslashes anywhere would reach the job halved; a line an older release wrote with a bare '%'
// is read, replaced or removed, not left running cut beside a new one.
TEST(ScheduleSet, CronRunsBackslashedPercentSignsAndOldLinesGo)
{
    WriteFile(kCrontab, "SHELL=/bin/sh\nPATH=/usr/bin:/bin\n"
                        "30\t3\t*\t*\t*\troot\techo old%off\n"
                        "30\t3\t*\t*\t*\troot\techo gone%now\n"
                        "30\t3\t*\t*\t*\troot\techo went%away\n");
    ZUVOSCHEDULE old{};
    ASSERT_EQ(1, ZUVOScheduleGet("echo old%off", &old));
    EXPECT_STREQ(old.szCommand, "echo");
    ZUVOSCHEDULE kept = Schedule(127, 3, 0, 3, 30, "echo old%off");
    ASSERT_EQ(0, ZUVOScheduleSetNoHup(&kept, 0));
    ASSERT_EQ(0, ZUVOScheduleRemoveNoHup("echo gone%now"));
    ASSERT_EQ(0, ZUVOScheduleRemove("echo went%away"));
    for (const char *command : {"echo A\\%", "echo B\\\\%x", "echo C\\d\\", "echo D\\\\e\\\\\\"}) {
        ZUVOSCHEDULE s = Schedule(127, 3, 0, 3, 30, command);
        ASSERT_EQ(0, ZUVOScheduleSetNoHup(&s, 0)) << command;
    }
    EXPECT_EQ(ReadFile(kCrontab), "SHELL=/bin/sh\nPATH=/usr/bin:/bin\n"
                                  "30\t3\t*\t*\t*\troot\techo old\\%off\n"
                                  "30\t3\t*\t*\t*\troot\techo A\\\\\\%\n"
                                  "30\t3\t*\t*\t*\troot\techo B\\\\\\\\\\%x\n"
                                  "30\t3\t*\t*\t*\troot\techo C\\d\\\n"
                                  "30\t3\t*\t*\t*\troot\techo D\\\\\\\\e\\\\\\\\\\\\\n");
    EXPECT_EQ(CronStartedCommands(5), (std::vector<std::string>{"echo A\\%", "echo B\\\\%x", "echo C\\d\\",
                                                                "echo D\\\\e\\\\\\", "echo old%off"}));

    // Each command finds its own line again, and reads back as it was given.
    for (const char *command : {"echo A\\%", "echo B\\\\%x", "echo D\\\\e\\\\\\"}) {
        ZUVOSCHEDULE back{};
        ASSERT_EQ(1, ZUVOScheduleGet(command, &back)) << command;
        ASSERT_EQ(0, ZUVOScheduleRemoveNoHup(command)) << command;
    }
    WriteFile(kCrontab, "1\t2\t*\t*\t*\troot\tB\\\\\\\\\\%x\n2\t2\t*\t*\t*\troot\tA\\\\%y\n"
                        "3\t2\t*\t*\t*\troot\tD\\\\\\\\e\\\\\\\\\\\\\n");
    ZUVOSCHEDULE back{};
    ASSERT_EQ(1, ZUVOScheduleGet("B\\\\%x", &back));
    EXPECT_STREQ(back.szCommand, "B\\\\%x");
    ASSERT_EQ(1, ZUVOScheduleGet("D\\\\e\\\\\\", &back));
    EXPECT_STREQ(back.szCommand, "D\\\\e\\\\\\");
    WriteFile(kCrontab, "2\t2\t*\t*\t*\troot\tA\\\\%y\n");
    ASSERT_EQ(1, ZUVOScheduleGet("A", &back));
    EXPECT_STREQ(back.szCommand, "A\\%y") << "an older release's escaping";
}

// A line as the release before wrote it, which gave each '%' one backslash and kept every other backslash as it
// stood, is found by its command: replaced by the line of today's form, or removed.
TEST(ScheduleSet, AnEarlierEscapedLineIsReplacedOrRemoved)
{
    const char *command = "echo a\\\\b %d";
    const std::string earlier = "0\t1\t*\t*\t*\troot\techo a\\\\b \\%d\n";
    WriteFile(kCrontab, kForeign + earlier);
    ZUVOSCHEDULE s = Schedule(127, 3, 0, 3, 30, command);
    ASSERT_EQ(0, ZUVOScheduleSetNoHup(&s, 0));
    EXPECT_EQ(ReadFile(kCrontab), kForeign + "30\t3\t*\t*\t*\troot\techo a\\\\\\\\b \\%d\n");
    WriteFile(kCrontab, kForeign + earlier);
    ASSERT_EQ(0, ZUVOScheduleRemoveNoHup(command));
    EXPECT_EQ(ReadFile(kCrontab), kForeign);
}

// A second process that writes its schedule while the first one's edit has read the crontab and not yet put
// its rewrite in place: both schedules stand.
TEST(CrontabUpdate, TwoWritersAtOnceKeepBothLines)
{
    WriteFile(kCrontab, kForeign + "0\t1\t*\t*\t*\troot\t/usr/bin/first\n");
    SecondWriterAt(zuvo::platform::kRaceLineEditRead, kCrontab, [] {
        ZUVOSCHEDULE second = Schedule(127, 2, 0, 2, 5, "/usr/bin/second");
        return ZUVOScheduleSetNoHup(&second, 0) == 0 ? 0 : 1;
    });
    ZUVOSCHEDULE first = Schedule(127, 3, 0, 3, 30, "/usr/bin/first");
    EXPECT_EQ(0, ZUVOScheduleSetNoHup(&first, 0));
    EXPECT_EQ(SecondWriterFinish(), 0);
    EXPECT_EQ(ReadFile(kCrontab), kForeign + "30\t3\t*\t*\t*\troot\t/usr/bin/first\n"
                                             "5\t2\t*\t*\t*\troot\t/usr/bin/second\n");
}

// A second writer of the same line that comes while the first one has looked for it and not yet appended it:
// the second waits for the append, finds the line and replaces it, and the line stands once.
TEST(CrontabUpdate, ASecondWriterOfTheSameLineWaitsFromTheLookToTheEdit)
{
    WriteFile(kCrontab, kForeign);
    SecondWriterAt(zuvo::services::crontab::kRaceCrontabLooked, kCrontab, [] {
        return ZUVOCrontabUpdate("/usr/bin/job", "5\t2\t*\t*\t*\troot\t/usr/bin/job", 0) == 0 ? 0 : 1;
    });
    EXPECT_EQ(0, ZUVOCrontabUpdate("/usr/bin/job", "30\t3\t*\t*\t*\troot\t/usr/bin/job", 0));
    EXPECT_EQ(SecondWriterFinish(), 0);
    EXPECT_EQ(ReadFile(kCrontab), kForeign + "5\t2\t*\t*\t*\troot\t/usr/bin/job\n");
}

// The same for a command holding '%', whose line is looked for by its command as it stands while none holds its
// written form: the second writer chooses what it looks for only once the first line is in place, and finds it.
TEST(ScheduleSet, TwoWritersOfACommandWithAPercentLeaveOneLine)
{
    WriteFile(kCrontab, kForeign);
    SecondWriterAt(zuvo::services::crontab::kRaceCrontabLooked, kCrontab, [] {
        ZUVOSCHEDULE second = Schedule(127, 2, 0, 2, 5, "date +%d");
        return ZUVOScheduleSetNoHup(&second, 0) == 0 ? 0 : 1;
    });
    ZUVOSCHEDULE first = Schedule(127, 3, 0, 3, 30, "date +%d");
    EXPECT_EQ(0, ZUVOScheduleSetNoHup(&first, 0));
    EXPECT_EQ(SecondWriterFinish(), 0);
    EXPECT_EQ(ReadFile(kCrontab), kForeign + "5\t2\t*\t*\t*\troot\tdate +\\%d\n");
}

// The crontab's lock file goes with the release of every edit, also of one that fails or finds nothing, so that
// none is left among the files of /etc.
TEST(CrontabUpdate, LeavesNoLockFileBehind)
{
    const std::string lock = std::string(kCrontab) + ".lock";
    WriteFile(kCrontab, kForeign);
    ZUVOSCHEDULE s = Schedule(127, 3, 0, 3, 30, "/usr/bin/job");
    EXPECT_EQ(0, ZUVOScheduleSetNoHup(&s, 0)) << "appended";
    EXPECT_FALSE(Exists(lock));
    EXPECT_EQ(0, ZUVOScheduleSetNoHup(&s, 0)) << "replaced";
    EXPECT_FALSE(Exists(lock));
    EXPECT_EQ(0, ZUVOScheduleRemoveNoHup("/usr/bin/job"));
    EXPECT_EQ(0, ZUVOScheduleRemoveNoHup("/usr/bin/job")) << "none to remove";
    EXPECT_FALSE(Exists(lock));
    ::unlink(kCrontab);
    EXPECT_EQ(-1, ZUVOScheduleSetNoHup(&s, 0)) << "no crontab to look in";
    EXPECT_FALSE(Exists(lock));
}

TEST(ScheduleSet, AppendCreatesAMissingCrontabButReplaceFails)
{
    ZUVOSCHEDULE s = Schedule(127, 3, 0, 3, 30, "/usr/bin/job");
    ASSERT_EQ(-1, ZUVOScheduleSetNoHup(&s, 0));
    EXPECT_FALSE(Exists(kCrontab));
    EXPECT_TRUE(SyslogContains("crontab_update.cpp ("));
    EXPECT_TRUE(SyslogContains(") Failed to get line in crontab (0x900)"));
    EXPECT_TRUE(SyslogContains("ZUVOScheduleSetNoHup("));
    EXPECT_TRUE(SyslogContains("): fail to set the schedule to /etc/crontab"));
    ASSERT_EQ(0, ZUVOScheduleSetNoHup(&s, 1));
    EXPECT_EQ("30\t3\t*\t*\t*\troot\t/usr/bin/job\n", ReadFile(kCrontab));
}

TEST(ScheduleSet, RefusesBadSchedulesAndWritesNothing)
{
    struct Bad {
        const char *what;
        ZUVOSCHEDULE schedule;
        const char *log;
    };
    const Bad cases[] = {
        {"last hour below first", Schedule(127, 9, 1, 8, 0, "/usr/bin/job"),
         "time or command error 9,0,1,8,/usr/bin/job"},
        {"hour 24", Schedule(127, 24, 0, 24, 0, "/usr/bin/job"), "time or command error 24,0,0,24,/usr/bin/job"},
        {"negative hour", Schedule(127, -1, 0, 3, 0, "/usr/bin/job"), "time or command error -1,0,0,3,/usr/bin/job"},
        {"minute 60", Schedule(127, 3, 0, 3, 60, "/usr/bin/job"), "time or command error 3,60,0,3,/usr/bin/job"},
        {"step 24", Schedule(127, 0, 24, 23, 0, "/usr/bin/job"), "time or command error 0,0,24,23,/usr/bin/job"},
        {"no weekday", Schedule(128, 3, 0, 3, 0, "/usr/bin/job"), "time or command error 3,0,0,3,/usr/bin/job"},
    };
    for (const Bad &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(kCrontab, kForeign);
        for (auto set : {ZUVOScheduleSet, ZUVOScheduleSetNoHup}) {
            for (int append : {0, 1}) {
                ClearSyslog();
                ZUVLCErrSet(0);
                EXPECT_EQ(-1, set(&c.schedule, append));
                EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
                EXPECT_TRUE(SyslogContains(std::string("): ") + c.log));
            }
        }
        EXPECT_TRUE(SyslogContains("ZUVOScheduleSetNoHup("));
        EXPECT_EQ(kForeign, ReadFile(kCrontab));
    }
    ClearSyslog();
    EXPECT_EQ(-1, ZUVOScheduleSet(nullptr, 0));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
    EXPECT_TRUE(SyslogContains("ZUVOScheduleSet("));
    EXPECT_TRUE(SyslogContains("): PZUVOSCHEDULE is NULL"));
}

// A line cut to its 1024 bytes would lose the end of its command, so that it is never found again and each later
// write adds one more line; a command with a line break would put a second line of its own into the crontab.
TEST(ScheduleSet, RefusesLinesThatCannotStandAsOneCrontabLine)
{
    WriteFile(kCrontab, kForeign);
    // The fields before the command take 20 bytes here: "0\t3\t*\t*\t*\troot\t".
    std::string fits = "/usr/bin/" + std::string(1023 - 15 - 9, 'a');
    ZUVOSCHEDULE s = Schedule(127, 3, 0, 3, 0, fits);
    ASSERT_EQ(0, ZUVOScheduleSetNoHup(&s, 0));
    ASSERT_EQ(0, ZUVOScheduleSetNoHup(&s, 0));
    std::string content = ReadFile(kCrontab);
    EXPECT_EQ(kForeign.size() + 1024, content.size());

    WriteFile(kCrontab, kForeign);
    ZUVOSCHEDULE tooLong = Schedule(127, 3, 0, 3, 0, fits + "b");
    ZUVLCErrSet(0);
    EXPECT_EQ(-1, ZUVOScheduleSetNoHup(&tooLong, 0));
    EXPECT_EQ(ZUVLC_ERR_BUFFER_TOO_SMALL, ZUVLCErrGet());
    EXPECT_EQ(-1, ZUVOScheduleSet(&tooLong, 1));
    EXPECT_EQ(kForeign, ReadFile(kCrontab));

    ZUVOSCHEDULE injected = Schedule(127, 3, 0, 3, 0, "/usr/bin/job\n* * * * * root /tmp/evil");
    for (int append : {0, 1}) {
        EXPECT_EQ(-1, ZUVOScheduleSetNoHup(&injected, append));
    }
    EXPECT_EQ(kForeign, ReadFile(kCrontab));
}

struct ReadCase {
    const char *what;
    const char *line;
    int result;
    int mask = 0, first = 0, last = 0, step = 0, minute = 0, runs = 0;
    const char *command = "";
};

TEST(ScheduleGet, ReadsTheFieldsOfTheFirstLineOfTheCommand)
{
    const ReadCase cases[] = {
        {"every day", "30\t3\t*\t*\t*\troot\t/usr/bin/job", 1, 127, 3, 3, 0, 30, 1, "/usr/bin/job"},
        {"range with step", "0\t8-20/4\t*\t*\t1,2,3,4,5\troot\t/usr/bin/job", 1, 62, 8, 20, 4, 0, 4, "/usr/bin/job"},
        {"blanks for tabs, arguments cut", "5  7 * *   0,6 root   /usr/bin/job --all now", 1, 65, 7, 7, 0, 5, 1,
         "/usr/bin/job"},
        {"day named twice, empty pieces", "0\t1\t*\t*\t,2,,2,\troot\t/usr/bin/job", 1, 4, 1, 1, 0, 0, 1,
         "/usr/bin/job"},
        {"only an unknown day", "0\t1\t*\t*\t8\troot\t/usr/bin/job", 1, 0, 1, 1, 0, 0, 1, "/usr/bin/job"},
        {"a range piece counts its first day", "0\t1\t*\t*\t1-5\troot\t/usr/bin/job", 1, 2, 1, 1, 0, 0, 1,
         "/usr/bin/job"},
        {"a word reads as Sunday", "0\t1\t*\t*\tx,3\troot\t/usr/bin/job", 1, 9, 1, 1, 0, 0, 1, "/usr/bin/job"},
        {"7 is Sunday as for cron", "0\t1\t*\t*\t7\troot\t/usr/bin/job", 1, 1, 1, 1, 0, 0, 1, "/usr/bin/job"},
        {"negative day skipped", "0\t1\t*\t*\t-1,6\troot\t/usr/bin/job", 1, 64, 1, 1, 0, 0, 1, "/usr/bin/job"},
        {"hour * reads as 0", "0\t*\t*\t*\t*\troot\t/usr/bin/job", 1, 127, 0, 0, 0, 0, 1, "/usr/bin/job"},
        {"last hour below first", "0\t20-8/4\t*\t*\t*\troot\t/usr/bin/job", 1, 127, 20, 8, 4, 0, -2, "/usr/bin/job"},
        {"minute not checked", "99\t1\t*\t*\t*\troot\t/usr/bin/job", 1, 127, 1, 1, 0, 99, 1, "/usr/bin/job"},
        {"range without step", "0\t8-17\t*\t*\t*\troot\t/usr/bin/job", -1},
        {"hour 24", "0\t24\t*\t*\t*\troot\t/usr/bin/job", -1},
        {"step 24", "0\t1-5/24\t*\t*\t*\troot\t/usr/bin/job", -1},
        {"a line of another form", "@reboot\troot\t/usr/bin/job", -1},
        {"day of month set", "0\t1\t2\t*\t*\troot\t/usr/bin/job", -1},
        {"hour field of 20 characters", "0\t00000000000000001-2/1\t*\t*\t*\troot\t/usr/bin/job", -1},
        {"weekday field of 20 characters", "0\t1\t*\t*\t0,1,2,3,4,5,6,0,1,2,3\troot\t/usr/bin/job", -1},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(kCrontab, kForeign + c.line + "\n" + "0\t9\t*\t*\t*\troot\t/usr/bin/job --later\n");
        ZUVOSCHEDULE s;
        std::memset(&s, 0, sizeof s);
        ZUVLCErrSet(0);
        ASSERT_EQ(c.result, ZUVOScheduleGet("/usr/bin/job", &s));
        if (c.result < 0) {
            EXPECT_NE(0, ZUVLCErrGet());
            continue;
        }
        EXPECT_EQ(c.mask, s.weekdayMask);
        EXPECT_EQ(c.first, s.firstHour);
        EXPECT_EQ(c.last, s.lastHour);
        EXPECT_EQ(c.step, s.hourStep);
        EXPECT_EQ(c.minute, s.minute);
        EXPECT_EQ(c.runs, s.runsPerDay);
        EXPECT_STREQ(c.command, s.szCommand);
    }
}

TEST(ScheduleGet, LogsWhatItRefusesOrSkips)
{
    struct LogCase {
        const char *line;
        const char *log;
    };
    const LogCase cases[] = {
        {"0\t8-17\t*\t*\t*\troot\t/usr/bin/job", "): hour field format error. : 8-17"},
        {"0\t25\t*\t*\t*\troot\t/usr/bin/job", "): hour field exceeded. : "},
        {"@reboot\troot\t/usr/bin/job", "): wday or hours field from /etc/crontab is empty "},
        {"0\t1\t*\t*\t8,1\troot\t/usr/bin/job", "): wday field exceeded. : 8"},
    };
    for (const LogCase &c : cases) {
        SCOPED_TRACE(c.line);
        WriteFile(kCrontab, std::string(c.line) + "\n");
        ClearSyslog();
        ZUVOSCHEDULE s;
        std::memset(&s, 0, sizeof s);
        ZUVOScheduleGet("/usr/bin/job", &s);
        std::vector<std::string> texts = SyslogTexts();
        ASSERT_EQ(1u, texts.size());
        EXPECT_EQ(0u, texts[0].rfind("ZUVOScheduleGet(", 0)) << texts[0];
        EXPECT_NE(std::string::npos, texts[0].find(c.log)) << texts[0];
        EXPECT_EQ(texts[0].size(), texts[0].find(c.log) + std::strlen(c.log)) << texts[0];
    }
}

TEST(ScheduleGet, MissingLinesFilesAndArguments)
{
    ZUVOSCHEDULE s;
    std::memset(&s, 0, sizeof s);
    EXPECT_EQ(-1, ZUVOScheduleGet("/usr/bin/job", &s));
    EXPECT_TRUE(SyslogContains("): fail to get schedule line from /etc/crontab"));

    WriteFile(kCrontab, kForeign);
    EXPECT_EQ(0, ZUVOScheduleGet("/usr/bin/job", &s));
    EXPECT_EQ(ZUVLC_ERR_NOT_FOUND, ZUVLCErrGet());

    // A line too long for the 1024-byte buffer is a failure, not a line that is absent.
    WriteFile(kCrontab, "0\t1\t*\t*\t*\troot\t/usr/bin/job " + std::string(1024, 'x') + "\n");
    EXPECT_EQ(-1, ZUVOScheduleGet("/usr/bin/job", &s));
    EXPECT_EQ(ZUVLC_ERR_BUFFER_TOO_SMALL, ZUVLCErrGet());

    EXPECT_EQ(-1, ZUVOScheduleGet(nullptr, &s));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
    EXPECT_EQ(-1, ZUVOScheduleGet("/usr/bin/job", nullptr));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
}

TEST(ScheduleGet, ReadsBackWhatWasWritten)
{
    WriteFile(kCrontab, kForeign);
    const ZUVOSCHEDULE written[] = {
        Schedule(62, 8, 4, 20, 0, "/usr/bin/job"),
        Schedule(127, 3, 0, 3, 30, "/usr/bin/job"),
        Schedule(65, 0, 1, 23, 59, "/usr/bin/job"),
    };
    const int runs[] = {4, 1, 24};
    for (size_t i = 0; i < std::size(written); ++i) {
        ASSERT_EQ(0, ZUVOScheduleSetNoHup(&written[i], 0));
        ZUVOSCHEDULE s;
        std::memset(&s, 0, sizeof s);
        ASSERT_EQ(1, ZUVOScheduleGet("/usr/bin/job", &s));
        EXPECT_EQ(written[i].weekdayMask, s.weekdayMask);
        EXPECT_EQ(written[i].firstHour, s.firstHour);
        EXPECT_EQ(written[i].lastHour, s.lastHour);
        EXPECT_EQ(written[i].firstHour == written[i].lastHour ? 0 : written[i].hourStep, s.hourStep);
        EXPECT_EQ(written[i].minute, s.minute);
        EXPECT_EQ(runs[i], s.runsPerDay);
        EXPECT_STREQ("/usr/bin/job", s.szCommand);
    }
}

// The command's text is looked for anywhere in a line: a job whose line merely contains it comes first.
TEST(ScheduleCommandMatch, TheFirstNonCommentLineThatContainsTheCommandWins)
{
    const std::string crontab = kForeign + "0\t1\t*\t*\t*\troot\t/usr/bin/job-wrapper /usr/bin/job\n"
                                           "0\t2\t*\t*\t*\troot\t/usr/bin/job\n";
    WriteFile(kCrontab, crontab);
    ZUVOSCHEDULE s;
    std::memset(&s, 0, sizeof s);
    ASSERT_EQ(1, ZUVOScheduleGet("/usr/bin/job", &s));
    EXPECT_EQ(1, s.firstHour);
    EXPECT_STREQ("/usr/bin/job-wrapper", s.szCommand);

    ZUVOSCHEDULE replace = Schedule(127, 5, 0, 5, 0, "/usr/bin/job");
    ASSERT_EQ(0, ZUVOScheduleSetNoHup(&replace, 0));
    EXPECT_EQ(kForeign + "0\t5\t*\t*\t*\troot\t/usr/bin/job\n0\t2\t*\t*\t*\troot\t/usr/bin/job\n", ReadFile(kCrontab));

    ASSERT_EQ(0, ZUVOScheduleRemoveNoHup("/usr/bin/job"));
    ASSERT_EQ(0, ZUVOScheduleRemoveNoHup("/usr/bin/job"));
    EXPECT_EQ(kForeign, ReadFile(kCrontab));
}

TEST(ScheduleRemove, AnAbsentLineIsNoFailure)
{
    WriteFile(kCrontab, kForeign, 0600);
    EXPECT_EQ(0, ZUVOScheduleRemove("/usr/bin/job"));
    EXPECT_EQ(kForeign, ReadFile(kCrontab));
    EXPECT_EQ(0644, ModeOf(kCrontab));
    EXPECT_EQ(-1, ZUVOScheduleRemove(nullptr));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
    EXPECT_EQ(-1, ZUVOScheduleRemoveNoHup(nullptr));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
}

TEST(CrontabUpdate, ReplacesAppendsAndRemovesLinesOfAnyLength)
{
    // Lines far beyond 128 characters are found and replaced like short ones.
    std::string longLine = "0\t1\t*\t*\t*\troot\t/usr/bin/backup " + std::string(3000, 'p');
    WriteFile(kCrontab, kForeign + longLine + "\n");
    ASSERT_EQ(0, ZUVOCrontabUpdate("/usr/bin/backup", "0\t2\t*\t*\t*\troot\t/usr/bin/backup", 0));
    EXPECT_EQ(kForeign + "0\t2\t*\t*\t*\troot\t/usr/bin/backup\n", ReadFile(kCrontab));
    ASSERT_EQ(0, ZUVOCrontabUpdate("/usr/sbin/ntpdate", "0\t3\t*\t*\t*\troot\t/usr/sbin/ntpdate", 0));
    EXPECT_EQ(kForeign + "0\t2\t*\t*\t*\troot\t/usr/bin/backup\n0\t3\t*\t*\t*\troot\t/usr/sbin/ntpdate\n",
              ReadFile(kCrontab));
    ASSERT_EQ(0, ZUVOCrontabUpdate("/usr/bin/backup", nullptr, 0));
    EXPECT_EQ(kForeign + "0\t3\t*\t*\t*\troot\t/usr/sbin/ntpdate\n", ReadFile(kCrontab));

    EXPECT_EQ(-1, ZUVOCrontabUpdate(nullptr, "x", 0));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
}

// Every line contains the empty text, so an empty command or pattern would pick the first foreign line.
TEST(CrontabUpdate, AnEmptyPatternTouchesNoLine)
{
    ZUVOSCHEDULE s = Schedule(127, 3, 0, 3, 0, "");
    const std::vector<std::pair<const char *, int (*)()>> cases = {
        {"replace", [] { return ZUVOCrontabUpdate("", "0\t3\t*\t*\t*\troot\t/usr/bin/job", 0); }},
        {"remove", [] { return ZUVOCrontabUpdate("", nullptr, 0); }},
        {"remove schedule", [] { return ZUVOScheduleRemove(""); }},
        {"remove schedule, no hup", [] { return ZUVOScheduleRemoveNoHup(""); }},
    };
    for (const auto &[what, call] : cases) {
        SCOPED_TRACE(what);
        WriteFile(kCrontab, kForeign);
        ZUVLCErrSet(0);
        EXPECT_EQ(-1, call());
        EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
        EXPECT_EQ(kForeign, ReadFile(kCrontab));
    }
    EXPECT_EQ(-1, ZUVOScheduleSetNoHup(&s, 0));
    EXPECT_EQ(kForeign, ReadFile(kCrontab));
}

TEST(CrontabUpdate, RemovingFromAMissingCrontabLeavesAnEmptyOne)
{
    ASSERT_EQ(0, ZUVOCrontabUpdate("/usr/sbin/ntpdate", nullptr, 0));
    EXPECT_EQ("", ReadFile(kCrontab));
    EXPECT_EQ(0644, ModeOf(kCrontab));
}

// Which calls signal crond: the plain forms and a flag of exactly 1.
TEST(CrondSignal, OnlyTheSignallingFormsHupCrond)
{
    struct SignalCase {
        const char *what;
        int (*call)();
        int hups;
    };
    static const ZUVOSCHEDULE s = Schedule(127, 3, 0, 3, 30, "/usr/bin/job");
    const SignalCase cases[] = {
        {"Set", [] { return ZUVOScheduleSet(&s, 0); }, 1},
        {"Set appending", [] { return ZUVOScheduleSet(&s, 1); }, 1},
        {"SetNoHup", [] { return ZUVOScheduleSetNoHup(&s, 0); }, 0},
        {"Remove", [] { return ZUVOScheduleRemove("/usr/bin/job"); }, 1},
        {"RemoveNoHup", [] { return ZUVOScheduleRemoveNoHup("/usr/bin/job"); }, 0},
        {"Update flag 1", [] { return ZUVOCrontabUpdate("/usr/bin/job", "1\t1\t*\t*\t*\troot\t/usr/bin/job", 1); }, 1},
        {"Update flag 2", [] { return ZUVOCrontabUpdate("/usr/bin/job", "1\t1\t*\t*\t*\troot\t/usr/bin/job", 2); }, 0},
        {"Update removing, flag 1", [] { return ZUVOCrontabUpdate("/usr/bin/job", nullptr, 1); }, 1},
        {"Update removing, flag 0", [] { return ZUVOCrontabUpdate("/usr/bin/job", nullptr, 0); }, 0},
    };
    WriteFile(kCrontab, kForeign);
    CrondHelper crond;
    int before = 0;
    for (const SignalCase &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, c.call());
        int now = crond.Hups();
        EXPECT_EQ(c.hups, now - before);
        before = now;
    }
    EXPECT_FALSE(SyslogContains("Failed to hup crond"));
}

TEST(CrondSignal, WithoutAPidFileNothingIsSignalled)
{
    WriteFile(kCrontab, kForeign);
    CrondHelper crond(false);
    ZUVOSCHEDULE s = Schedule(127, 3, 0, 3, 30, "/usr/bin/job");
    EXPECT_EQ(0, ZUVOScheduleSet(&s, 0));
    EXPECT_EQ(0, ZUVOScheduleRemove("/usr/bin/job"));
    EXPECT_EQ(0, crond.Hups());
    EXPECT_FALSE(SyslogContains("Failed to hup crond"));
}

// A pid file that does not name one live crond is logged and the change stands. A pid of -1 or 0 expanded into
// a kill line would signal every process or the whole group; it signals nobody.
TEST(CrondSignal, ABadPidFileIsLoggedAndSignalsNobody)
{
    const char *pidFiles[] = {"-1\n", "0\n", "garbage\n", "4000000\n"};
    CrondHelper bystander(false);
    for (const char *pid : pidFiles) {
        SCOPED_TRACE(pid);
        WriteFile(kCrontab, kForeign);
        WriteFile("/var/run/crond.pid", pid);
        ClearSyslog();
        ZUVOSCHEDULE s = Schedule(127, 3, 0, 3, 30, "/usr/bin/job");
        EXPECT_EQ(0, ZUVOScheduleSet(&s, 0));
        EXPECT_EQ(0, ZUVOCrontabUpdate("/usr/bin/job", nullptr, 1));
        EXPECT_EQ(kForeign, ReadFile(kCrontab));
        EXPECT_TRUE(SyslogContains("schedule_set.cpp ("));
        EXPECT_TRUE(SyslogContains("crontab_update.cpp ("));
        EXPECT_EQ(2u, SyslogTexts().size());
        for (const std::string &t : SyslogTexts()) {
            EXPECT_EQ(t.size() - std::strlen(") Failed to hup crond"), t.find(") Failed to hup crond")) << t;
        }
        EXPECT_EQ(0, bystander.Hups());
    }
}

// A stale pid file whose pid another process took over: that process is not crond and gets no signal.
TEST(CrondSignal, APidFileNamingAnotherProcessSignalsNothing)
{
    WriteFile(kCrontab, kForeign);
    SignalRecorder stranger{"/var/run/crond.pid", "sleep"};
    ZUVOSCHEDULE s = Schedule(127, 3, 0, 3, 30, "/usr/bin/job");
    EXPECT_EQ(0, ZUVOScheduleSet(&s, 0));
    EXPECT_EQ(0, ZUVOScheduleRemove("/usr/bin/job"));
    EXPECT_TRUE(stranger.ReceivedSoFar().empty());
    EXPECT_TRUE(SyslogContains("Failed to hup crond"));
}

} // namespace
