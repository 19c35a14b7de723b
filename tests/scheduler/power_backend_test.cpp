#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/lock_holder.h"
#include "tests/support/sandbox.h"
#include "tests/support/sched_fixture.h"
#include "zuvocore/err.h"
#include "zuvosched/sched_autopower.h"
#include "zuvosched/sched_backend.h"
#include "zuvosched/sched_store.h"

using namespace zuvo::test;

namespace {

constexpr char kConf[] = "/etc/power_sched.conf";

std::string Packed(int enabled, int mask, int hour, int minute)
{
    return std::to_string(enabled << 24 | mask << 16 | hour << 8 | minute) + "\n";
}

std::string ConfText(const std::vector<std::string> &on, const std::vector<std::string> &off)
{
    std::string text = "[Power On schedule]\n";
    for (const auto &line : on) {
        text += line;
    }
    text += "[Power Off schedule]\n";
    for (const auto &line : off) {
        text += line;
    }
    return text;
}

struct TaskList {
    ZUVO_SCHED_TASK *head = nullptr;
    ~TaskList() { ZUVOSchedTaskListFree(&head); }
    std::vector<ZUVO_SCHED_TASK *> Items() const
    {
        std::vector<ZUVO_SCHED_TASK *> v;
        for (ZUVO_SCHED_TASK *t = head; t != nullptr; t = t->pNext) {
            v.push_back(t);
        }
        return v;
    }
};

Task PowerTask(const char *appArgs, int state, const char *week, int hour, int minute)
{
    Task t = ZeroTask();
    std::strcpy(t->szAppArgs, appArgs);
    t->state = state;
    std::strcpy(t->szWeek, week);
    t->runHour = static_cast<uint32_t>(hour);
    t->runMin = static_cast<uint32_t>(minute);
    return t;
}

} // namespace

