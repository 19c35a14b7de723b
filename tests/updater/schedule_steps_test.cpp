#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <vector>

#include "platform/race_point.h"
#include "tests/support/migration_steps_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/sched_fixture.h"
#include "tests/support/second_writer.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/write_faults.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/schedules/schedule_steps.h"
#include "zuvosched/sched_autopower.h"
#include "zuvosched/sched_backend.h"
#include "zuvosched/sched_store.h"
#include "zuvosched/sched_task.h"
#include "zuvoservices/crontab.h"

using namespace zuvo::test;

namespace {

constexpr char kCrontab[] = "/etc/crontab";
constexpr char kSmartTasks[] = "/usr/zuvo/etc/smarttasks.info";
constexpr char kLocal[] = "/etc/zuvolocalbkp.conf";
constexpr char kLun[] = "/usr/zuvo/etc/lunbkp/lunbkptask.conf";
const std::string kOther = "10\t2\t*\t*\t*\troot\t/usr/zuvo/bin/other\n";

// The stored task of id, or an empty record when there is none.
Task Loaded(long id)
{
    Task t = ZeroTask();
    EXPECT_EQ(0, ZUVOSchedTaskLoad(id, t.get())) << "task " << id;
    return t;
}

// Runs a task's command with the shell, as crond would, and gives the arguments the stand-in tool got.
std::vector<std::string> ArgsOfRun(const std::string &tool, const char *szCmd)
{
    EXPECT_EQ(0, std::system(szCmd));
    auto calls = ToolCalls(tool);
    return calls.empty() ? std::vector<std::string>{} : calls.back().args;
}

} // namespace

TEST(SmartTestStep, EachScheduleBecomesATask)
{
    // Disks sda to sdd on internal ports, sde on an eSATA port.
    SetPortMaps(0x30000, 0x10, 0xf);
    WriteFile(kCrontab, "0\t3\t*\t*\t*\troot\t/usr/zuvo/bin/smartctl -t short /dev/sda\n" + kOther +
                            "0\t4\t*\t*\t0\troot\t/usr/zuvo/bin/smartctl -t long /dev/sdb\n");
    WriteFile(kSmartTasks, "sda\tquick\t7f\t3:30\nsdb,sdc\textend\t41\t22:05\n\nsde\tquick\t1\t1:00\n");
    ASSERT_EQ(0, UpdateSmartTestSchedule());

    Task quick = Loaded(1);
    EXPECT_STREQ("Test on disk 1", quick->szName);
    EXPECT_EQ(ZUVO_SCHED_TYPE_DAILY, quick->type);
    EXPECT_STREQ("1111111", quick->szWeek);
    EXPECT_EQ(3u, quick->runHour);
    EXPECT_EQ(30u, quick->runMin);
    EXPECT_EQ(3u, quick->lastWorkHour);
    EXPECT_EQ(ZUVO_SCHED_STATE_ENABLED, quick->state);
    EXPECT_STREQ("/usr/zuvo/bin/zuvo_smart_test --type=quick --disk=sel sda", quick->szCmd);
    // The action is stored in double quotes, which the store's reader takes away again.
    EXPECT_NE(std::string::npos, ReadFile("/tmp/scheduled_tasks").find("action=\"#smart:smart_desc_quick_sel#\"\n"));
    EXPECT_STREQ("ZUVO.VKT.TaskScheduler.SMART", quick->szApp);
    EXPECT_STREQ("#smart:smart_toolbar_smart_test#", quick->szAppName);
    EXPECT_STREQ("{\"selected_disks\":\"sda\",\"test_range\":\"sel\",\"test_style\":\"quick\"}", quick->szAppArgs);
    EXPECT_EQ(1, quick->canEditName);
    EXPECT_EQ(0, quick->canEditOwner);
    EXPECT_EQ(1, quick->canRunFromUI);

    Task extended = Loaded(2);
    // The list is named after its first disk, as the disk-path parser reads it.
    EXPECT_STREQ("Test on disk 2", extended->szName);
    EXPECT_EQ(ZUVO_SCHED_TYPE_WEEKLY, extended->type);
    EXPECT_STREQ("1000001", extended->szWeek);
    EXPECT_STREQ("/usr/zuvo/bin/zuvo_smart_test --type=extend --disk=sel sdb,sdc", extended->szCmd);
    EXPECT_STREQ("Test on eSata", Loaded(3)->szName);

    EXPECT_FALSE(Exists(kSmartTasks));
    // The old lines are gone; the scheduler's own lines run the new tasks.
    std::string crontab = ReadFile(kCrontab);
    EXPECT_EQ(std::string::npos, crontab.find("smartctl"));
    EXPECT_NE(std::string::npos, crontab.find(kOther));
    EXPECT_NE(std::string::npos, crontab.find("30\t3\t*\t*\t*\troot\t/tmp/zuvoschedtask --run id=1\n"));
}

// Schedules not yet converted live only in the file: a failed conversion keeps it and the old lines.
TEST(SmartTestStep, AFailedSaveKeepsTheFileAndTheOldLines)
{
    const std::string crontab = "0\t3\t*\t*\t*\troot\t/usr/zuvo/bin/smartctl -t short /dev/sda\n" + kOther;
    WriteFile(kCrontab, crontab);
    WriteFile(kSmartTasks, "sda\tquick\t7f\t3:30\n");
    MakeDirs("/tmp/scheduled_tasks");
    EXPECT_EQ(-1, UpdateSmartTestSchedule());
    EXPECT_TRUE(Exists(kSmartTasks));
    EXPECT_EQ(crontab, ReadFile(kCrontab));
    EXPECT_TRUE(SyslogContains(" Failed to move smarttasks.info to task scheduler"));
}

