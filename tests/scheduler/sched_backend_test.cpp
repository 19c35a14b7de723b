/*
 * Exercises the table of scheduler backends, the dispatchers that choose one for a task, and the
 * hook scripts run around a create or an edit. A test builds a task in memory, calls an entry
 * point and judges the return value, the last error, the syslog and the recorded hook runs. The
 * edit test replaces operations in the shared table after registration, so that found, missed and
 * failed lookups can be staged without a store. The plugin tests go beneath the dispatchers and
 * drive init, run and exit on a context themselves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "scheduler/backends/backend.h"
#include "scheduler/sched_internal.h"
#include "tests/support/sandbox.h"
#include "tests/support/sched_fixture.h"
#include "zuvocore/err.h"
#include "zuvosched/sched_backend.h"
#include "zuvosched/sched_plugin.h"
#include "zuvosched/sched_task.h"

using namespace zuvo::test;

namespace {

Task NewTask(long backend, long id)
{
    Task t = ZeroTask();
    t->backend = static_cast<int32_t>(backend);
    t->id = static_cast<int32_t>(id);
    return t;
}

// The scripts of an event: one that fits the module and records its runs, one written for another version.
void WriteHooks(const std::string &event)
{
    WriteTaskHookScript("/usr/libexec/" + event + "/10watch", "1.0", "watch");
    WriteTaskHookScript("/usr/local/libexec/" + event + "/20other", "2.0", "other");
}

TEST(SchedBackend, InitRegistersBothBackendsOnce)
{
    ASSERT_EQ(0, ZUVOSchedBackendInit());
    auto &table = zuvo::sched::gBackends;
    ASSERT_EQ(2, table.count);
    // The positions count as well as the ids: the edit test below patches records[0] as the
    // schedule backend and records[1] as the power backend.
    EXPECT_EQ(-2, table.records[0].id);
    EXPECT_STREQ("zuvoschedule", table.records[0].szName);
    EXPECT_EQ(-3, table.records[1].id);
    EXPECT_STREQ("zuvoautopower", table.records[1].szName);
    // A repeated init succeeds without appending, so the count stays 2 instead of growing to 4.
    EXPECT_EQ(0, ZUVOSchedBackendInit());
    EXPECT_EQ(2, table.count);
}

TEST(SchedBackend, RegistrationChecksItsName)
{
    ZUVO_SCHED_BACKEND record{};
    // Preset to show that a backend's init does not touch the id: -2 is still there after
    // zuvoautopower_init has filled in the name, although the table lists that backend under -3.
    record.id = -2;
    EXPECT_EQ(-1, zuvoschedule_init("zuvoautopower", &record));
    EXPECT_TRUE(SyslogContains(" backend name is mismatch for zuvoschedule!! [zuvoautopower]"));
    EXPECT_EQ(-1, zuvoautopower_init("zuvoschedule", &record));
    EXPECT_TRUE(SyslogContains(" backend name is mismatch for zuvoautopower!! [zuvoschedule]"));
    EXPECT_EQ(nullptr, record.szName);
    EXPECT_EQ(-1, zuvoschedule_init(nullptr, &record));
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != szName)=[0]"));
    EXPECT_EQ(-1, zuvoautopower_init("zuvoautopower", nullptr));
    EXPECT_TRUE(SyslogContains("Invaild Argument (NULL != pBackend)=[0]"));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
    ASSERT_EQ(0, zuvoautopower_init("zuvoautopower", &record));
    EXPECT_EQ(-2, record.id);
    EXPECT_STREQ("zuvoautopower", record.szName);
}

// A backend id that no record has: defaults, create and edit answer 0x2000; a failed create tells the
// "task_create" scripts in their post phase with RESULT -1.
TEST(SchedDispatch, ABackendNobodyHas)
{
    WriteHooks("task_create");
    Task t = NewTask(7, 12);
    std::strcpy(t->szName, "created");

    ZUVLCErrSet(0);
    EXPECT_EQ(-1, ZUVOSchedTaskGetDefault(t.get()));
    EXPECT_EQ(ZUVLC_ERR_NOT_FOUND, ZUVLCErrGet());
    EXPECT_TRUE(SyslogContains(" No get_default backend (7) is found for task [12] "));

    ZUVLCErrSet(0);
    EXPECT_EQ(-1, ZUVOSchedTaskCreate(t.get()));
    EXPECT_EQ(ZUVLC_ERR_NOT_FOUND, ZUVLCErrGet());
    EXPECT_TRUE(SyslogContains(" No create backend (7) is found for task [12] "));
    auto runs = HookRuns("watch");
    // A single run means that the refused create had no pre phase.
    ASSERT_EQ(1u, runs.size());
    EXPECT_EQ("--post", runs[0].phase);
    EXPECT_EQ("-1", runs[0].vars["RESULT"]);
    EXPECT_EQ("12", runs[0].vars["NEW_TASK_ID"]);
    EXPECT_EQ("created", runs[0].vars["NEW_NAME"]);
    // A create has no stored task to show. count() is used because operator[] would insert the
    // name it looks for.
    EXPECT_EQ(0u, runs[0].vars.count("ORG_TASK_ID"));
    EXPECT_TRUE(HookRuns("other").empty());

    // An ordinary task gets the defaults of its backend.
    Task ordinary = NewTask(-2, 12);
    EXPECT_EQ(0, ZUVOSchedTaskGetDefault(ordinary.get()));
    EXPECT_EQ(-1, ordinary->id);
    EXPECT_STREQ("Task 1", ordinary->szName);
}

TEST(SchedDispatch, ALookupNobodyAnswersAndAnEditOfNoStoredTask)
{
    WriteHooks("task_edit");
    Task t = NewTask(-2, 3);
    ZUVLCErrSet(0);
    EXPECT_EQ(-1, ZUVOSchedTaskGetByID(3, t.get()));
    EXPECT_EQ(ZUVLC_ERR_NOT_FOUND, ZUVLCErrGet());
    EXPECT_TRUE(SyslogContains(" No get_by_id backend is found for task [3] "));

    ClearSyslog();
    EXPECT_EQ(-1, ZUVOSchedTaskEdit(t.get()));
    EXPECT_EQ(ZUVLC_ERR_NOT_FOUND, ZUVLCErrGet());
    // The edit first looks up the stored task and logs the error which that lookup left, so the
    // message names the lookup's source file.
    EXPECT_TRUE(SyslogContains(" get task failed. id:[3] [0x2000 sched_task_get_by_id.cpp:"));
    // Without a stored task the edit stops before the pre phase, so there is no run at all.
    EXPECT_TRUE(HookRuns("watch").empty());

    // All four calls happen while the list is built; the loop just checks their results, and the
    // syslog search below is satisfied by any one of them.
    for (auto result : {ZUVOSchedTaskGetByID(3, nullptr), ZUVOSchedTaskCreate(nullptr), ZUVOSchedTaskEdit(nullptr),
                        ZUVOSchedTaskGetDefault(nullptr)}) {
        EXPECT_EQ(-1, result);
    }
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != pTask)=[0]"));
}

// Backend operations of the tests' own, put into the registered records to show the dispatch around them.
int gStoredLookups = 0;
// Follows the lookup contract the dispatcher relies on: 1 with the record filled for a hit, 0 for
// a miss, and -1 with the error set for a failure, as in FailingLookup. The counter shows how
// often it was asked.
int StoredLookup(long id, ZUVO_SCHED_TASK *pTask)
{
    ++gStoredLookups;
    if (id != 5) {
        return 0;
    }
    pTask->id = 5;
    pTask->backend = -2;
    std::strcpy(pTask->szName, "stored name that is longer than thirty-one characters");
    pTask->runHour = 4;
    return 1;
}
int FailingLookup(long, ZUVO_SCHED_TASK *)
{
    ZUVLCErrSetEx(0x0A00, "fake.cpp", 1);
    return -1;
}
int OwnsNothing(long)
{
    return 0;
}
int EditResult = 0;
int Edit(ZUVO_SCHED_TASK *)
{
    return EditResult;
}

TEST(SchedDispatch, AnEditIsWatchedBeforeAndAfter)
{
    WriteHooks("task_edit");
    ASSERT_EQ(0, ZUVOSchedBackendInit());
    auto &table = zuvo::sched::gBackends;
    // The power backend claims no id, so its failing lookup is never asked.
    table.records[1].owns_id = OwnsNothing;
    table.records[1].get_by_id = FailingLookup;
    table.records[0].get_by_id = StoredLookup;
    // First without an edit operation: the hook still sees the outcome.
    table.records[0].edit = nullptr;

    Task edited = NewTask(-2, 5);
    std::strcpy(edited->szName, "new");
    edited->runHour = 6;
    EXPECT_EQ(-1, ZUVOSchedTaskEdit(edited.get()));
    EXPECT_EQ(ZUVLC_ERR_NOT_FOUND, ZUVLCErrGet());
    EXPECT_TRUE(SyslogContains(" No edit backend (-2) is found for task [5] "));
    auto runs = HookRuns("watch");
    ASSERT_EQ(2u, runs.size());
    EXPECT_EQ("--pre", runs[0].phase);
    // Nothing has been tried yet in the pre phase, so RESULT is 0 there and tells no outcome.
    EXPECT_EQ("0", runs[0].vars["RESULT"]);
    EXPECT_EQ("--post", runs[1].phase);
    EXPECT_EQ("-1", runs[1].vars["RESULT"]);
    for (auto &run : runs) {
        EXPECT_EQ("5", run.vars["ORG_TASK_ID"]);
        // The name is cut to 31 characters: the 53 of the stored name end right after "than".
        EXPECT_EQ("stored name that is longer than", run.vars["ORG_NAME"]);
        EXPECT_EQ("4", run.vars["ORG_HOUR"]);
        EXPECT_EQ("new", run.vars["NEW_NAME"]);
        EXPECT_EQ("6", run.vars["NEW_HOUR"]);
        EXPECT_EQ("-2", run.vars["NEW_BACKEND"]);
    }
    EXPECT_TRUE(HookRuns("other").empty());

    table.records[0].edit = Edit;
    EditResult = 0;
    EXPECT_EQ(0, ZUVOSchedTaskEdit(edited.get()));
    runs = HookRuns("watch");
    // Recorded runs add up over the test: two from the first edit and two from this one, so index
    // 3 is the latest post phase.
    ASSERT_EQ(4u, runs.size());
    EXPECT_EQ("0", runs[3].vars["RESULT"]);

    // A lookup that fails ends the walk at once; one that misses asks the next backend.
    table.records[1].owns_id = nullptr;
    gStoredLookups = 0;
    Task other = NewTask(-2, 6);
    EXPECT_EQ(-1, ZUVOSchedTaskGetByID(6, other.get()));
    EXPECT_EQ(1, gStoredLookups);
    EXPECT_TRUE(SyslogContains(" Failed to get_by_id for backend [1] id:[6] [0x0A00 fake.cpp:1]"));
}

TEST(SchedTaskPlugin, VariablesOfBothTasksCutTo31Characters)
{
    WriteHooks("task_edit");
    Task org = NewTask(-2, 9);
    Task neu = NewTask(-3, 2147483647);
    std::strcpy(org->szName, std::string(40, 'o').c_str());
    std::strcpy(org->szWeek, "1000001");
    std::strcpy(org->szApp, "ZUVO.App");
    // The largest unsigned 32-bit value shows that the owner is printed unsigned, not as -1.
    org->owner = 4294967295u;
    org->state = 1;
    org->type = 2;
    org->startYear = 2013;
    org->startMonth = 5;
    org->startDay = 15;
    org->runMin = 59;
    org->repeatHour = 3;
    org->lastWorkHour = 23;
    ZUVO_SCHED_PLUGIN_CTX ctx{};
    ASSERT_EQ(0, SchedTaskPluginInit(&ctx, "task_edit", org.get(), neu.get()));
    // RESULT is taken from the context when the scripts run, so a caller has to store the outcome
    // before the post phase.
    ctx.result = 7;
    EXPECT_EQ(0, SchedTaskPluginRun(ZUVO_PLUGIN_PHASE_POST, &ctx));
    EXPECT_EQ(0, SchedTaskPluginExit(&ctx));
    auto runs = HookRuns("watch");
    ASSERT_EQ(1u, runs.size());
    std::map<std::string, std::string> expected = {
        {"RESULT", "7"},
        {"ORG_TASK_ID", "9"},
        {"ORG_BACKEND", "-2"},
        {"ORG_OWNER", "4294967295"},
        {"ORG_NAME", std::string(31, 'o')},
        {"ORG_STATE", "1"},
        {"ORG_TYPE", "2"},
        {"ORG_APP", "ZUVO.App"},
        {"ORG_YEAR", "2013"},
        {"ORG_MONTH", "5"},
        {"ORG_DAY", "15"},
        {"ORG_HOUR", "0"},
        {"ORG_MIN", "59"},
        {"ORG_REPEAT_HOUR", "3"},
        {"ORG_LAST_WORK_HOUR", "23"},
        {"ORG_WEEK", "1000001"},
    };
    // The new task is zeroed apart from its id and backend, so its texts are passed as empty
    // values and its numbers as "0" rather than being left out.
    for (const char *name : {"NAME", "APP", "WEEK"}) {
        expected[std::string("NEW_") + name] = "";
    }
    for (const char *name :
         {"OWNER", "STATE", "TYPE", "YEAR", "MONTH", "DAY", "HOUR", "MIN", "REPEAT_HOUR", "LAST_WORK_HOUR"}) {
        expected[std::string("NEW_") + name] = "0";
    }
    expected["NEW_TASK_ID"] = "2147483647";
    expected["NEW_BACKEND"] = "-3";
    EXPECT_EQ(expected, runs[0].vars);
}

TEST(SchedTaskPlugin, ARunThatCouldNotOpenRunsNothing)
{
    WriteHooks("task_edit");
    Task t = NewTask(-2, 1);
    ZUVO_SCHED_PLUGIN_CTX ctx{};
    // Set beforehand to prove that a failed init clears the flag, which keeps a later run from
    // taking the context as open.
    ctx.plugin.initialised = 1;
    ZUVLCErrSet(0);
    EXPECT_EQ(-1, SchedTaskPluginInit(&ctx, "task_edit", nullptr, nullptr));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
    EXPECT_TRUE(SyslogContains(" Bad parameters"));
    EXPECT_EQ(0, ctx.plugin.initialised);
    ZUVLCErrSet(0);
    EXPECT_EQ(-1, SchedTaskPluginRun(ZUVO_PLUGIN_PHASE_PRE, &ctx));
    // A run on an unopened context returns -1 but sets no error, so the reason given by the failed
    // init is not overwritten.
    EXPECT_EQ(0, ZUVLCErrGet());
    EXPECT_EQ(-1, SchedTaskPluginRun(ZUVO_PLUGIN_PHASE_PRE, nullptr));
    EXPECT_EQ(-1, SchedTaskPluginInit(&ctx, nullptr, t.get(), nullptr));
    EXPECT_EQ(-1, SchedTaskPluginInit(nullptr, "task_edit", t.get(), nullptr));
    // Exit succeeds after a failed init, so callers need no separate path for it; a null context
    // is refused.
    EXPECT_EQ(0, SchedTaskPluginExit(&ctx));
    EXPECT_EQ(-1, SchedTaskPluginExit(nullptr));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
    EXPECT_TRUE(HookRuns("watch").empty());

    // An open run whose tasks went missing.
    ASSERT_EQ(0, SchedTaskPluginInit(&ctx, "task_edit", t.get(), nullptr));
    // One task was enough to open the run; with this pointer gone there is none, and the run is
    // refused though init succeeded.
    ctx.pOrgTask = nullptr;
    EXPECT_EQ(-1, SchedTaskPluginRun(ZUVO_PLUGIN_PHASE_PRE, &ctx));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
    EXPECT_EQ(0, SchedTaskPluginExit(&ctx));
    EXPECT_TRUE(HookRuns("watch").empty());
}

} // namespace