// One entry as the file holds it, as its id, and as the task that the listing and the lookup make of it.
TEST(PowerBackend, EntryIdAndTaskAgree)
{
    struct Case {
        const char *name;
        int isOff, enabled, mask, hour, minute;
        long id;
        const char *week;
        int type, canRunFromUI;
        const char *listed, *looked, *appArgs, *action;
    } cases[] = {
        {"power on every day at 6:30", 0, 1, 127, 6, 30, 71270630, "1111111", ZUVO_SCHED_TYPE_DAILY, 0,
         "PowerOn task 0", "Poweron 0", "poweron", "#schedule:power_on#"},
        {"power off on Friday at 23:00", 1, 1, 32, 23, 0, 90322300, "0000010", ZUVO_SCHED_TYPE_WEEKLY, 1,
         "PowerOff task 0", "Poweroff 0", "poweroff", "#schedule:power_off#"},
        {"disabled power off", 1, 0, 65, 7, 5, 80650705, "1000001", ZUVO_SCHED_TYPE_WEEKLY, 1, "PowerOff task 0",
         "Poweroff 0", "poweroff", "#schedule:power_off#"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> entry = {Packed(c.enabled, c.mask, c.hour, c.minute)};
        WriteFile(kConf, c.isOff ? ConfText({}, entry) : ConfText(entry, {}));

        ZUVO_AUTOPOWER_SCHED decoded{};
        int isOff = -1;
        ASSERT_EQ(1, zuvoautopower_id_decode(c.id, &decoded, &isOff));
        EXPECT_EQ(c.isOff, isOff);
        EXPECT_EQ(c.enabled, decoded.enabled);
        EXPECT_EQ(c.mask, decoded.mask);
        EXPECT_EQ(c.hour, decoded.hour);
        EXPECT_EQ(c.minute, decoded.minute);

        TaskList list;
        ASSERT_EQ(1, zuvoautopower_list(&list.head, nullptr));
        Task looked = ZeroTask();
        ASSERT_EQ(1, zuvoautopower_get_by_id(c.id, looked.get()));
        EXPECT_STREQ(c.listed, list.head->szName);
        EXPECT_STREQ(c.looked, looked->szName);
        for (const ZUVO_SCHED_TASK *t : std::vector<const ZUVO_SCHED_TASK *>{list.head, looked.get()}) {
            EXPECT_EQ(c.id, t->id);
            EXPECT_EQ(ZUVO_SCHED_BACKEND_AUTOPOWER, t->backend);
            EXPECT_EQ(c.enabled, t->state);
            EXPECT_STREQ(c.week, t->szWeek);
            EXPECT_EQ(c.type, t->type);
            EXPECT_EQ(static_cast<uint32_t>(c.hour), t->runHour);
            EXPECT_EQ(static_cast<uint32_t>(c.hour), t->lastWorkHour);
            EXPECT_EQ(static_cast<uint32_t>(c.minute), t->runMin);
            EXPECT_EQ(0u, t->repeatHour);
            EXPECT_EQ(0, t->canEditName);
            EXPECT_EQ(0, t->canEditOwner);
            EXPECT_EQ(1, t->listable);
            EXPECT_EQ(c.canRunFromUI, t->canRunFromUI);
            EXPECT_STREQ("ZUVO.VKT.TaskScheduler.AutoPower", t->szApp);
            EXPECT_STREQ(c.appArgs, t->szAppArgs);
            EXPECT_STREQ("#schedule:power_on_off#", t->szAppName);
            EXPECT_STREQ(c.action, t->szAction);
            EXPECT_NE('\0', t->szNextTriggerTime[0]);
        }
        // The entry of a task is the entry the task was made from.
        ZUVO_AUTOPOWER_SCHED back{};
        ASSERT_EQ(0, zuvoautopower_task_to_psched(&back, looked.get()));
        EXPECT_EQ(0, std::memcmp(&back, &decoded, sizeof back));
    }
}

TEST(PowerBackend, IdsOfOtherFormsAreNotPowerIds)
{
    WriteFile(kConf, ConfText({Packed(1, 127, 6, 30)}, {}));
    for (long id : {50000000L, 100000000L, -71270630L, 0L, 59999999L}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(0, zuvoautopower_is_mine(id));
        Task t = ZeroTask();
        EXPECT_EQ(0, zuvoautopower_get_by_id(id, t.get()));
        EXPECT_EQ(ZUVO_SCHED_BACKEND_AUTOPOWER, t->backend);
    }
    // A power id without an entry is no task either, and the dispatcher finds nobody.
    Task t = ZeroTask();
    EXPECT_EQ(0, zuvoautopower_get_by_id(71270631, t.get()));
    ZUVLCErrSet(0);
    EXPECT_EQ(-1, ZUVOSchedTaskGetByID(50000000, t.get()));
    EXPECT_EQ(ZUVLC_ERR_NOT_FOUND, ZUVLCErrGet());
    EXPECT_EQ(0, ZUVOSchedTaskGetByID(71270630, t.get()));
    EXPECT_STREQ("Poweron 0", t->szName);
}

TEST(PowerConfFile, ReadingAList)
{
    ZUVO_AUTOPOWER_SCHED e[ZUVO_AUTOPOWER_MAX_ENTRIES];
    EXPECT_EQ(0, ZUVOAutoPowerConfGet(0, 100, e));

    // Lines that do not begin with a digit are passed over; the next header ends the list.
    WriteFile(kConf, "[Power On schedule]\nabc\n-5\n" + Packed(1, 2, 7, 0) + "\n" + Packed(0, 127, 255, 3) +
                         "[Power Off schedule]\n" + Packed(1, 32, 23, 0));
    ASSERT_EQ(2, ZUVOAutoPowerConfGet(0, 100, e));
    EXPECT_EQ(1, e[0].enabled);
    EXPECT_EQ(2, e[0].mask);
    EXPECT_EQ(7, e[0].hour);
    EXPECT_EQ(255, e[1].hour); // whole bytes are read back
    EXPECT_EQ(1, ZUVOAutoPowerConfGet(0, 1, e));
    ASSERT_EQ(1, ZUVOAutoPowerConfGet(1, 100, e));
    EXPECT_EQ(32, e[0].mask);

    // A list whose header is missing cannot be read, and no code tells more.
    WriteFile(kConf, "[Power On schedule]\n" + Packed(1, 2, 7, 0));
    ZUVLCErrSet(0);
    EXPECT_EQ(-1, ZUVOAutoPowerConfGet(1, 100, e));
    EXPECT_EQ(0, ZUVLCErrGet());
}

TEST(PowerConfFile, WritingOneListKeepsTheOther)
{
    WriteFile(kConf, ConfText({Packed(1, 127, 6, 30)}, {"garbage\n", Packed(0, 1, 2, 3)}));
    ZUVO_AUTOPOWER_SCHED off[] = {{1, 32, 23, 0}, {1, 0xFF, 40, 70}};
    ASSERT_EQ(3, ZUVOAutoPowerConfSet(1, 2, off));
    // Each field is cut to its width: hour 40 is stored as 8.
    EXPECT_EQ(ConfText({Packed(1, 127, 6, 30)}, {Packed(1, 32, 23, 0), Packed(1, 127, 8, 6)}), ReadFile(kConf));

    ASSERT_EQ(2, ZUVOAutoPowerConfSet(0, 0, nullptr));
    EXPECT_EQ(ConfText({}, {Packed(1, 32, 23, 0), Packed(1, 127, 8, 6)}), ReadFile(kConf));

    // Without a file, or without the other list's header, the other list is empty.
    unlink(kConf);
    ASSERT_EQ(1, ZUVOAutoPowerConfSet(0, 1, off));
    EXPECT_EQ(ConfText({Packed(1, 32, 23, 0)}, {}), ReadFile(kConf));
}

// A link planted at the old fixed temporary name must not make root write through it.
TEST(PowerConfFile, ARewriteWritesThroughNoPlantedLink)
{
    WriteFile("/etc/victim", "keep\n");
    ASSERT_EQ(0, symlink("/etc/victim", "/tmp/power_sched.conf.tmp"));
    ZUVO_AUTOPOWER_SCHED on[] = {{1, 127, 6, 30}};
    ASSERT_EQ(1, ZUVOAutoPowerConfSet(0, 1, on));
    EXPECT_EQ("keep\n", ReadFile("/etc/victim"));
    EXPECT_EQ(ConfText({Packed(1, 127, 6, 30)}, {}), ReadFile(kConf));
    std::vector<std::string> etc = ListDir("/etc");
    for (const auto &name : etc) {
        EXPECT_EQ(std::string::npos, name.find("power_sched.conf.")) << name;
    }
}

TEST(PowerBackend, SavingEntries)
{
    WriteFile(kConf, ConfText({Packed(1, 127, 6, 30)}, {Packed(1, 32, 23, 0), Packed(0, 1, 1, 1)}));
    // The kind comes from the id: a power-on task saved under a power-off id goes into the power-off list.
    Task t = PowerTask("poweron", 1, "1000000", 5, 15);
    EXPECT_EQ(1, zuvoautopower_save(90322300, t.get()));
    EXPECT_EQ(ConfText({Packed(1, 127, 6, 30)}, {Packed(1, 1, 5, 15), Packed(0, 1, 1, 1)}), ReadFile(kConf));
    // An id without an entry appends it.
    EXPECT_EQ(1, zuvoautopower_save(70010000, t.get()));
    EXPECT_EQ(ConfText({Packed(1, 127, 6, 30), Packed(1, 1, 5, 15)}, {Packed(1, 1, 5, 15), Packed(0, 1, 1, 1)}),
              ReadFile(kConf));
    // Removing moves the later entries up; removing what is not there, or no power id, changes nothing.
    EXPECT_EQ(1, zuvoautopower_save(90010515, nullptr));
    EXPECT_EQ(0, zuvoautopower_save(90010515, nullptr));
    EXPECT_EQ(0, zuvoautopower_save(12, t.get()));
    EXPECT_EQ(ConfText({Packed(1, 127, 6, 30), Packed(1, 1, 5, 15)}, {Packed(0, 1, 1, 1)}), ReadFile(kConf));

    // A time no clock shows is refused, the file untouched: it would be kept cut to its bits and name no entry.
    std::string before = ReadFile(kConf);
    for (auto [hour, minute] : {std::pair{24, 0}, std::pair{40, 0}, std::pair{6, 60}}) {
        Task bad = PowerTask("poweron", 1, "1111111", hour, minute);
        ZUVLCErrSet(0);
        EXPECT_EQ(-1, zuvoautopower_save(71270630, bad.get()));
        EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
    }
    EXPECT_EQ(before, ReadFile(kConf));
    EXPECT_TRUE(SyslogContains(" Convert to autopower schedule failed. "));
}

// The hundred-and-first entry would be written but never read again, and lost at the next rewrite.
TEST(PowerBackend, AFullListTakesNoMoreEntries)
{
    std::vector<std::string> on;
    for (int i = 0; i < ZUVO_AUTOPOWER_MAX_ENTRIES; ++i) {
        on.push_back(Packed(1, 1 + i % 100, i % 24, i % 60));
    }
    WriteFile(kConf, ConfText(on, {}));
    std::string before = ReadFile(kConf);
    Task t = PowerTask("poweron", 1, "1111111", 23, 59);
    EXPECT_EQ(-1, zuvoautopower_save(71272359, t.get()));
    EXPECT_EQ(before, ReadFile(kConf));
    // Replacing an entry of a full list still works.
    EXPECT_EQ(1, zuvoautopower_save(70010000, t.get()));
    ZUVO_AUTOPOWER_SCHED e[ZUVO_AUTOPOWER_MAX_ENTRIES];
    ASSERT_EQ(100, ZUVOAutoPowerConfGet(0, 100, e));
    EXPECT_EQ(127, e[0].mask);
}

TEST(PowerBackend, CreateNeedsPowerOnOrOff)
{
    WriteFile(kConf, ConfText({}, {}));
    Task t = PowerTask("reboot", 1, "1111111", 6, 30);
    ZUVLCErrSet(0);
    EXPECT_EQ(-1, zuvoautopower_create(t.get()));
    EXPECT_EQ(0, ZUVLCErrGet());
    EXPECT_TRUE(SyslogContains(" Invalid app args for power [reboot]"));
    EXPECT_EQ(ConfText({}, {}), ReadFile(kConf));
}

TEST(PowerBackend, DefaultsOfAPowerTask)
{
    Task t = ZeroTask();
    t->backend = ZUVO_SCHED_BACKEND_AUTOPOWER;
    ASSERT_EQ(0, ZUVOSchedTaskGetDefault(t.get()));
    EXPECT_EQ(-1, t->id);
    EXPECT_STREQ("Power", t->szName);
    EXPECT_EQ(ZUVO_SCHED_STATE_ENABLED, t->state);
    EXPECT_EQ(ZUVO_SCHED_TYPE_DAILY, t->type);
    EXPECT_STREQ("#schedule:power_on_off#", t->szAppName);
    EXPECT_STREQ("", t->szApp);
    EXPECT_STREQ("", t->szCmd);
    EXPECT_EQ(0u, t->runHour);
    EXPECT_EQ(0u, t->startYear);
    // No id of the ordinary store is taken for it.
    EXPECT_FALSE(Exists("/tmp/scheduled_tasks"));
}

TEST(PowerBackend, ListingFiltersAndAppends)
{
    WriteFile(kConf, ConfText({Packed(1, 127, 6, 30), Packed(0, 127, 7, 0)}, {Packed(1, 32, 23, 0)}));
    TaskList list;
    list.head = ZeroTask().release();
    list.head->id = 5;
    EXPECT_EQ(2, zuvoautopower_list(&list.head, [](const ZUVO_SCHED_TASK *t) { return t->state; }));
    auto items = list.Items();
    ASSERT_EQ(3u, items.size());
    EXPECT_EQ(5, items[0]->id);
    // The passing tasks come in reverse order.
    EXPECT_EQ(90322300, items[1]->id);
    EXPECT_EQ(71270630, items[2]->id);

    // A list that cannot be read makes the listing fail and add nothing.
    WriteFile(kConf, "[Power On schedule]\n");
    TaskList none;
    EXPECT_EQ(-1, zuvoautopower_list(&none.head, nullptr));
    EXPECT_EQ(nullptr, none.head);
    EXPECT_TRUE(SyslogContains(" Get auto poweron conf failed. "));
}

TEST(PowerBackend, RunOnlyPowersOff)
{
    const std::string program = "/usr/zuvo/bin/zuvo_poweroff_feasible_check";
    InstallScriptTool(program, "exit 2");
    int status = 0;
    char comment[8] = "x";
    Task on = PowerTask("poweron", 1, "1111111", 6, 30);
    ASSERT_EQ(0, zuvoautopower_run(on.get(), &status, comment, sizeof comment));
    EXPECT_EQ(3, status);
    EXPECT_STREQ("", comment);
    EXPECT_TRUE(ToolCalls(program).empty());

    Task off = PowerTask("poweroff", 1, "1111111", 6, 30);
    std::strcpy(off->szCmd, "touch /tmp/injected");
    ASSERT_EQ(0, zuvoautopower_run(off.get(), &status, comment, sizeof comment));
    EXPECT_EQ(7, status);
    EXPECT_STREQ("2", comment);
    EXPECT_EQ(1u, ToolCalls(program).size());
    EXPECT_FALSE(Exists("/tmp/injected"));
    EXPECT_EQ(-1, zuvoautopower_run(off.get(), &status, comment, 0));
}

// An edit moves the entry to its new days and time, and the task then carries the id of its new entry.
TEST(PowerBackend, AnEditGivesTheTaskItsNewId)
{
    WriteFile(kConf, ConfText({}, {Packed(1, 32, 23, 0)}));
    WriteFile("/dev/zuvobios", "");
    WriteFile("/etc/crontab", "");
    Task t = PowerTask("poweroff", 1, "0000011", 22, 15);
    t->id = 90322300;
    ASSERT_EQ(0, zuvoautopower_edit(t.get()));
    EXPECT_EQ(ConfText({}, {Packed(1, 96, 22, 15)}), ReadFile(kConf));
    EXPECT_EQ(90962215, t->id);
    Task looked = ZeroTask();
    EXPECT_EQ(1, zuvoautopower_get_by_id(t->id, looked.get()));
}

namespace {

constexpr char kCrontab[] = "/etc/crontab";
const std::string kForeign = "10\t2\t*\t*\t*\troot\t/usr/zuvo/bin/other\n";
const std::string kOffLine = "\troot\t/usr/zuvo/bin/zuvo_poweroff_feasible_check\n";

// The stand-in BIOS device and the files a sync reads.
void PowerAppliance(const std::string &crontab)
{
    WriteFile("/dev/zuvobios", "");
    WriteFile(kCrontab, crontab);
}

} // namespace

// The power-off lines are rebuilt from the enabled power-off entries in list order, whatever lines were there;
// an entry crond could not run costs no other entry its line; the power-on entries reach the hardware.
TEST(PowerSync, CrontabAndHardwareFollowTheFile)
{
    PowerAppliance("0\t2\t*\t*\t0" + kOffLine + kForeign + "# 5\t5\t*\t*\t*" + kOffLine + "1\t1\t*\t*\t1" + kOffLine);
    WriteFile(kConf, ConfText({Packed(1, 127, 6, 30), Packed(0, 1, 7, 0)},
                              {Packed(1, 32, 23, 0), Packed(0, 2, 1, 1), Packed(1, 0, 4, 0), Packed(1, 65, 8, 5)}));
    CrondHelper crond;
    ASSERT_EQ(0, zuvoautopower_sync());
    EXPECT_EQ(kForeign + "# 5\t5\t*\t*\t*" + kOffLine + "0\t23\t*\t*\t5" + kOffLine + "5\t8\t*\t*\t0,6" + kOffLine,
              ReadFile(kCrontab));
    EXPECT_LE(1, crond.Hups());
    EXPECT_TRUE(SyslogContains(" Skip invalid power off schedule [0 4:0]"));
    std::string hw = ReadFile("/.standin/bios/power_on");
    ASSERT_EQ(308u, hw.size());
    // The record goes to the kernel of the same machine, in its order.
    ZUVO_AUTOPOWER_HW_SCHED set{};
    std::memcpy(&set, hw.data(), sizeof set);
    EXPECT_EQ(1, set.count); // one enabled power-on entry
}

TEST(PowerSync, TasksAreCreatedAndDeletedThroughTheDispatcher)
{
    PowerAppliance(kForeign);
    Task t = PowerTask("poweroff", 1, "0000010", 23, 0);
    t->backend = ZUVO_SCHED_BACKEND_AUTOPOWER;
    ASSERT_EQ(0, ZUVOSchedTaskCreate(t.get()));
    EXPECT_EQ(90322300, t->id);
    EXPECT_STREQ("Power task", t->szName);
    EXPECT_EQ(ConfText({}, {Packed(1, 32, 23, 0)}), ReadFile(kConf));
    EXPECT_EQ(kForeign + "0\t23\t*\t*\t5" + kOffLine, ReadFile(kCrontab));
    // The same entry again replaces itself.
    ASSERT_EQ(0, zuvoautopower_create(t.get()));
    EXPECT_EQ(ConfText({}, {Packed(1, 32, 23, 0)}), ReadFile(kConf));

    t->runHour = 22;
    ASSERT_EQ(0, ZUVOSchedTaskEdit(t.get()));
    EXPECT_EQ(kForeign + "0\t22\t*\t*\t5" + kOffLine, ReadFile(kCrontab));
    EXPECT_EQ(1, zuvoautopower_delete(t->id));
    EXPECT_EQ(0, zuvoautopower_delete(t->id));
    EXPECT_EQ(kForeign, ReadFile(kCrontab));
    EXPECT_EQ(ConfText({}, {}), ReadFile(kConf));
}

// A failed synchronisation after a stored change reports the failure; the file keeps the change.
TEST(PowerSync, AFailedHardwareSetFailsTheChange)
{
    PowerAppliance(kForeign);
    WriteFile("/.standin/bios/c1344b13.fail", "");
    Task t = PowerTask("poweron", 1, "1111111", 6, 30);
    EXPECT_EQ(-1, zuvoautopower_create(t.get()));
    EXPECT_TRUE(SyslogContains(" set auto poweron failed. "));
    EXPECT_TRUE(SyslogContains(" sync power hw failed. "));
    EXPECT_EQ(ConfText({Packed(1, 127, 6, 30)}, {}), ReadFile(kConf));
}

// A failed power-on step must not leave a deleted power-off time in the crontab: the lines are rebuilt all the
// same, and the failure is reported.
TEST(PowerSync, AFailedHardwareSetStillRebuildsThePowerOffLines)
{
    PowerAppliance(kForeign + "0\t2\t*\t*\t0" + kOffLine);
    WriteFile(kConf, ConfText({Packed(1, 127, 6, 30)}, {Packed(1, 32, 23, 0)}));
    WriteFile("/.standin/bios/c1344b13.fail", "");
    EXPECT_EQ(-1, zuvoautopower_sync());
    EXPECT_EQ(kForeign + "0\t23\t*\t*\t5" + kOffLine, ReadFile(kCrontab));
}

// A file that lacks the power-off list's header (one that only ever held power-on times) has an empty list:
// a first power-off entry is stored, and the synchronisation removes the stale lines.
TEST(PowerSync, AMissingHeaderIsAnEmptyList)
{
    PowerAppliance(kForeign + "0\t2\t*\t*\t0" + kOffLine);
    WriteFile(kConf, "[Power On schedule]\n");
    ASSERT_EQ(0, zuvoautopower_sync());
    EXPECT_EQ(kForeign, ReadFile(kCrontab));
    Task t = PowerTask("poweroff", 1, "0000010", 23, 0);
    EXPECT_EQ(1, zuvoautopower_save(90322300, t.get()));
    EXPECT_EQ(ConfText({}, {Packed(1, 32, 23, 0)}), ReadFile(kConf));
}

// The power backend's changes hold the store's lock, as the ordinary backend's do: a change waits for a
// writer that holds it and starts from what that writer left.
TEST(PowerBackend, AChangeWaitsForTheStoresLock)
{
    PowerAppliance(kForeign);
    MakeDirs("/usr/zuvo/etc");
    WriteFile(kConf, ConfText({}, {}));
    int ready[2];
    int release[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(release));
    pid_t writer = fork();
    if (writer == 0) {
        int fd = open("/usr/zuvo/etc", O_RDONLY | O_DIRECTORY);
        flock(fd, LOCK_EX);
        WriteFile(kConf, ConfText({}, {Packed(1, 1, 1, 1)}));
        char c = 1;
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        // The other writer's entry goes in last, while it still holds the lock.
        WriteFile(kConf, ConfText({}, {Packed(1, 1, 1, 1), Packed(1, 2, 2, 2)}));
        _exit(0);
    }
    char c;
    ASSERT_EQ(1, read(ready[0], &c, 1));
    std::thread change([] {
        Task t = PowerTask("poweroff", 1, "0000010", 23, 0);
        EXPECT_EQ(1, zuvoautopower_save(90322300, t.get()));
    });
    const bool waited = zuvo::test::WaitForBlockedLocker("/usr/zuvo/etc");
    ASSERT_EQ(1, write(release[1], &c, 1));
    int status = 0;
    waitpid(writer, &status, 0);
    change.join();
    EXPECT_TRUE(waited) << "the change never waited for the writer's lock";
    EXPECT_EQ(ConfText({}, {Packed(1, 1, 1, 1), Packed(1, 2, 2, 2), Packed(1, 32, 23, 0)}), ReadFile(kConf));
}