TEST(SmartTestStep, WithoutTheFileNothingIsMade)
{
    WriteFile(kCrontab, kOther);
    EXPECT_EQ(0, UpdateSmartTestSchedule());
    EXPECT_EQ(kOther, ReadFile(kCrontab));
    EXPECT_FALSE(Exists("/tmp/scheduled_tasks"));
}

// The disk list and the test type come from a file and go into JSON text and a line that root's crond runs
// through the shell: a line whose fields hold anything else than a disk list or a type, or that is no schedule
// at all, is logged and cannot be converted. Its schedule must not vanish: the file and every old line stay,
// no task is left behind, and the step fails.
TEST(SmartTestStep, ALineThatCannotBeConvertedKeepsTheFileAndTheOldLines)
{
    const std::string crontab = "0\t3\t*\t*\t*\troot\t/usr/zuvo/bin/smartctl -t short /dev/sda\n" + kOther;
    const struct {
        const char *line;
        const char *logged;
    } cases[] = {{"sda;reboot;x\tquick\t7f\t3:30\n", "sda;reboot;x"},
                 {"sda\tq$(reboot)\t7f\t3:30\n", "sda"},
                 {"sda\"}\tquick\t7f\t3:30\n", "sda\"}"},
                 {"sda quick 7f 3:30\n", ""},
                 {"sdc\tquick\tzz\t3:30\n", "sdc"},
                 // Times and days that crond never reaches: the task would never run.
                 {"sdc\tquick\t7f\t24:00\n", "sdc"},
                 {"sdc\tquick\t7f\t3:60\n", "sdc"},
                 {"sdc\tquick\t7f\t-1:30\n", "sdc"},
                 {"sdc\tquick\t0\t3:30\n", "sdc"},
                 {"sdc\tquick\t80\t3:30\n", "sdc"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const std::string file = std::string("sdb\tquick\t7f\t4:30\n") + c.line;
        WriteFile(kCrontab, crontab);
        WriteFile(kSmartTasks, file);
        ClearSyslog();
        EXPECT_EQ(-1, UpdateSmartTestSchedule());
        EXPECT_EQ(file, ReadFile(kSmartTasks));
        EXPECT_EQ(crontab, ReadFile(kCrontab));
        Task none = ZeroTask();
        EXPECT_EQ(-1, ZUVOSchedTaskLoad(1, none.get()));
        EXPECT_TRUE(SyslogContains(std::string(" Skip smart test schedule [") + c.logged + "]"));
        EXPECT_TRUE(SyslogContains(" Failed to move smarttasks.info to task scheduler"));
    }
}

// A schedule over many disks is read whole (the list is longer than any fixed field): its task tests every
// disk, and a line in CRLF form reads the same.
TEST(SmartTestStep, AScheduleOverFiveDisksBecomesOneTask)
{
    WriteFile(kCrontab, "0\t3\t*\t*\t*\troot\t/usr/zuvo/bin/smartctl -t short /dev/sda\n" + kOther);
    WriteFile(kSmartTasks, "sda,sdb,sdc,sdd,sde\textend\t41\t22:05\r\n");
    InstallTool("/usr/zuvo/bin/zuvo_smart_test");
    ASSERT_EQ(0, UpdateSmartTestSchedule());
    Task t = Loaded(1);
    EXPECT_EQ((std::vector<std::string>{"--type=extend", "--disk=sel", "sda,sdb,sdc,sdd,sde"}),
              ArgsOfRun("/usr/zuvo/bin/zuvo_smart_test", t->szCmd));
    EXPECT_STREQ("{\"selected_disks\":\"sda,sdb,sdc,sdd,sde\",\"test_range\":\"sel\",\"test_style\":\"extend\"}",
                 t->szAppArgs);
    EXPECT_EQ(22u, t->runHour);
    EXPECT_EQ(5u, t->runMin);
    EXPECT_STREQ("1000001", t->szWeek);
    EXPECT_FALSE(Exists(kSmartTasks));
    EXPECT_EQ(kOther, ReadFile(kCrontab).substr(0, kOther.size()));
}

// A conversion that fails half-way leaves the file and every old line for the next run: the tasks it made
// before the failure go again, or the next run would make them a second time.
TEST(SmartTestStep, AFailureHalfWayRemovesTheTasksItMade)
{
    const std::string crontab = "0\t3\t*\t*\t*\troot\t/usr/zuvo/bin/smartctl -t short /dev/sda\n" + kOther;
    const std::string two = "sda\tquick\t7f\t3:30\nsdb\textend\t41\t22:05\n";
    // The size of the store with one task, so that a limit between one and two tasks fails the second save.
    WriteFile(kCrontab, crontab);
    WriteFile(kSmartTasks, "sda\tquick\t7f\t3:30\n");
    ASSERT_EQ(0, UpdateSmartTestSchedule());
    const size_t one = ReadFile("/usr/zuvo/etc/scheduled_tasks").size();
    RemoveTree("/usr/zuvo/etc/scheduled_tasks");
    RemoveTree("/tmp/scheduled_tasks");

    WriteFile(kCrontab, crontab);
    WriteFile(kSmartTasks, two);
    EXPECT_NE(0, RunWithFileSizeLimit(one + one / 2, [] { return UpdateSmartTestSchedule() == -1 ? 1 : 0; }));
    EXPECT_EQ(two, ReadFile(kSmartTasks));
    EXPECT_EQ(crontab, ReadFile(kCrontab));
    Task none = ZeroTask();
    EXPECT_EQ(-1, ZUVOSchedTaskLoad(1, none.get()));

    ASSERT_EQ(0, UpdateSmartTestSchedule());
    EXPECT_STREQ("/usr/zuvo/bin/zuvo_smart_test --type=quick --disk=sel sda", Loaded(1)->szCmd);
    EXPECT_STREQ("/usr/zuvo/bin/zuvo_smart_test --type=extend --disk=sel sdb", Loaded(2)->szCmd);
    EXPECT_EQ(-1, ZUVOSchedTaskLoad(3, none.get()));
}

// A run cut short after it stored the tasks, before the crontab held their lines or the old lines and the file
// went, leaves the tasks in the store beside the whole old form: the next run adopts them, so that each test
// runs once, gives them their lines and ends as an uninterrupted run does.
TEST(SmartTestStep, ARunAfterOneCutShortAdoptsTheTasksItStored)
{
    const std::string crontab = "0\t3\t*\t*\t*\troot\t/usr/zuvo/bin/smartctl -t short /dev/sda\n" + kOther;
    // Two identical schedules are two tasks, as they were two lines.
    const std::string file = "sda\tquick\t7f\t3:30\nsdb\textend\t41\t22:05\nsda\tquick\t7f\t3:30\n";
    WriteFile(kCrontab, crontab);
    WriteFile(kSmartTasks, file);
    ASSERT_EQ(0, UpdateSmartTestSchedule());
    const std::string converted = ReadFile(kCrontab);
    const std::string store = ReadFile("/usr/zuvo/etc/scheduled_tasks");

    WriteFile(kCrontab, crontab);
    WriteFile(kSmartTasks, file);
    ASSERT_EQ(0, UpdateSmartTestSchedule());
    EXPECT_EQ(converted, ReadFile(kCrontab));
    EXPECT_EQ(store, ReadFile("/usr/zuvo/etc/scheduled_tasks"));
    Task none = ZeroTask();
    EXPECT_EQ(-1, ZUVOSchedTaskLoad(4, none.get()));
    EXPECT_FALSE(Exists(kSmartTasks));
}

// Killed once it had taken one of two old lines out, the step runs again and fails at its first removal: the
// tasks it adopted stay, since the removed line's schedule stands in no other form that crond runs. A third
// run ends as an uninterrupted one does.
TEST(SmartTestStep, ARerunThatFailsAfterOneKilledAmidTheRemovalsKeepsTheTasks)
{
    const std::string crontab = "0\t3\t*\t*\t*\troot\t/usr/zuvo/bin/smartctl -t short /dev/sda\n" + kOther +
                                "0\t4\t*\t*\t*\troot\t/usr/zuvo/bin/smartctl -t short /dev/sdb\n";
    const std::string file = "sda\tquick\t7f\t3:30\nsdb\textend\t41\t22:05\n";
    WriteFile(kCrontab, crontab);
    WriteFile(kSmartTasks, file);
    ASSERT_EQ(0, UpdateSmartTestSchedule());
    const std::string converted = ReadFile(kCrontab);
    const std::string store = ReadFile("/usr/zuvo/etc/scheduled_tasks");
    RemoveTree("/usr/zuvo/etc/scheduled_tasks");
    RemoveTree("/tmp/scheduled_tasks");

    WriteFile(kCrontab, crontab);
    WriteFile(kSmartTasks, file);
    // Each removal reads the crontab first; the second is killed there.
    EXPECT_EQ(-1, RunInChild([] {
        zuvo::platform::RacePointHookSet([](const char *point, const char *path) {
            static int removals = 0;
            if (std::strcmp(point, zuvo::platform::kRaceLineEditRead) == 0 && std::strcmp(path, kCrontab) == 0 &&
                ReadFile(kCrontab).find("zuvoschedtask --run id=2") != std::string::npos && ++removals == 2) {
                raise(SIGKILL);
            }
        });
        return UpdateSmartTestSchedule();
    }));
    ASSERT_EQ(std::string::npos, ReadFile(kCrontab).find("/dev/sda\n"));
    ASSERT_NE(std::string::npos, ReadFile(kCrontab).find("/dev/sdb\n"));

    // The rerun adopts both tasks, each giving the crontab its lines again (two rewrites); the crontab is
    // held in place by a mount over it for the third, its first removal, and only for that one.
    zuvo::platform::RacePointHookSet([](const char *point, const char *path) {
        static int edits = 0;
        if (std::strcmp(point, zuvo::platform::kRaceLineEditRead) == 0 && std::strcmp(path, kCrontab) == 0) {
            ++edits;
            if (edits == 3) {
                ASSERT_EQ(0, mount(path, path, nullptr, MS_BIND, nullptr));
            } else if (edits == 4) {
                ASSERT_EQ(0, umount2(path, 0));
            }
        }
    });
    EXPECT_EQ(-1, UpdateSmartTestSchedule());
    zuvo::platform::RacePointHookSet(nullptr);
    umount2(kCrontab, 0);
    EXPECT_TRUE(SyslogContains("Failed to move smarttasks.info to task scheduler"));
    EXPECT_STREQ("/usr/zuvo/bin/zuvo_smart_test --type=quick --disk=sel sda", Loaded(1)->szCmd);
    EXPECT_STREQ("/usr/zuvo/bin/zuvo_smart_test --type=extend --disk=sel sdb", Loaded(2)->szCmd);
    EXPECT_EQ(file, ReadFile(kSmartTasks));

    ASSERT_EQ(0, UpdateSmartTestSchedule());
    EXPECT_EQ(SortedLines(converted), SortedLines(ReadFile(kCrontab)));
    EXPECT_EQ(store, ReadFile("/usr/zuvo/etc/scheduled_tasks"));
    EXPECT_FALSE(Exists(kSmartTasks));
    EXPECT_FALSE(Exists("/usr/zuvo/etc/.smarttasks.info.converted"));
}

// The new lines are written after the old ones went: when one cannot be written, the old lines come back, so
// that the appliance still powers off, and the step fails.
TEST(PoweroffStep, ALineThatCannotBeWrittenBringsTheOldLinesBack)
{
    // Padding, so that the power-off list fits below the limit that the longer new line passes.
    const std::string crontab = "# " + std::string(400, '-') + "\n0\t23\t*\t*\t5\troot\t/sbin/poweroff\n" + kOther;
    WriteFile(kCrontab, crontab);
    WriteFile("/dev/zuvobios", "");
    EXPECT_EQ(1, RunWithFileSizeLimit(crontab.size(), [] { return UpdatePoweroffSchedule() == -1 ? 1 : 0; }));
    EXPECT_EQ(crontab, ReadFile(kCrontab));
    EXPECT_TRUE(SyslogContains("Failed to set poweroff task"));
}

// Each old line's times also become power-off entries, one per hour it runs, so that the power backend's next
// synchronisation, which rebuilds the power-off lines from the list alone, keeps them where the user set them.
TEST(PoweroffStep, OldLinesRunTheCheckProgram)
{
    WriteFile(kCrontab,
              "0\t23\t*\t*\t5\troot\t/sbin/poweroff\n" + kOther + "30\t1-5/2\t*\t*\t*\troot\t/sbin/poweroff -f\n");
    WriteFile("/dev/zuvobios", "");
    ASSERT_EQ(0, UpdatePoweroffSchedule());
    EXPECT_EQ(kOther + "0\t23\t*\t*\t5\troot\t/usr/zuvo/bin/zuvo_poweroff_feasible_check\n" +
                  "30\t1-5/2\t*\t*\t*\troot\t/usr/zuvo/bin/zuvo_poweroff_feasible_check\n",
              ReadFile(kCrontab));
    ZUVO_AUTOPOWER_SCHED e[ZUVO_AUTOPOWER_MAX_ENTRIES];
    ASSERT_EQ(4, ZUVOAutoPowerConfGet(1, ZUVO_AUTOPOWER_MAX_ENTRIES, e));
    const int expected[4][4] = {{1, 32, 23, 0}, {1, 127, 1, 30}, {1, 127, 3, 30}, {1, 127, 5, 30}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ((std::vector<int>{e[i].enabled, e[i].mask, e[i].hour, e[i].minute}),
                  std::vector<int>(expected[i], expected[i] + 4));
    }
    // A second run finds no old line and changes nothing.
    const std::string conf = ReadFile("/etc/power_sched.conf");
    EXPECT_EQ(0, UpdatePoweroffSchedule());
    EXPECT_EQ(conf, ReadFile("/etc/power_sched.conf"));

    // The backend's next synchronisation keeps every time.
    ASSERT_EQ(0, zuvoautopower_sync());
    const std::string crontab = ReadFile(kCrontab);
    for (const char *times : {"0\t23\t*\t*\t5\t", "30\t1\t*\t*\t*\t", "30\t3\t*\t*\t*\t", "30\t5\t*\t*\t*\t"}) {
        EXPECT_NE(std::string::npos,
                  crontab.find(std::string(times) + "root\t/usr/zuvo/bin/zuvo_poweroff_feasible_check\n"))
            << times << " in\n"
            << crontab;
    }
}

// The old lines go before the new ones are written: a run killed in between must leave the next run able to
// learn the times again, wherever it was killed (the old lines partly out, all out, or some already
// converted). Another writer may add its own line to the crontab before the rerun: that line stays. The rerun
// ends as an uninterrupted run does, with each time once, and nothing of the killed run's is left in /etc.
TEST(PoweroffStep, ARunAfterOneKilledWithTheLinesOutKeepsEveryTime)
{
    const std::string crontab =
        "0\t23\t*\t*\t5\troot\t/sbin/poweroff\n" + kOther + "30\t1-5/2\t*\t*\t*\troot\t/sbin/poweroff -f\n";
    const std::string later = "20\t4\t*\t*\t*\troot\t/usr/zuvo/bin/later\n";
    WriteFile("/dev/zuvobios", "");
    WriteFile(kCrontab, crontab);
    ASSERT_EQ(0, UpdatePoweroffSchedule());
    const std::string converted = ReadFile(kCrontab);
    const std::string list = ReadFile("/etc/power_sched.conf");

    // The removals are line edits; the step passes its own point once every old line is out and then before
    // each new line it writes.
    static const char *killPoint;
    static int killAt;
    const struct {
        const char *name;
        const char *point;
        int at; // killed at this passing of point on the crontab
    } cases[] = {{"one old line out", zuvo::platform::kRaceLineEditRead, 2},
                 {"every old line out", zuvo::platform::kRacePoweroffLinesOut, 1},
                 {"one of two converted", zuvo::platform::kRacePoweroffLinesOut, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree("/etc/power_sched.conf");
        WriteFile(kCrontab, crontab);
        killPoint = c.point;
        killAt = c.at;
        EXPECT_EQ(-1, RunInChild([] {
            zuvo::platform::RacePointHookSet([](const char *point, const char *path) {
                static int passed = 0;
                if (std::strcmp(point, killPoint) == 0 && std::strcmp(path, kCrontab) == 0 && ++passed == killAt) {
                    raise(SIGKILL);
                }
            });
            return UpdatePoweroffSchedule();
        }));
        ASSERT_EQ(0, ZUVOCrontabUpdate("/usr/zuvo/bin/later", later.substr(0, later.size() - 1).c_str(), 0));
        ASSERT_EQ(0, UpdatePoweroffSchedule());
        EXPECT_EQ(SortedLines(converted + later), SortedLines(ReadFile(kCrontab)));
        EXPECT_EQ(list, ReadFile("/etc/power_sched.conf"));
        EXPECT_FALSE(Exists("/etc/.crontab.poweroff_converting"));
        EXPECT_EQ(std::vector<std::string>{}, TemporaryFilesIn("/etc"));
    }
}

// Killed once every old line was out, before their times reached the power list, the step is run again after
// the power backend synchronised the crontab with that list: the sync wrote the line of the list's own time
// and no line of the old ones, which the rerun must not take for converted lines. The record's temporary file
// that a run killed while it wrote the record left goes too.
TEST(PoweroffStep, ARunAfterASyncThatFollowedTheKillKeepsEveryTime)
{
    WriteFile("/dev/zuvobios", "");
    const ZUVO_AUTOPOWER_SCHED monday{1, 2, 6, 0};
    ASSERT_LE(0, ZUVOAutoPowerConfSet(1, 1, &monday));
    WriteFile(kCrontab, "0\t23\t*\t*\t5\troot\t/sbin/poweroff\n" + kOther + "30\t1\t*\t*\t*\troot\t/sbin/poweroff\n");
    EXPECT_EQ(-1, RunInChild([] {
        zuvo::platform::RacePointHookSet([](const char *point, const char *) {
            if (std::strcmp(point, zuvo::platform::kRacePoweroffLinesOut) == 0) {
                raise(SIGKILL);
            }
        });
        return UpdatePoweroffSchedule();
    }));
    ASSERT_EQ(kOther, ReadFile(kCrontab));
    ASSERT_EQ(0, zuvoautopower_sync());
    WriteFile("/etc/.crontab.poweroff_converting.Ab12Cd", "0\t23\t*\t*\t5\troot\t/sbin/poweroff\n", 0600);
    WriteFile("/etc/.crontab.poweroff_converting.kept", "another file\n");
    ASSERT_EQ(0, UpdatePoweroffSchedule());
    const std::string program = "root\t/usr/zuvo/bin/zuvo_poweroff_feasible_check\n";
    EXPECT_EQ(
        SortedLines(kOther + "0\t6\t*\t*\t1\t" + program + "0\t23\t*\t*\t5\t" + program + "30\t1\t*\t*\t*\t" + program),
        SortedLines(ReadFile(kCrontab)));
    ZUVO_AUTOPOWER_SCHED e[ZUVO_AUTOPOWER_MAX_ENTRIES];
    ASSERT_EQ(3, ZUVOAutoPowerConfGet(1, ZUVO_AUTOPOWER_MAX_ENTRIES, e));
    const int expected[3][4] = {{1, 2, 6, 0}, {1, 32, 23, 0}, {1, 127, 1, 30}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ((std::vector<int>{e[i].enabled, e[i].mask, e[i].hour, e[i].minute}),
                  std::vector<int>(expected[i], expected[i] + 4));
    }
    EXPECT_FALSE(Exists("/etc/.crontab.poweroff_converting"));
    EXPECT_EQ(std::vector<std::string>{}, TemporaryFilesIn("/etc"));
    EXPECT_TRUE(Exists("/etc/.crontab.poweroff_converting.kept"));
}

// An old line whose minute crond never reaches, or that names no weekday it knows, is refused before anything
// is written: its entry would read back from the list as another time (75 minutes as 11), which the next
// synchronisation would make a real power-off.
TEST(PoweroffStep, AnOldLineOfATimeCrondNeverReachesIsRefused)
{
    WriteFile("/dev/zuvobios", "");
    for (const char *line : {"75\t23\t*\t*\t5\troot\t/sbin/poweroff\n", "0\t23\t*\t*\t9\troot\t/sbin/poweroff\n"}) {
        SCOPED_TRACE(line);
        const std::string crontab = kOther + line;
        WriteFile(kCrontab, crontab);
        ClearSyslog();
        EXPECT_EQ(-1, UpdatePoweroffSchedule());
        EXPECT_EQ(crontab, ReadFile(kCrontab));
        ZUVO_AUTOPOWER_SCHED e[ZUVO_AUTOPOWER_MAX_ENTRIES];
        EXPECT_GE(0, ZUVOAutoPowerConfGet(1, ZUVO_AUTOPOWER_MAX_ENTRIES, e));
        EXPECT_FALSE(Exists("/etc/.crontab.poweroff_converting"));
        EXPECT_TRUE(SyslogContains("Failed to save poweroff schedule"));
    }
}

// The old lines come back after a failure as the step read the crontab: a line that another writer adds while
// the step works waits for it and stays.
TEST(PoweroffStep, AnotherWritersLineStaysWhenTheOldLinesComeBack)
{
    const std::string crontab = "0\t23\t*\t*\t5\troot\t/sbin/poweroff\n" + kOther;
    WriteFile(kCrontab, crontab);
    MakeDirs("/etc/power_sched.conf");
    SecondWriterAt(zuvo::platform::kRacePoweroffLinesOut, kCrontab, [] {
        return ZUVOCrontabUpdate("/usr/zuvo/bin/later", "20\t4\t*\t*\t*\troot\t/usr/zuvo/bin/later", 0) == 0 ? 0 : 1;
    });
    EXPECT_EQ(-1, UpdatePoweroffSchedule());
    EXPECT_EQ(0, SecondWriterFinish());
    EXPECT_EQ(crontab + "20\t4\t*\t*\t*\troot\t/usr/zuvo/bin/later\n", ReadFile(kCrontab));
    EXPECT_FALSE(Exists("/etc/.crontab.poweroff_converting"));
}

// A list that cannot be written, or would pass its limit of entries, leaves the old lines where they were, for
// the next run, and the list as it was.
TEST(PoweroffStep, AListThatCannotBeWrittenKeepsTheLines)
{
    // Every hour at five minutes: 120 entries, past the list's 100.
    std::string pastLimit;
    for (int minute = 0; minute < 5; ++minute) {
        pastLimit += std::to_string(minute * 10) + "\t0-23/1\t*\t*\t*\troot\t/sbin/poweroff\n";
    }
    struct Case {
        const char *what;
        std::string crontab;
        bool listIsAFolder;
    } cases[] = {{"list path is a folder", "0\t23\t*\t*\t5\troot\t/sbin/poweroff\n" + kOther, true},
                 {"entries past the limit", pastLimit + kOther, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree("/etc/power_sched.conf");
        WriteFile(kCrontab, c.crontab, 0600);
        if (c.listIsAFolder) {
            MakeDirs("/etc/power_sched.conf");
        }
        EXPECT_EQ(-1, UpdatePoweroffSchedule());
        EXPECT_EQ(c.crontab, ReadFile(kCrontab));
        struct stat st {};
        ASSERT_EQ(0, stat(kCrontab, &st));
        EXPECT_EQ(0600u, st.st_mode & 07777);
        if (!c.listIsAFolder) {
            ZUVO_AUTOPOWER_SCHED e[ZUVO_AUTOPOWER_MAX_ENTRIES];
            EXPECT_LE(ZUVOAutoPowerConfGet(1, ZUVO_AUTOPOWER_MAX_ENTRIES, e), 0) << "no entry was stored";
        }
    }
}

TEST(BackupTaskStep, CrontabLinesBecomeTasksWithTheirIds)
{
    WriteFile(kCrontab, kOther + "15\t2-20/6\t*\t*\t1,3\troot\t/usr/zuvo/bin/zuvolocalbkp -a \"daily\"\n" +
                            "0\t5\t*\t*\t*\troot\t/usr/zuvo/bin/zuvolunbkp --eq \"lun1\"\n");
    WriteFile(kLocal, "[daily]\n\tdest=\"usb\"\n[manual]\n\tdest=\"usb\"\n");
    WriteFile(kLun, "[lun1]\n\tlunname=\"lun1\"\n\tbkp_server=\"nas2\"\n[lun2]\n\tlunname=\"lun2\"\n");
    ASSERT_EQ(0, UpdateBackupTaskSchedule());

    EXPECT_EQ("1", SectionValue(kLocal, "daily", "schedule_id").value_or("?"));
    EXPECT_EQ("-1", SectionValue(kLocal, "manual", "schedule_id").value_or("?"));
    Task daily = Loaded(1);
    EXPECT_STREQ("daily", daily->szName);
    EXPECT_STREQ("/usr/zuvo/bin/zuvolocalbkp -a \"daily\"", daily->szCmd);
    EXPECT_EQ(ZUVO_SCHED_TYPE_WEEKLY, daily->type);
    EXPECT_STREQ("0101000", daily->szWeek);
    EXPECT_EQ(2u, daily->runHour);
    EXPECT_EQ(15u, daily->runMin);
    EXPECT_EQ(6u, daily->repeatHour);
    EXPECT_EQ(20u, daily->lastWorkHour);
    EXPECT_STREQ("ZUVO.VKT.BackupApp.LocalBackup", daily->szApp);
    EXPECT_STREQ("#tree:leaf_usbbkp#", daily->szAction);
    EXPECT_STREQ("#backup:app_name#", daily->szAppName);
    EXPECT_EQ(0, daily->canRunFromUI);
    EXPECT_EQ(1, daily->canRunTaskSameTime);

    // A LUN task with a backup server is a network one.
    EXPECT_EQ("2", SectionValue(kLun, "lun1", "schedule_id").value_or("?"));
    EXPECT_EQ("1", SectionValue(kLun, "lun1", "dest_type").value_or("?"));
    EXPECT_STREQ("#lunbkp:net_lunbkp#", Loaded(2)->szAction);
    EXPECT_EQ("-1", SectionValue(kLun, "lun2", "schedule_id").value_or("?"));
    EXPECT_EQ("0", SectionValue(kLun, "lun2", "dest_type").value_or("?"));

    std::string crontab = ReadFile(kCrontab);
    EXPECT_EQ(std::string::npos, crontab.find("zuvolocalbkp"));
    EXPECT_EQ(std::string::npos, crontab.find("zuvolunbkp"));
    EXPECT_NE(std::string::npos, crontab.find("15\t2,8,14,20\t*\t*\t1,3\troot\t/tmp/zuvoschedtask --run id=1\n"));
}

// A second run (a retried update) finds no line left: the ids recorded by the first stay, and so do their tasks.
TEST(BackupTaskStep, ASecondRunKeepsTheRecordedIds)
{
    WriteFile(kCrontab, kOther + "15\t2\t*\t*\t1\troot\t/usr/zuvo/bin/zuvolocalbkp -a \"daily\"\n" +
                            "0\t5\t*\t*\t*\troot\t/usr/zuvo/bin/zuvolunbkp --eq \"lun1\"\n");
    WriteFile(kLocal, "[daily]\n\tdest=\"usb\"\n[manual]\n\tdest=\"usb\"\n");
    WriteFile(kLun, "[lun1]\n\tlunname=\"lun1\"\n\tbkp_server=\"nas2\"\n");
    ASSERT_EQ(0, UpdateBackupTaskSchedule());
    const std::string local = ReadFile(kLocal);
    const std::string lun = ReadFile(kLun);
    const std::string tasks = ReadFile("/usr/zuvo/etc/scheduled_tasks");
    ASSERT_EQ(0, UpdateBackupTaskSchedule());
    EXPECT_EQ(local, ReadFile(kLocal));
    EXPECT_EQ(lun, ReadFile(kLun));
    EXPECT_EQ(tasks, ReadFile("/usr/zuvo/etc/scheduled_tasks"));
    EXPECT_STREQ("daily", Loaded(1)->szName);
}

// The task is stored first, then its id recorded, and only then the old line removed. A run cut short after the
// save leaves the task beside the old line: the next run adopts it instead of making a second one. One whose
// id could not be recorded keeps the old line too, so that the next run still finds the schedule and records
// the id: with the line gone first, it would record "-1" and the backup settings would name no task. One
// killed once the task was stored but before the crontab held its line leaves a task that crond never runs:
// the next run must not take the old line away without giving the task its line.
TEST(BackupTaskStep, ARunAfterOneCutShortRecordsTheTaskItMadeOnce)
{
    const std::string line = "15\t2\t*\t*\t1\troot\t/usr/zuvo/bin/zuvolocalbkp -a \"daily\"\n";
    const std::string conf = "[daily]\n\tdest=\"usb\"\n";
    enum class Cut { kAfterTheSave, kIdNotWritten, kKilledBeforeTheTaskLine };
    const struct {
        const char *name;
        Cut cut;
    } cases[] = {{"cut short after the save", Cut::kAfterTheSave},
                 {"the id not written", Cut::kIdNotWritten},
                 {"killed before the task's crontab line", Cut::kKilledBeforeTheTaskLine}};
    MakeDirs("/usr/zuvo/etc");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree("/usr/zuvo/etc/scheduled_tasks");
        RemoveTree("/tmp/scheduled_tasks");
        WriteFile(kCrontab, kOther + line);
        WriteFile(kLocal, conf);
        if (c.cut == Cut::kIdNotWritten) {
            // A rename onto a mount point fails: the section's rewrite cannot replace the file.
            ASSERT_EQ(0, mount(kLocal, kLocal, nullptr, MS_BIND, nullptr));
            EXPECT_EQ(-1, ConvertBackupTaskToSchedule("/usr/zuvo/bin/zuvolocalbkp -a \"daily\"", kLocal, "daily", 0));
            ASSERT_EQ(0, umount2(kLocal, 0));
            // The old line alone runs the backup: the task made for it is gone with its line.
            EXPECT_EQ(kOther + line, ReadFile(kCrontab));
        } else if (c.cut == Cut::kKilledBeforeTheTaskLine) {
            // The scheduler's first rewrite of the crontab is the one that gives the new task its line.
            EXPECT_EQ(-1, RunInChild([] {
                zuvo::platform::RacePointHookSet([](const char *point, const char *path) {
                    if (std::strcmp(point, zuvo::platform::kRaceLineEditRead) == 0 &&
                        std::strcmp(path, kCrontab) == 0) {
                        raise(SIGKILL);
                    }
                });
                return UpdateBackupTaskSchedule();
            }));
            ASSERT_EQ(kOther + line, ReadFile(kCrontab));
            ASSERT_STREQ("/usr/zuvo/bin/zuvolocalbkp -a \"daily\"", Loaded(1)->szCmd);
        } else {
            ASSERT_EQ(0, UpdateBackupTaskSchedule());
            // What the cut-short run left: its task stored, the old line and the settings as they were.
            WriteFile(kCrontab, ReadFile(kCrontab) + line);
            WriteFile(kLocal, conf);
        }
        ASSERT_EQ(0, UpdateBackupTaskSchedule());
        EXPECT_EQ("1", SectionValue(kLocal, "daily", "schedule_id").value_or("?"));
        EXPECT_STREQ("/usr/zuvo/bin/zuvolocalbkp -a \"daily\"", Loaded(1)->szCmd);
        Task none = ZeroTask();
        EXPECT_EQ(-1, ZUVOSchedTaskLoad(2, none.get()));
        EXPECT_EQ(kOther + "15\t2\t*\t*\t1\troot\t/tmp/zuvoschedtask --run id=1\n", ReadFile(kCrontab));
    }
}

// The adoption of a task a run cut short had stored gives the crontab the task's line again; when that rewrite
// fails, the log says so (the tasks were listed), and the old line stays to run the backup.
TEST(BackupTaskStep, AnAdoptionWhoseCrontabCannotBeWrittenSaysSo)
{
    const std::string line = "15\t2\t*\t*\t1\troot\t/usr/zuvo/bin/zuvolocalbkp -a \"daily\"\n";
    MakeDirs("/usr/zuvo/etc");
    WriteFile(kCrontab, kOther + line);
    WriteFile(kLocal, "[daily]\n\tdest=\"usb\"\n");
    ASSERT_EQ(0, UpdateBackupTaskSchedule());
    // What a run cut short after the save left: its task stored, the old line and the settings as they were.
    WriteFile(kCrontab, kOther + line);
    WriteFile(kLocal, "[daily]\n\tdest=\"usb\"\n");
    ASSERT_EQ(0, mount(kCrontab, kCrontab, nullptr, MS_BIND, nullptr));
    ClearSyslog();
    EXPECT_EQ(-1, ConvertBackupTaskToSchedule("/usr/zuvo/bin/zuvolocalbkp -a \"daily\"", kLocal, "daily", 0));
    ASSERT_EQ(0, umount2(kCrontab, 0));
    EXPECT_TRUE(SyslogContains("Failed to write the crontab lines of the scheduled tasks."));
    EXPECT_FALSE(SyslogContains("Failed to list the scheduled tasks."));
    EXPECT_EQ(kOther + line, ReadFile(kCrontab));
}

// An old line that cannot be removed would leave the backup running twice, by the line and by its new task,
// under a step that says it succeeded: the step fails, the new task goes again, and the next run converts the
// line as if it were the first.
TEST(BackupTaskStep, AnOldLineThatCannotBeRemovedFailsAndRunsTheBackupOnce)
{
    const std::string line = "15\t2\t*\t*\t1\troot\t/usr/zuvo/bin/zuvolocalbkp -a \"daily\"\n";
    MakeDirs("/usr/zuvo/etc");
    WriteFile(kCrontab, kOther + line);
    WriteFile(kLocal, "[daily]\n\tdest=\"usb\"\n");
    // The crontab held in place by a mount over it once the task is saved: its rewrites then fail.
    zuvo::platform::RacePointHookSet([](const char *point, const char *path) {
        if (std::strcmp(point, zuvo::platform::kRaceBackupLineRemove) == 0) {
            ASSERT_EQ(0, mount(path, path, nullptr, MS_BIND, nullptr));
        }
    });
    ClearSyslog();
    EXPECT_EQ(-1, ConvertBackupTaskToSchedule("/usr/zuvo/bin/zuvolocalbkp -a \"daily\"", kLocal, "daily", 0));
    zuvo::platform::RacePointHookSet(nullptr);
    ASSERT_EQ(0, umount2(kCrontab, 0));
    EXPECT_TRUE(SyslogContains("Failed to remove the crontab line of task [daily]."));
    EXPECT_NE(std::string::npos, ReadFile(kCrontab).find(line));

    ASSERT_EQ(0, UpdateBackupTaskSchedule());
    const std::string crontab = ReadFile(kCrontab);
    EXPECT_EQ(std::string::npos, crontab.find("zuvolocalbkp"));
    const long id = std::atol(SectionValue(kLocal, "daily", "schedule_id").value_or("0").c_str());
    ASSERT_GT(id, 0);
    EXPECT_STREQ("/usr/zuvo/bin/zuvolocalbkp -a \"daily\"", Loaded(id)->szCmd);
    EXPECT_EQ(kOther + "15\t2\t*\t*\t1\troot\t/tmp/zuvoschedtask --run id=" + std::to_string(id) + "\n", crontab);
}

TEST(BackupSchedCommandStep, RecordedTasksGetTheirNewCommand)
{
    WriteFile(kCrontab, kOther);
    MakeDirs("/usr/zuvo/etc");
    for (const char *name : {"a", "b"}) {
        Task t(ZUVOSchedTaskAlloc());
        std::string cmd = std::string("/old/tool ") + name;
        std::strcpy(t->szCmd, cmd.c_str());
        ASSERT_EQ(0, ZUVOSchedTaskSave(t.get()));
    }
    // Section names come from the file too: one that the shell would read as a command stays one word.
    WriteFile(kLocal, "[none]\n\tschedule_id=\"0\"\n[bad\"$(reboot)`id`]\n\tschedule_id=\"2\"\n");
    WriteFile("/etc/zuvonetbkps3.conf", "[cloud]\n\tschedule_id=\"1\"\n");
    EXPECT_EQ(0, UpdateBackupSchedCommand());
    Task s3 = Loaded(1);
    EXPECT_STREQ("/usr/zuvo/bin/zuvonetbkps3 --s3add \"cloud\"", s3->szCmd);
    EXPECT_EQ(1, s3->canRunAppSameTime);
    EXPECT_EQ(1, s3->canRunTaskSameTime);
    Task bad = Loaded(2);
    InstallTool("/usr/zuvo/bin/zuvolocalbkp");
    EXPECT_EQ((std::vector<std::string>{"-a", "bad\"$(reboot)`id`"}),
              ArgsOfRun("/usr/zuvo/bin/zuvolocalbkp", bad->szCmd));

    // A recorded task that is gone is logged, and the tasks after it still get their command.
    WriteFile(kLocal, "[gone]\n\tschedule_id=\"9\"\n[daily]\n\tschedule_id=\"2\"\n");
    ClearSyslog();
    EXPECT_EQ(0, UpdateBackupSchedCommand());
    EXPECT_STREQ("/usr/zuvo/bin/zuvolocalbkp -a \"daily\"", Loaded(2)->szCmd);
    EXPECT_TRUE(SyslogContains(" Failed to load schedule."));
    EXPECT_FALSE(SyslogContains(" UpdateBackupSchedSetting() failed, local backup."));
}

TEST(BackupCommand, PlainNamesKeepTheirForm)
{
    using zuvo::updater::schedule::BackupCommand;
    EXPECT_EQ("/t -a \"Daily backup 1\"", BackupCommand("%s -a \"%s\"", "/t", "Daily backup 1"));
    EXPECT_EQ("/t --eq 'it'\\''s $x'", BackupCommand("%s --eq \"%s\"", "/t", "it's $x"));
    EXPECT_EQ(1023u, BackupCommand("%s -a \"%s\"", "/t", std::string(2000, 'n')).size());
}

TEST(AutoUpdateStep, TheCheckRunsTheUpgradeTool)
{
    WriteFile(kCrontab, kOther);
    EXPECT_EQ(0, UpdateAutoUpdateSchedule());
    EXPECT_EQ(kOther, ReadFile(kCrontab));
    WriteFile(kCrontab, "5\t4\t*\t*\t2\troot\t/usr/zuvo/bin/autoupdate.php\n" + kOther);
    CrondHelper crond;
    EXPECT_EQ(0, UpdateAutoUpdateSchedule());
    EXPECT_EQ(kOther + "5\t4\t*\t*\t2\troot\t/usr/zuvo/sbin/zuvoupgrade --fetch-all\n", ReadFile(kCrontab));
    EXPECT_LE(1, crond.Hups());
}

// The new line is written before the old one goes: a write that fails leaves the old check where it was.
TEST(AutoUpdateStep, ALineThatCannotBeWrittenKeepsTheOldOne)
{
    const std::string crontab = "5\t4\t*\t*\t2\troot\t/usr/zuvo/bin/autoupdate.php\n" + kOther;
    WriteFile(kCrontab, crontab);
    CrondHelper crond;
    EXPECT_EQ(1, RunWithFileSizeLimit(crontab.size(), [] { return UpdateAutoUpdateSchedule() == -1 ? 1 : 0; }));
    EXPECT_EQ(crontab, ReadFile(kCrontab));
    EXPECT_TRUE(SyslogContains("Fail to set autoupdate schedule."));
}

// A run whose removal of the old line failed leaves both lines: the next run ends with the new line alone.
TEST(AutoUpdateStep, ARunAfterAFailedRemovalLeavesTheNewLineAlone)
{
    WriteFile(kCrontab, "5\t4\t*\t*\t2\troot\t/usr/zuvo/bin/autoupdate.php\n" + kOther +
                            "5\t4\t*\t*\t2\troot\t/usr/zuvo/sbin/zuvoupgrade --fetch-all\n");
    CrondHelper crond;
    EXPECT_EQ(0, UpdateAutoUpdateSchedule());
    EXPECT_EQ(kOther + "5\t4\t*\t*\t2\troot\t/usr/zuvo/sbin/zuvoupgrade --fetch-all\n", ReadFile(kCrontab));
}
