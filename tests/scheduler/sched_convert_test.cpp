/*
 * Checks the conversion of a task record into string pairs, as a section file stores them, and
 * back. The main path writes a full task to a hash, reads it into a second record and compares the
 * two byte by byte. The other tests change single pairs or fields to show which keys are required,
 * what a missing or unknown value leaves behind, and when a conversion fails. Expected log texts
 * quote table positions and conditions, so they depend on how the converter is laid out.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tests/support/sandbox.h"
#include "tests/support/sched_fixture.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvosched/sched_convert.h"
#include "zuvosched/sched_task.h"

using namespace zuvo::test;

namespace {

struct Hash {
    ZUVLSZHASH *p = ZUVLCSzHashAlloc(1024);
    ~Hash() { ZUVLCSzHashFree(p); }
    // The setter gets the address of p, so p is to be read afresh after a call. A failed ASSERT
    // leaves this helper only, and the test goes on.
    void Set(const char *key, const std::string &value) { ASSERT_GE(ZUVLCSzHashSetValue(&p, key, value.c_str()), 0); }
    const char *Get(const char *key) const { return ZUVLCSzHashGetValue(p, key); }
};

// A task with every field set to something other than its default.
Task FullTask(const std::string &cmd)
{
    Task t = ZeroTask();
    t->id = 42;
    t->backend = -2;
    t->owner = 1026;
    std::strcpy(t->szName, "Nightly \"backup\" ü");
    std::strcpy(t->szNextTriggerTime, "2013-05-16 09:00");
    t->state = 0;
    t->type = 2;
    std::strcpy(t->szWeek, "0100010");
    t->startYear = 2013;
    t->startMonth = 5;
    t->startDay = 15;
    t->runHour = 3;
    t->runMin = 45;
    t->repeatHour = 2;
    t->lastWorkHour = 9;
    std::strcpy(t->szEditDialog, "Dialog");
    std::strcpy(t->szEditForm, "Form");
    t->simpleEditForm = 1;
    t->listable = 0;
    t->canEditName = 0;
    t->canEditOwner = 0;
    t->canRunAppSameTime = 0;
    t->canRunTaskSameTime = 1;
    t->canRunFromUI = 0;
    t->canDeleteFromUI = 0;
    t->canEditFromUI = 0;
    std::strcpy(t->szApp, "ZUVO.App.Backup");
    std::strcpy(t->szAppName, "#backup:title#");
    std::strcpy(t->szAppArgs, "--all");
    std::strcpy(t->szAction, "#backup:run#");
    // The extra byte copies the terminator. A command may have at most 16383 characters, and the
    // rest of the field stays zero for the byte comparison.
    std::memcpy(t->szCmd, cmd.c_str(), cmd.size() + 1);
    return t;
}

TEST(SchedTaskHash, RoundTripsEverySavedFieldAndAnyCommand)
{
    // Commands are stored in Base64, and two lengths sit at a buffer edge: 12285 bytes encode to
    // 16380 characters, while 12286 need 16384, which with a terminator is one more than the
    // command field holds. The full 16383 bytes become 21844 characters.
    const struct {
        const char *what;
        std::string cmd;
    } cases[] = {
        {"plain", "/usr/bin/backup --all"},           {"line breaks and quotes", "echo \"a\"\necho 'b'\r\nexit 0\n"},
        {"UTF-8", "/usr/bin/say 'Grüße €'"},          {"empty", ""},
        {"12285 bytes", std::string(12285, 'c')},     {"12286 bytes", std::string(12286, 'c')},
        {"the whole field", std::string(16383, 'z')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Task t = FullTask(c.cmd);
        Hash h;
        ASSERT_EQ(0, ZUVOSchedTaskToHash(&h.p, t.get()));
        EXPECT_EQ(nullptr, h.Get("backend"));
        EXPECT_EQ(nullptr, h.Get("next trigger time"));
        EXPECT_STREQ("weekly", h.Get("type"));
        EXPECT_STREQ("disabled", h.Get("state"));
        EXPECT_STREQ("42", h.Get("id"));
        ASSERT_NE(nullptr, h.Get("cmd"));
        // The encoding hides the command's own line breaks, so the pair can be one line.
        EXPECT_EQ(nullptr, std::strpbrk(h.Get("cmd"), "\n\r"));
        // Every pair can stand as one line of a section file.
        EXPECT_EQ(1, ZUVLCFileAddSection("/tmp/tasks", "42", h.p, nullptr));
        ZUVLCFileRemoveSection("/tmp/tasks", "42");

        Task back = ZeroTask();
        back->backend = -3;
        std::strcpy(back->szNextTriggerTime, "kept");
        ASSERT_EQ(0, ZUVOSchedTaskFromHash(back.get(), h.p));
        EXPECT_EQ(c.cmd, std::string(back->szCmd));
        // Not saved: those two keep what the record held.
        EXPECT_EQ(-3, back->backend);
        EXPECT_STREQ("kept", back->szNextTriggerTime);
        back->backend = t->backend;
        std::strcpy(back->szNextTriggerTime, t->szNextTriggerTime);
        // This compares padding and the bytes after each terminator too, so both records have to
        // start zeroed. The unsaved fields are copied first; the longer time covers "kept"
        // completely.
        EXPECT_EQ(0, std::memcmp(t.get(), back.get(), sizeof(ZUVO_SCHED_TASK)));
    }
}

TEST(SchedTaskHash, LineBreaksOfTextsBecomeBlanks)
{
    Task t = FullTask("x");
    std::strcpy(t->szName, "two\nlines\rand\r\nmore");
    std::strcpy(t->szAppArgs, "\n");
    Hash h;
    // The result holds just the task's own pairs, so what an earlier use left in the hash does not
    // survive.
    h.Set("stale key", "gone");
    ASSERT_EQ(0, ZUVOSchedTaskToHash(&h.p, t.get()));
    EXPECT_EQ(nullptr, h.Get("stale key"));
    // Each break character becomes one blank, so "\r\n" gives two and the length is unchanged.
    EXPECT_STREQ("two lines and  more", h.Get("name"));
    EXPECT_STREQ(" ", h.Get("app args"));
    Task back = ZeroTask();
    ASSERT_EQ(0, ZUVOSchedTaskFromHash(back.get(), h.p));
    EXPECT_STREQ("two lines and  more", back->szName);
}

// The stored pairs of a task as a hash: only the required keys, then one key changed.
void RequiredOnly(Hash &h)
{
    // The loop over missing keys below names the same ten keys; both lists change together when a
    // key becomes required or optional.
    const char *required[][2] = {{"id", "7"},          {"run hour", "1"},  {"run min", "2"}, {"name", "n"},
                                 {"app", "a"},         {"app name", "an"}, {"action", "ac"}, {"cmd", "L2Jpbi90cnVl"},
                                 {"state", "enabled"}, {"type", "daily"}};
    for (auto &kv : required) {
        h.Set(kv[0], kv[1]);
    }
}

TEST(SchedTaskHash, MissingKeysTakeTheirDefaultsUnlessRequired)
{
    Hash h;
    RequiredOnly(h);
    Task t = ZeroTask();
    ASSERT_EQ(0, ZUVOSchedTaskFromHash(t.get(), h.p));
    EXPECT_STREQ("1111111", t->szWeek);
    EXPECT_EQ(2012u, t->startYear);
    EXPECT_EQ(1u, t->startMonth);
    EXPECT_EQ(1u, t->startDay);
    EXPECT_STREQ("ZUVO.VKT.TaskScheduler.EditDialog", t->szEditDialog);
    EXPECT_EQ(1, t->listable);
    EXPECT_EQ(0, t->canRunTaskSameTime);
    EXPECT_STREQ("/bin/true", t->szCmd);

    for (const char *key : {"id", "run hour", "run min", "name", "app", "app name", "action", "cmd", "state", "type"}) {
        SCOPED_TRACE(key);
        Hash missing;
        RequiredOnly(missing);
        ZUVLCSzHashRemoveKey(missing.p, key);
        ClearSyslog();
        ZUVLCErrSet(0);
        EXPECT_EQ(-1, ZUVOSchedTaskFromHash(ZeroTask().get(), missing.p));
        EXPECT_EQ(ZUVLC_ERR_NOT_FOUND, ZUVLCErrGet());
        EXPECT_TRUE(SyslogContains(std::string(" Get hash value failed. key:[") + key + "]. [0x2000 "));
    }
}

TEST(SchedTaskHash, ValuesThatDoNotConvert)
{
    const struct {
        const char *key;
        const char *value;
        int result;
        // The index in the log is the field's position in the converter's table; a row added above
        // it changes the number.
        const char *log;
    } cases[] = {
        {"state", "NotExisted", 0, nullptr},
        {"state", "paused", 0, nullptr},
        {"type", "Weekly", 0, nullptr},
        {"owner", "12abc", -1, " parm_table[11].fnFromHashStr failed."},
        {"run hour", "24", 0, nullptr},
        {"repeat hour", "3", 0, nullptr},
        {"id", "abc", 0, nullptr},
        {"cmd", "not base64!", -1, " Base64 decoding failed. [11 characters] "},
        {"cmd", "L2Jpbi90cnVl=", -1, " Base64 decoding failed. [13 characters] "},
    };
    for (auto c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        Hash h;
        RequiredOnly(h);
        h.Set(c.key, c.value);
        Task t = ZeroTask();
        // Marks for fields that an unknown name leaves alone: "paused" keeps state 5, while
        // "NotExisted" sets it to 2.
        t->state = 5;
        t->type = 6;
        ClearSyslog();
        EXPECT_EQ(c.result, ZUVOSchedTaskFromHash(t.get(), h.p));
        if (c.log != nullptr) {
            EXPECT_TRUE(SyslogContains(c.log));
        }
        if (std::strcmp(c.key, "state") == 0) {
            EXPECT_EQ(std::strcmp(c.value, "NotExisted") == 0 ? 2 : 5, t->state);
        }
        if (std::strcmp(c.key, "type") == 0) {
            // The names are matched with their case: "Weekly" is unknown although "weekly" is a
            // type, and the conversion still succeeds.
            EXPECT_EQ(6, t->type);
        }
        if (std::strcmp(c.key, "owner") == 0) {
            // The digits before the bad text are stored even though the conversion fails, so a
            // record can be partly filled after -1.
            EXPECT_EQ(12u, t->owner);
        }
        if (std::strcmp(c.key, "run hour") == 0) {
            // An hour of 24 passes the conversion unchanged; a result of 0 does not mean that the
            // values are in range.
            EXPECT_EQ(24u, t->runHour);
        }
        if (std::strcmp(c.key, "id") == 0) {
            EXPECT_EQ(0, t->id);
        }
    }
}

// A state or type without a name would be stored without its required key, and the task could never be read
// back: the conversion fails instead.
TEST(SchedTaskHash, AnEnumeratedValueWithoutANameIsNotWritten)
{
    const struct {
        int32_t ZUVO_SCHED_TASK::*field;
        const char *log;
    } cases[] = {
        {&ZUVO_SCHED_TASK::type, " parm_table[30].ToHashStr failed."},
        {&ZUVO_SCHED_TASK::state, " parm_table[29].ToHashStr failed."},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.log);
        Task t = FullTask("x");
        (*t).*c.field = 9;
        Hash h;
        ClearSyslog();
        ZUVLCErrSet(0);
        EXPECT_EQ(-1, ZUVOSchedTaskToHash(&h.p, t.get()));
        EXPECT_EQ(ZUVLC_ERR_NOT_FOUND, ZUVLCErrGet());
        EXPECT_TRUE(SyslogContains(c.log));
    }
}

TEST(SchedTaskHash, MissingArguments)
{
    Hash h;
    Task t = ZeroTask();
    // Tells a null address from the address of a null hash: the conversion fills a hash that
    // exists and does not allocate one.
    ZUVLSZHASH *none = nullptr;
    // The calls are made while the table is built, so their messages are in the log before the
    // first check. Two rows share one expression, and a search for it does not tell which call
    // logged it.
    const struct {
        int result;
        const char *expr;
    } cases[] = {
        {ZUVOSchedTaskFromHash(t.get(), nullptr), "((void *)0) != pHash"},
        {ZUVOSchedTaskFromHash(nullptr, h.p), "NULL != pTask"},
        {ZUVOSchedTaskToHash(nullptr, t.get()), "((void *)0) != ppHash"},
        {ZUVOSchedTaskToHash(&none, t.get()), "((void *)0) != *ppHash"},
        {ZUVOSchedTaskToHash(&h.p, nullptr), "NULL != pTask"},
    };
    for (auto c : cases) {
        EXPECT_EQ(-1, c.result);
        EXPECT_TRUE(SyslogContains(std::string("Invaild Argument (") + c.expr + ")=[0]"));
    }
}

} // namespace
