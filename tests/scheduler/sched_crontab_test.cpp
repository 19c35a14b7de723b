#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/race_point.h"
#include "scheduler/backends/backend.h"
#include "scheduler/backends/backend_zuvoschedule.h"
#include "tests/support/sandbox.h"
#include "tests/support/sched_fixture.h"
#include "tests/support/second_writer.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvosched/sched_backend.h"
#include "zuvosched/sched_enum.h"
#include "zuvosched/sched_store.h"
#include "zuvosched/sched_task.h"
#include "zuvoservices/crontab.h"

using namespace zuvo::test;

namespace {

constexpr char kForeign[] = "# m h dom mon dow user command\n"
                            "SHELL=/bin/sh\n"
                            "#0\t1\t*\t*\t*\troot\t/tmp/zuvoschedtask --run id=99\n"
                            "0\t2\t*\t*\t0\troot\t/usr/zuvo/bin/zuvo_poweroff_feasible_check\n"
                            "5\t5\t*\t*\t*\troot\t/usr/bin/true /tmp/zuvoschedtask\n"
                            "30\t4\t*\t*\t*\troot\t/usr/zuvo/bin/backup";

// The lines of the crontab that name the task runner, in file order.
std::vector<std::string> TaskLines()
{
    std::vector<std::string> lines;
    std::string text = ReadFile("/etc/crontab");
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.find("/tmp/zuvoschedtask") != std::string::npos) {
            lines.push_back(line);
        }
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

struct LineCase {
    const char *what;
    int type;
    const char *week;
    unsigned hour, min, repeat, last, day, month;
    const char *line; // without the command; NULL: no line
};

// The line of each kind of task, and the tasks that crond could not run, which get none.
TEST(SchedCrontabLine, OneLinePerEnabledTask)
{
    const LineCase cases[] = {
        {"weekly Monday and Friday", 2, "0100010", 6, 30, 0, 0, 0, 0, "30\t6\t*\t*\t1,5"},
        {"daily, repeated", 1, "1111111", 8, 15, 3, 20, 0, 0, "15\t8,11,14,17,20\t*\t*\t*"},
        {"last work hour before run hour", 1, "1111111", 22, 0, 3, 5, 0, 0, "0\t22\t*\t*\t*"},
        {"once", 0, "1111111", 0, 5, 0, 0, 24, 12, "5\t0\t24\t12\t*"},
        {"yearly", 4, "1111111", 0, 5, 0, 0, 24, 12, "5\t0\t24\t12\t*"},
        {"monthly", 3, "1111111", 0, 5, 0, 0, 24, 12, "5\t0\t24\t*\t*"},
        {"repeated to a huge last hour", 1, "1111111", 1, 0, 8, 4294967295u, 0, 0, "0\t1,9,17\t*\t*\t*"},
        {"every hour", 1, "1111111", 0, 0, 1, 23, 0, 0,
         "0\t0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23\t*\t*\t*"},
        {"a step beyond the day", 1, "1111111", 17, 0, 4294967295u, 23, 0, 0, "0\t17\t*\t*\t*"},
        {"week without a run day", 2, "0000000", 6, 30, 0, 0, 0, 0, nullptr},
        {"once without a start date", 0, "1111111", 0, 0, 0, 0, 0, 0, nullptr},
        {"monthly on day 0", 3, "1111111", 0, 0, 0, 0, 0, 5, nullptr},
        {"yearly in month 13", 4, "1111111", 0, 0, 0, 0, 1, 13, nullptr},
        {"run hour 24", 1, "1111111", 24, 0, 0, 0, 0, 0, nullptr},
        {"run minute 60", 1, "1111111", 3, 60, 0, 0, 0, 0, nullptr},
    };
    for (const LineCase &c : cases) {
        WriteFile("/etc/crontab", "");
        Task t = ZeroTask();
        t->id = 4;
        t->state = ZUVO_SCHED_STATE_ENABLED;
        t->type = c.type;
        std::strcpy(t->szWeek, c.week);
        t->runHour = c.hour;
        t->runMin = c.min;
        t->repeatHour = c.repeat;
        t->lastWorkHour = c.last;
        t->startDay = c.day;
        t->startMonth = c.month;
        ASSERT_EQ(0, zuvoschedule_crontab_sync(t.get())) << c.what;
        std::vector<std::string> expected;
        if (c.line != nullptr) {
            expected.push_back(std::string(c.line) + "\troot\t/tmp/zuvoschedtask --run id=4");
        }
        EXPECT_EQ(expected, TaskLines()) << c.what;
        if (c.line == nullptr) {
            EXPECT_TRUE(SyslogContains(" Task [4] gets no crontab line: its ")) << c.what;
        }
    }
}

// A rewrite drops every line that names the task runner, keeps every other line where it was, with the old
// owner and mode, ends an open last line, writes the enabled tasks by id and tells crond.
TEST(SchedCrontabSync, KeepsForeignLinesAndTellsCrond)
{
    MakeDirs("/usr/zuvo/etc");
    WriteFile("/etc/crontab", kForeign, 0600);
    CrondHelper crond;
    auto section = [](int id, const char *state) {
        return "[" + std::to_string(id) + "]\nid=" + std::to_string(id) +
               "\nname=n\napp=a\napp name=b\naction=c\ncmd=dHJ1ZQ==\nrun hour=" + std::to_string(id) +
               "\nrun min=0\nstate=" + state + "\ntype=daily\n";
    };
    WriteFile("/tmp/scheduled_tasks", section(5, "enabled") + section(2, "enabled") + section(3, "disabled"));
    ASSERT_EQ(0, zuvoschedule_sync());
    std::string expected = "# m h dom mon dow user command\n"
                           "SHELL=/bin/sh\n"
                           "0\t2\t*\t*\t0\troot\t/usr/zuvo/bin/zuvo_poweroff_feasible_check\n"
                           "30\t4\t*\t*\t*\troot\t/usr/zuvo/bin/backup\n"
                           "0\t2\t*\t*\t*\troot\t/tmp/zuvoschedtask --run id=2\n"
                           "0\t5\t*\t*\t*\troot\t/tmp/zuvoschedtask --run id=5\n";
    EXPECT_EQ(expected, ReadFile("/etc/crontab"));
    struct stat st;
    ASSERT_EQ(0, stat("/etc/crontab", &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);
    EXPECT_EQ(1, crond.Hups());

    // Removing the last enabled tasks leaves no scheduler line, and crond is still told.
    WriteFile("/tmp/scheduled_tasks", section(3, "disabled"));
    ASSERT_EQ(0, zuvoschedule_sync());
    EXPECT_TRUE(TaskLines().empty());
    EXPECT_EQ(2, crond.Hups());

    // A crond that cannot be signalled does not fail the rewrite.
    WriteFile("/var/run/crond.pid", "not a pid\n");
    EXPECT_EQ(0, zuvoschedule_crontab_sync(nullptr));
    EXPECT_TRUE(SyslogContains(" Failed to hup crond."));
}

// A schedule that another process writes while the sync has read the crontab and not yet put its rewrite in
// place stands afterwards.
TEST(SchedCrontabSync, AScheduleWrittenMeanwhileStays)
{
    WriteFile("/etc/crontab", "SHELL=/bin/sh\n");
    SecondWriterAt(zuvo::platform::kRaceLineEditRead, "/etc/crontab", [] {
        return ZUVOCrontabUpdate("/usr/bin/other", "0\t1\t*\t*\t*\troot\t/usr/bin/other", 0) == 0 ? 0 : 1;
    });
    EXPECT_EQ(0, zuvoschedule_crontab_sync(nullptr));
    EXPECT_EQ(SecondWriterFinish(), 0);
    EXPECT_EQ(ReadFile("/etc/crontab"), "SHELL=/bin/sh\n0\t1\t*\t*\t*\troot\t/usr/bin/other\n");
}

// The sync writes the lines of the tasks that a listing gives, sorted by id, tasks of one id in file order: a
// section that makes no task is left out and logged, and a task after another starts from nothing (an unknown
// type name leaves the type of a new record, "once", not that of the task before).
TEST(SchedCrontabSync, WritesTheLinesOfTheListedTasksById)
{
    MakeDirs("/usr/zuvo/etc");
    WriteFile("/etc/crontab", kForeign, 0600);
    auto section = [](int name, int id, const char *type, const char *extra) {
        return "[" + std::to_string(name) + "]\nid=" + std::to_string(id) +
               "\nname=n\napp=a\napp name=b\naction=c\ncmd=dHJ1ZQ==\nrun hour=" + std::to_string(name % 24) +
               "\nrun min=5\nstate=enabled\ntype=" + type + "\n" + extra;
    };
    WriteFile("/tmp/scheduled_tasks", section(8, 8, "daily", "") + section(4, 4, "weekly", "week=0100010\n") +
                                          section(6, 6, "fortnightly", "") + section(14, 4, "daily", "") +
                                          "[9]\nid=9\nname=n\nrun hour=1\nrun min=0\n" +
                                          section(2, 2, "daily", "cmd=not base64!\n") + section(1, 1, "daily", ""));

    // What the listing itself gives, put in id order and written.
    ZUVO_SCHED_TASK *listed = nullptr;
    ASSERT_EQ(5, zuvoschedule_list(&listed, nullptr));
    ZUVO_SCHED_TASK *forward = nullptr;
    while (listed != nullptr) {
        ZUVO_SCHED_TASK *next = listed->pNext;
        listed->pNext = forward;
        forward = listed;
        listed = next;
    }
    ASSERT_EQ(0, ZUVOSchedTaskListSort(&forward, "id", ZUVO_SCHED_SORT_ASCENDING));
    ASSERT_EQ(0, zuvoschedule_crontab_sync(forward));
    ZUVOSchedTaskListFree(&forward);
    const std::string fromList = ReadFile("/etc/crontab");

    WriteFile("/etc/crontab", kForeign, 0600);
    ASSERT_EQ(0, zuvoschedule_sync());
    EXPECT_EQ(fromList, ReadFile("/etc/crontab"));
    const std::vector<std::string> expected = {
        "5\t1\t*\t*\t*\troot\t/tmp/zuvoschedtask --run id=1",  "5\t4\t*\t*\t1,5\troot\t/tmp/zuvoschedtask --run id=4",
        "5\t14\t*\t*\t*\troot\t/tmp/zuvoschedtask --run id=4", "5\t6\t1\t1\t*\troot\t/tmp/zuvoschedtask --run id=6",
        "5\t8\t*\t*\t*\troot\t/tmp/zuvoschedtask --run id=8",
    };
    EXPECT_EQ(expected, TaskLines());
    EXPECT_TRUE(SyslogContains(" Get hash value failed. key:[app]."));
    EXPECT_TRUE(SyslogContains(" Base64 decoding failed. "));
}

// Without "/etc/crontab" the rewrite fails and leaves no file; a create or edit then reports -1 although the
// store holds the change.
TEST(SchedCrontabSync, AMissingCrontabFailsAfterTheStoreChanged)
{
    MakeDirs("/usr/zuvo/etc");
    ZUVLCErrSet(0);
    EXPECT_EQ(-1, zuvoschedule_crontab_sync(nullptr));
    EXPECT_EQ(ZUVLC_ERR_OPEN, ZUVLCErrGet());
    MakeDirs("/etc/crontab");
    EXPECT_EQ(-1, zuvoschedule_crontab_sync(nullptr));
    RemoveTree("/etc/crontab");

    ZUVO_SCHED_TASK *t = ZUVOSchedTaskAlloc();
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(-1, ZUVOSchedTaskSave(t));
    EXPECT_TRUE(SyslogContains(" sync crontab failed. [0x0900 "));
    EXPECT_TRUE(SyslogContains(" Add task failed. [0x0900 "));
    EXPECT_EQ(1, t->id);
    Task stored = ZeroTask();
    EXPECT_EQ(0, ZUVOSchedTaskLoad(1, stored.get()));
    EXPECT_STREQ("Task 1", stored->szName);
    t->runHour = 5;
    EXPECT_EQ(-1, ZUVOSchedTaskSave(t));
    EXPECT_EQ(0, ZUVOSchedTaskLoad(1, stored.get()));
    EXPECT_EQ(5u, stored->runHour);
    EXPECT_FALSE(Exists("/etc/crontab"));
    EXPECT_TRUE(TemporaryFilesIn("/etc").empty());
    ZUVOSchedTaskFree(t);
}

// The backend's operations through the public dispatchers, on a stored task.
TEST(SchedBackendOps, CreateEditDeleteThroughTheTable)
{
    MakeDirs("/usr/zuvo/etc");
    WriteFile("/etc/crontab", "SHELL=/bin/sh\n");
    CrondHelper crond;
    WriteTaskHookScript("/usr/libexec/task_edit/10watch", "1.0", "watch");
    ZUVO_SCHED_TASK *t = ZUVOSchedTaskAlloc();
    ASSERT_NE(nullptr, t);
    t->szName[0] = '\0';
    ASSERT_EQ(0, ZUVOSchedTaskCreate(t));
    EXPECT_EQ(1, t->id);
    EXPECT_STREQ("Task 1", t->szName);
    EXPECT_EQ(std::vector<std::string>{"0\t0\t*\t*\t*\troot\t/tmp/zuvoschedtask --run id=1"}, TaskLines());

    // The edit hook sees the stored task as ORG_ and the edited one as NEW_.
    t->runHour = 7;
    std::strcpy(t->szName, "edited");
    ASSERT_EQ(0, ZUVOSchedTaskEdit(t));
    auto runs = HookRuns("watch");
    ASSERT_EQ(2u, runs.size());
    for (auto &run : runs) {
        EXPECT_EQ("Task 1", run.vars["ORG_NAME"]);
        EXPECT_EQ("0", run.vars["ORG_HOUR"]);
        EXPECT_EQ("edited", run.vars["NEW_NAME"]);
        EXPECT_EQ("7", run.vars["NEW_HOUR"]);
    }
    EXPECT_EQ("0", runs[1].vars["RESULT"]);
    EXPECT_EQ(std::vector<std::string>{"0\t7\t*\t*\t*\troot\t/tmp/zuvoschedtask --run id=1"}, TaskLines());

    // A task of backend 7 whose id is stored: the hook runs around an edit that no backend can make.
    t->backend = 7;
    ZUVLCErrSet(0);
    EXPECT_EQ(-1, ZUVOSchedTaskEdit(t));
    EXPECT_EQ(ZUVLC_ERR_NOT_FOUND, ZUVLCErrGet());
    runs = HookRuns("watch");
    ASSERT_EQ(4u, runs.size());
    EXPECT_EQ("0", runs[2].vars["RESULT"]);
    EXPECT_EQ("-1", runs[3].vars["RESULT"]);
    EXPECT_EQ("7", runs[3].vars["NEW_BACKEND"]);
    EXPECT_EQ("-2", runs[3].vars["ORG_BACKEND"]);

    int hups = crond.Hups();
    EXPECT_EQ(0, zuvoschedule_delete(2));
    EXPECT_EQ(hups, crond.Hups());
    EXPECT_EQ(1, zuvoschedule_delete(1));
    EXPECT_TRUE(TaskLines().empty());
    EXPECT_EQ(hups + 1, crond.Hups());
    ZUVOSchedTaskFree(t);

    ZUVO_SCHED_BACKEND record{};
    record.id = -2;
    ASSERT_EQ(0, zuvoschedule_init("zuvoschedule", &record));
    EXPECT_EQ(-2, record.id);
    EXPECT_EQ(nullptr, record.owns_id);
    EXPECT_EQ(&zuvoschedule_delete, record.remove);
    EXPECT_EQ(&zuvoschedule_list, record.list);
    EXPECT_EQ(&zuvoschedule_run, record.run);
}

// A run of the task's command and the status and comment it reports.
TEST(SchedRun, StatusAndCommentOfTheCommand)
{
    struct Case {
        const char *cmd;
        size_t cbComment;
        int status;
        const char *comment;
    } cases[] = {
        {"true", 8, 3, ""},
        {"exit 3", 8, 7, "3"},
        {"exit 200", 2, 7, "2"},
        {"kill -9 $$", 8, 6, "9"},
        {"/no/such/program", 8, 7, "127"},
    };
    for (const Case &c : cases) {
        Task t = ZeroTask();
        std::strcpy(t->szCmd, c.cmd);
        int status = 0;
        char comment[8] = "old";
        ASSERT_EQ(0, zuvoschedule_run(t.get(), &status, comment, c.cbComment)) << c.cmd;
        EXPECT_EQ(c.status, status) << c.cmd;
        EXPECT_STREQ(c.comment, comment) << c.cmd;
    }
    Task t = ZeroTask();
    int status = 0;
    char comment[4];
    struct Refusal {
        int result;
        const char *expr;
    } refusals[] = {
        {zuvoschedule_run(nullptr, &status, comment, 4), "((void *)0) != pTask"},
        {zuvoschedule_run(t.get(), nullptr, comment, 4), "((void *)0) != pStatusCode"},
        {zuvoschedule_run(t.get(), &status, nullptr, 4), "((void *)0) != szComment"},
        {zuvoschedule_run(t.get(), &status, comment, 0), "0 < cbComment"},
    };
    for (const Refusal &r : refusals) {
        EXPECT_EQ(-1, r.result);
        EXPECT_TRUE(SyslogContains(std::string("Invaild Argument (") + r.expr + ")=[0]")) << r.expr;
    }
}

} // namespace
