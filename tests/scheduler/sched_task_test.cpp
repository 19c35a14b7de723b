/*
 * Checks the scheduler's task record from four sides: the setters and getters, the text
 * converters, the table of parameters that describes the fields, and the allocation of a new task.
 * Accessors of one shape sit in a table, and a loop puts each row through the same steps: copy the
 * record, call the setter, compare the bytes around the field, read the value back. Refused calls
 * go through one helper that reads the return value, the error code and the last log line, so it
 * has to run straight after the call. The parameter table is compared row by row, in order, with a
 * list written out here.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "tests/support/sandbox.h"
#include "tests/support/sched_fixture.h"
#include "zuvocore/err.h"
#include "zuvosched/sched_enum.h"
#include "zuvosched/sched_task.h"
#include "zuvosched/zuvoschedgetter.h"
#include "zuvosched/zuvoschedsetter.h"

using namespace zuvo::test;

namespace {

// Builds the end of the log line for a failed argument check. The text is compared letter by
// letter, spelling included, and the value is fixed at 0 because a failed comparison evaluates to
// 0.
std::string Invalid(const char *expr)
{
    return std::string(" Invaild Argument (") + expr + ")=[0]";
}

// The last log line is the argument check of expr, 0x0D00 is recorded, and the call gave -1.
void ExpectRefused(int result, const char *expr)
{
    EXPECT_EQ(-1, result);
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
    // Guards the back() call below, which is undefined on an empty list. The ASSERT leaves this
    // helper only; the calling test goes on with its next line.
    ASSERT_FALSE(SyslogTexts().empty());
    std::string last = SyslogTexts().back();
    // Trailing newlines are dropped so that the check of the line's end below can count from its
    // last visible character.
    while (!last.empty() && last.back() == '\n') {
        last.pop_back();
    }
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(0u, last.rfind("sched_", 0)) << last;
    // The expected text has to start exactly its own length before the end of the line. For "0 <
    // cbBuf" it is 19 + 9 + 5 = 33 characters, so in a line of 60 it must be found at 27.
    EXPECT_EQ(last.size() - Invalid(expr).size(), last.find(Invalid(expr))) << last;
}

// One row ties a setter and a getter to the member they must work on. The member pointer lets a
// test look at the stored value without going through the getter.
struct UnsignedAccessor {
    const char *what;
    int (*set)(ZUVO_SCHED_TASK *, unsigned int);
    int (*get)(unsigned int *, const ZUVO_SCHED_TASK *);
    uint32_t ZUVO_SCHED_TASK::*field;
};
const UnsignedAccessor kUnsigned[] = {
    {"owner", ZUVOSchedTaskOwnerSet, ZUVOSchedTaskOwnerGet, &ZUVO_SCHED_TASK::owner},
    {"start year", ZUVOSchedTaskStartYearSet, ZUVOSchedTaskStartYearGet, &ZUVO_SCHED_TASK::startYear},
    {"start month", ZUVOSchedTaskStartMonthSet, ZUVOSchedTaskStartMonthGet, &ZUVO_SCHED_TASK::startMonth},
    {"start day", ZUVOSchedTaskStartDaySet, ZUVOSchedTaskStartDayGet, &ZUVO_SCHED_TASK::startDay},
    {"run hour", ZUVOSchedTaskRunHourSet, ZUVOSchedTaskRunHourGet, &ZUVO_SCHED_TASK::runHour},
    {"run min", ZUVOSchedTaskRunMinSet, ZUVOSchedTaskRunMinGet, &ZUVO_SCHED_TASK::runMin},
    {"repeat hour", ZUVOSchedTaskRepeatHourSet, ZUVOSchedTaskRepeatHourGet, &ZUVO_SCHED_TASK::repeatHour},
    {"last work hour", ZUVOSchedTaskLastWorkHourSet, ZUVOSchedTaskLastWorkHourGet, &ZUVO_SCHED_TASK::lastWorkHour},
};

// Same layout as the unsigned rows, but the interface passes int and the stored value is limited
// to 0 or 1.
struct FlagAccessor {
    const char *what;
    int (*set)(ZUVO_SCHED_TASK *, int);
    int (*get)(int *, const ZUVO_SCHED_TASK *);
    int32_t ZUVO_SCHED_TASK::*field;
};
// The state row belongs here because the enabled accessors follow the flag rule too: setting 1
// stores 1 in state, and setting 2 stores 0.
const FlagAccessor kFlags[] = {
    {"listable", ZUVOSchedTaskListableSet, ZUVOSchedTaskListableGet, &ZUVO_SCHED_TASK::listable},
    {"can edit name", ZUVOSchedTaskCanEditNameSet, ZUVOSchedTaskCanEditNameGet, &ZUVO_SCHED_TASK::canEditName},
    {"can edit owner", ZUVOSchedTaskCanEditOwnerSet, ZUVOSchedTaskCanEditOwnerGet, &ZUVO_SCHED_TASK::canEditOwner},
    {"simple edit form", ZUVOSchedTaskSimpleEditFormSet, ZUVOSchedTaskSimpleEditFormGet,
     &ZUVO_SCHED_TASK::simpleEditForm},
    {"can run app same time", ZUVOSchedTaskCanRunAppSameTimeSet, ZUVOSchedTaskCanRunAppSameTimeGet,
     &ZUVO_SCHED_TASK::canRunAppSameTime},
    {"can run task same time", ZUVOSchedTaskCanRunTaskSameTimeSet, ZUVOSchedTaskCanRunTaskSameTimeGet,
     &ZUVO_SCHED_TASK::canRunTaskSameTime},
    {"can run from ui", ZUVOSchedTaskCanRunFromUISet, ZUVOSchedTaskCanRunFromUIGet, &ZUVO_SCHED_TASK::canRunFromUI},
    {"can delete from ui", ZUVOSchedTaskCanDeleteFromUISet, ZUVOSchedTaskCanDeleteFromUIGet,
     &ZUVO_SCHED_TASK::canDeleteFromUI},
    {"can edit from ui", ZUVOSchedTaskCanEditFromUISet, ZUVOSchedTaskCanEditFromUIGet, &ZUVO_SCHED_TASK::canEditFromUI},
    {"state", ZUVOSchedTaskEnabledSet, ZUVOSchedTaskEnabledGet, &ZUVO_SCHED_TASK::state},
};

// Text fields are described by offset and size, since char arrays of different lengths have
// different member pointer types and could not share one table column.
struct TextAccessor {
    const char *what;
    int (*set)(ZUVO_SCHED_TASK *, const char *);
    int (*get)(char *, size_t, const ZUVO_SCHED_TASK *);
    size_t offset;
    size_t size;
};
// Expands to two initializers, which fill offset and size in that order; the two members must stay
// last and next to each other in TextAccessor.
#define TEXT_FIELD(f) offsetof(ZUVO_SCHED_TASK, f), sizeof(ZUVO_SCHED_TASK::f)
const TextAccessor kTexts[] = {
    {"name", ZUVOSchedTaskNameSet, ZUVOSchedTaskNameGet, TEXT_FIELD(szName)},
    {"edit dialog", ZUVOSchedTaskEditDialogSet, ZUVOSchedTaskEditDialogGet, TEXT_FIELD(szEditDialog)},
    {"edit form", ZUVOSchedTaskEditFormSet, ZUVOSchedTaskEditFormGet, TEXT_FIELD(szEditForm)},
    {"app", ZUVOSchedTaskAppSet, ZUVOSchedTaskAppGet, TEXT_FIELD(szApp)},
    {"app name", ZUVOSchedTaskAppNameSet, ZUVOSchedTaskAppNameGet, TEXT_FIELD(szAppName)},
    {"app args", ZUVOSchedTaskAppArgsSet, ZUVOSchedTaskAppArgsGet, TEXT_FIELD(szAppArgs)},
    {"action", ZUVOSchedTaskActionSet, ZUVOSchedTaskActionGet, TEXT_FIELD(szAction)},
    {"week", ZUVOSchedTaskWeekSet, ZUVOSchedTaskWeekGet, TEXT_FIELD(szWeek)},
    {"cmd", ZUVOSchedTaskCmdSet, ZUVOSchedTaskCmdGet, TEXT_FIELD(szCmd)},
};

// offsetof needs a member's name and cannot take a member pointer, so the distance is measured
// between addresses inside a real object.
template <typename T> size_t OffsetOf(ZUVO_SCHED_TASK &t, T ZUVO_SCHED_TASK::*field)
{
    return static_cast<size_t>(reinterpret_cast<char *>(&(t.*field)) - reinterpret_cast<char *>(&t));
}

// Every field but the one under test must stay as it was: a setter writing its neighbour shows here.
void ExpectOnlyChanged(const ZUVO_SCHED_TASK &before, const ZUVO_SCHED_TASK &after, size_t offset, size_t size)
{
    const auto *a = reinterpret_cast<const unsigned char *>(&before);
    const auto *b = reinterpret_cast<const unsigned char *>(&after);
    // The bytes ahead of the field. The field itself is left out of both comparisons, so the
    // caller has to check its new value separately.
    EXPECT_EQ(0, std::memcmp(a, b, offset));
    // The bytes behind the field, up to the end of the record. The length is unsigned, so offset +
    // size must not exceed the record's size or it would wrap to a huge count.
    EXPECT_EQ(0, std::memcmp(a + offset + size, b + offset + size, sizeof(ZUVO_SCHED_TASK) - offset - size));
}

TEST(SchedTaskAccessors, NumbersAreStoredAndReadAsGiven)
{
    Task t = ZeroTask();
    for (const UnsignedAccessor &a : kUnsigned) {
        SCOPED_TRACE(a.what);
        for (unsigned int v : {0u, 23u, 4294967295u}) {
            // Taken anew for each value, so that only the coming call can account for a
            // difference.
            ZUVO_SCHED_TASK before = *t;
            ASSERT_EQ(0, a.set(t.get(), v));
            EXPECT_EQ(v, (*t).*a.field);
            ExpectOnlyChanged(before, *t, OffsetOf(*t, a.field), 4);
            // Starts at a value that is not among the three tested, so a getter that returns 0
            // without writing anything is noticed.
            unsigned int got = 1;
            ASSERT_EQ(0, a.get(&got, t.get()));
            EXPECT_EQ(v, got);
        }
    }
    // Ids are long in the interface and 32-bit in the record.
    for (long v : {-1L, 0L, 7L, 2147483647L, -2147483647L - 1}) {
        // All five values fit in 32 bits, which is why each must come back unchanged. The smallest
        // one is written as -2147483647L - 1 because 2147483648 does not fit a 32-bit long.
        ZUVO_SCHED_TASK before = *t;
        ASSERT_EQ(0, ZUVOSchedTaskIDSet(t.get(), v));
        ExpectOnlyChanged(before, *t, offsetof(ZUVO_SCHED_TASK, id), 4);
        long got = 0;
        ASSERT_EQ(0, ZUVOSchedTaskIDGet(&got, t.get()));
        EXPECT_EQ(v, got);
        // The copy is renewed because the id has just changed; with the old copy the check on
        // backend would report that change as well.
        before = *t;
        ASSERT_EQ(0, ZUVOSchedTaskBackendSet(t.get(), v));
        ExpectOnlyChanged(before, *t, offsetof(ZUVO_SCHED_TASK, backend), 4);
        ASSERT_EQ(0, ZUVOSchedTaskBackendGet(&got, t.get()));
        EXPECT_EQ(v, got);
    }
}

TEST(SchedTaskAccessors, FlagsAreExactlyOneOrZero)
{
    Task t = ZeroTask();
    for (const FlagAccessor &a : kFlags) {
        SCOPED_TRACE(a.what);
        // Only exactly 1 turns a flag on. Other nonzero numbers, such as 2 and -1, are accepted
        // with result 0 but stored as 0.
        const struct {
            int set;
            int stored;
        } sets[] = {{1, 1}, {0, 0}, {2, 0}, {-1, 0}};
        for (auto s : sets) {
            ZUVO_SCHED_TASK before = *t;
            ASSERT_EQ(0, a.set(t.get(), s.set));
            EXPECT_EQ(s.stored, (*t).*a.field);
            ExpectOnlyChanged(before, *t, OffsetOf(*t, a.field), 4);
        }
        // Stored text may have put other numbers into the field.
        const struct {
            int stored;
            int read;
        } reads[] = {{1, 1}, {0, 0}, {2, 0}, {-1, 0}};
        for (auto r : reads) {
            (*t).*a.field = r.stored;
            // 7 is never a valid answer, so the getter must write its result even when that result
            // is 0.
            int got = 7;
            ASSERT_EQ(0, a.get(&got, t.get()));
            EXPECT_EQ(r.read, got);
        }
    }
}

TEST(SchedTaskAccessors, TypesAndTheNewTaskPredicate)
{
    Task t = ZeroTask();
    // The position in this array is the expected value of the type field: once is 0, daily 1,
    // weekly 2, monthly 3, yearly 4. The getters below must keep the same order, as both arrays
    // are indexed by it.
    int (*const sets[])(ZUVO_SCHED_TASK *) = {ZUVOSchedTaskTypeOnceSet, ZUVOSchedTaskTypeDailySet,
                                              ZUVOSchedTaskTypeWeeklySet, ZUVOSchedTaskTypeMonthlySet,
                                              ZUVOSchedTaskTypeYearlySet};
    int (*const gets[])(int *, const ZUVO_SCHED_TASK *) = {ZUVOSchedTaskTypeOnceGet, ZUVOSchedTaskTypeDailyGet,
                                                           ZUVOSchedTaskTypeWeeklyGet, ZUVOSchedTaskTypeMonthlyGet,
                                                           ZUVOSchedTaskTypeYearlyGet};
    // Gives the week field contents that a type setter could disturb, so a setter that clears or
    // rewrites it fails the byte comparison. Seven characters and the terminator fill the field's
    // 8 bytes exactly.
    std::strcpy(t->szWeek, "0100010");
    for (int type = 0; type < 5; ++type) {
        SCOPED_TRACE(type);
        ZUVO_SCHED_TASK before = *t;
        ASSERT_EQ(0, sets[type](t.get()));
        EXPECT_EQ(type, t->type);
        ExpectOnlyChanged(before, *t, offsetof(ZUVO_SCHED_TASK, type), 4);
        // Each stored type is shown to all five getters, and only its own may answer 1. With type
        // 2, weekly reads 1 and the other four read 0.
        for (int other = 0; other < 5; ++other) {
            int got = 7;
            ASSERT_EQ(0, gets[other](&got, t.get()));
            EXPECT_EQ(other == type ? 1 : 0, got);
        }
    }
    // A number outside 0 to 4 is not an error for the getters: each succeeds and answers 0.
    t->type = 9;
    for (auto get : gets) {
        int got = 7;
        ASSERT_EQ(0, get(&got, t.get()));
        EXPECT_EQ(0, got);
    }

    // A task counts as new only when its id is exactly -1. The row with -2 rules out a test for
    // any negative id.
    const struct {
        int32_t id;
        int isNew;
    } ids[] = {{-1, 1}, {0, 0}, {5, 0}, {-2, 0}};
    for (auto c : ids) {
        t->id = c.id;
        int got = 7;
        ASSERT_EQ(0, ZUVOSchedTaskNewGet(&got, t.get()));
        EXPECT_EQ(c.isNew, got);
    }
}

TEST(SchedTaskAccessors, TextsAreCopiedAndCutToTheirFields)
{
    Task t = ZeroTask();
    for (const TextAccessor &a : kTexts) {
        SCOPED_TRACE(a.what);
        char *field = reinterpret_cast<char *>(t.get()) + a.offset;
        // Longer than the field in every row, so the setter has to cut. For week, 912 characters
        // are offered and 7 are kept.
        std::string longer(a.size + 904, 'n');
        ZUVO_SCHED_TASK before = *t;
        ASSERT_EQ(0, a.set(t.get(), longer.c_str()));
        ExpectOnlyChanged(before, *t, a.offset, a.size);
        // The last byte of the field is reserved for the terminator, so at most size - 1
        // characters survive.
        EXPECT_EQ(std::string(a.size - 1, 'n'), std::string(field));

        std::string buf(a.size + 10, 'x');
        ASSERT_EQ(0, a.get(buf.data(), buf.size(), t.get()));
        EXPECT_EQ(std::string(a.size - 1, 'n'), std::string(buf.c_str()));
        // Refilled with x so that bytes the next call leaves alone can be told from bytes it
        // writes.
        buf.assign(buf.size(), 'x');
        ASSERT_EQ(0, a.get(buf.data(), 4, t.get()));
        EXPECT_STREQ("nnn", buf.c_str());
        // A buffer size of 4 leaves room for three characters and the terminator at index 3. Index
        // 4 is past the stated size and must still hold x.
        EXPECT_EQ('x', buf[4]);
        // With room for the terminator alone the getter still succeeds and gives an empty string.
        ASSERT_EQ(0, a.get(buf.data(), 1, t.get()));
        EXPECT_STREQ("", buf.c_str());

        // Seven characters fit even the smallest field, week with 8 bytes, so this text must be
        // stored uncut. It also follows a longer one, so the setter must end it with a new
        // terminator.
        ASSERT_EQ(0, a.set(t.get(), "1010101"));
        EXPECT_STREQ("1010101", field);
        ASSERT_EQ(0, a.set(t.get(), ""));
        EXPECT_STREQ("", field);
    }
    // Written straight into the record, because this field is tested through its getter only and
    // has no row in the table of text accessors.
    std::strcpy(t->szNextTriggerTime, "2013-05-16 09:00");
    char buf[32];
    ASSERT_EQ(0, ZUVOSchedTaskNextTriggerTimeGet(buf, sizeof buf, t.get()));
    EXPECT_STREQ("2013-05-16 09:00", buf);
    // 11 bytes hold the ten characters of the date and the terminator, so the time of day is cut
    // off without an error.
    ASSERT_EQ(0, ZUVOSchedTaskNextTriggerTimeGet(buf, 11, t.get()));
    EXPECT_STREQ("2013-05-16", buf);
}

TEST(SchedTaskAccessors, RefuseMissingArgumentsInTheirOrder)
{
    Task t = ZeroTask();
    char buf[8];
    for (const UnsignedAccessor &a : kUnsigned) {
        SCOPED_TRACE(a.what);
        unsigned int v = 0;
        ExpectRefused(a.set(nullptr, 1), "((void *)0) != pTask");
        // Both pointers are null here, and the log must name pVal: the output pointer is checked
        // before the task. The next call supplies it and so reaches the check of the task.
        ExpectRefused(a.get(nullptr, nullptr), "((void *)0) != pVal");
        ExpectRefused(a.get(&v, nullptr), "NULL != pTask");
    }
    for (const FlagAccessor &a : kFlags) {
        SCOPED_TRACE(a.what);
        int v = 0;
        ExpectRefused(a.set(nullptr, 1), "((void *)0) != pTask");
        ExpectRefused(a.get(nullptr, t.get()), "((void *)0) != pVal");
        ExpectRefused(a.get(&v, nullptr), "NULL != pTask");
    }
    for (const TextAccessor &a : kTexts) {
        SCOPED_TRACE(a.what);
        // The null arguments are supplied one at a time to fix the order of checks. The setter
        // looks at the text first and then the task; the getter looks at the buffer, then its
        // size, then the task.
        ExpectRefused(a.set(nullptr, nullptr), "((void *)0) != szVal");
        ExpectRefused(a.set(nullptr, "x"), "NULL != pTask");
        ExpectRefused(a.get(nullptr, 0, nullptr), "((void *)0) != szBuf");
        ExpectRefused(a.get(buf, 0, nullptr), "0 < cbBuf");
        ExpectRefused(a.get(buf, sizeof buf, nullptr), "NULL != pTask");
    }
    long id = 0;
    int v = 0;
    ExpectRefused(ZUVOSchedTaskIDSet(nullptr, 1), "((void *)0) != pTask");
    ExpectRefused(ZUVOSchedTaskBackendSet(nullptr, 1), "((void *)0) != pTask");
    ExpectRefused(ZUVOSchedTaskIDGet(nullptr, t.get()), "((void *)0) != pVal");
    ExpectRefused(ZUVOSchedTaskBackendGet(&id, nullptr), "NULL != pTask");
    ExpectRefused(ZUVOSchedTaskTypeWeeklySet(nullptr), "((void *)0) != pTask");
    ExpectRefused(ZUVOSchedTaskTypeWeeklyGet(nullptr, t.get()), "((void *)0) != pVal");
    ExpectRefused(ZUVOSchedTaskNewGet(&v, nullptr), "NULL != pTask");
    ExpectRefused(ZUVOSchedTaskNextTriggerTimeGet(buf, 0, t.get()), "0 < cbBuf");
    ExpectRefused(ZUVOSchedTaskFree(nullptr), "((void *)0) != pTask");
}

// Each converter reads or writes exactly the 32 bits of its field, whatever the host's long.
struct Guarded {
    // The guard words lie directly on either side of the field. A converter that wrote a 64-bit
    // long through the field's address would overwrite the word behind it.
    uint32_t before = 0xA5A5A5A5;
    uint32_t field = 0;
    uint32_t after = 0x5A5A5A5A;
};

TEST(SchedConverters, SignedTextIsReadWithoutCheckAndHeldTo32Bits)
{
    // Signed conversion reports success for all of these. Text without a leading number gives 0,
    // trailing characters are ignored, and a number out of range stops at the nearest limit:
    // 2147483648 becomes 2147483647.
    const struct {
        const char *text;
        int32_t value;
    } cases[] = {
        {"12", 12},
        {"-5", -5},
        {"abc", 0},
        {"", 0},
        {" 7x", 7},
        {"+3", 3},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-99999999999999999999", INT32_MIN},
        {"99999999999999999999", INT32_MAX},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.text);
        Guarded g;
        ASSERT_EQ(0, ZUVOSchedConvStrToInt(&g.field, c.text));
        EXPECT_EQ(c.value, static_cast<int32_t>(g.field));
        EXPECT_EQ(0xA5A5A5A5u, g.before);
        EXPECT_EQ(0x5A5A5A5Au, g.after);
    }
}

TEST(SchedConverters, UnsignedTextKeepsTheNumberAndFailsOnWhatFollows)
{
    // Unlike the signed converter, this one fails when anything follows the number, even a space,
    // yet it still stores what it read: "12abc" gives -1 and 12. Empty text succeeds with 0.
    // Numbers too large stop at 4294967295, while a minus sign wraps, so "-2" becomes 4294967294.
    const struct {
        const char *text;
        int result;
        uint32_t value;
    } cases[] = {
        {"12", 0, 12},
        {"12abc", -1, 12},
        {"12 ", -1, 12},
        {"abc", -1, 0},
        {"", 0, 0},
        {"  42", 0, 42},
        {"4294967295", 0, 4294967295u},
        {"4294967296", 0, 4294967295u},
        {"99999999999999999999999", 0, 4294967295u},
        {"-1", 0, 4294967295u},
        {"-2", 0, 4294967294u},
        {"+-5", -1, 0},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.text);
        Guarded g;
        // A start value that no row expects, so the rows with value 0 prove that the converter
        // wrote it, on failure too.
        g.field = 77;
        // Cleared for each row, since the successful rows expect 0 and would otherwise see the
        // code left by an earlier failure.
        ZUVLCErrSet(0);
        ASSERT_EQ(c.result, ZUVOSchedConvStrToUInt(&g.field, c.text));
        EXPECT_EQ(c.result == 0 ? 0 : ZUVLC_ERR_BAD_FORMAT, ZUVLCErrGet());
        EXPECT_EQ(c.value, g.field);
        EXPECT_EQ(0xA5A5A5A5u, g.before);
        EXPECT_EQ(0x5A5A5A5Au, g.after);
    }
}

TEST(SchedConverters, NumbersArePrintedCutAndCompared)
{
    char buf[16];
    // The longest signed value in print: 11 characters and the terminator, within the 16 bytes of
    // the buffer.
    int32_t s = INT32_MIN;
    ASSERT_EQ(0, ZUVOSchedConvIntToStr(&s, buf, sizeof buf));
    EXPECT_STREQ("-2147483648", buf);
    uint32_t u = 4294967295u;
    ASSERT_EQ(0, ZUVOSchedConvUIntToStr(&u, buf, sizeof buf));
    EXPECT_STREQ("4294967295", buf);
    // Too small a buffer is not an error: 4 bytes take the first three digits and a terminator.
    ASSERT_EQ(0, ZUVOSchedConvUIntToStr(&u, buf, 4));
    EXPECT_STREQ("429", buf);

    int32_t minus = -1, one = 1;
    EXPECT_EQ(-1, ZUVOSchedConvIntCompare(&minus, &one));
    EXPECT_EQ(1, ZUVOSchedConvIntCompare(&one, &minus));
    EXPECT_EQ(0, ZUVOSchedConvIntCompare(&one, &one));
    // Read as signed, 0xFFFFFFFF would be -1 and sort below 1. The unsigned comparison has to
    // place it above.
    uint32_t big = 0xFFFFFFFFu, small = 1;
    EXPECT_EQ(1, ZUVOSchedConvUIntCompare(&big, &small));
    EXPECT_EQ(-1, ZUVOSchedConvUIntCompare(&small, &big));
    EXPECT_EQ(0, ZUVOSchedConvUIntCompare(&big, &big));

    ExpectRefused(ZUVOSchedConvIntToStr(nullptr, buf, sizeof buf), "((void *)0) != private_data");
    ExpectRefused(ZUVOSchedConvUIntToStr(&u, nullptr, 0), "NULL != str");
    ExpectRefused(ZUVOSchedConvStrToInt(&s, nullptr), "NULL != str");
    ExpectRefused(ZUVOSchedConvStrToUInt(nullptr, "1"), "((void *)0) != private_data");
    ExpectRefused(ZUVOSchedConvIntCompare(nullptr, &one), "((void *)0) != private_data");
    // The second operand is checked too, and its refusal is logged under the same expression as
    // the first.
    ExpectRefused(ZUVOSchedConvUIntCompare(&big, nullptr), "((void *)0) != private_data");
}

// The table as the stored text, the defaults and sorting see it: each row's key, where its field is, and how its
// default lands in a task.
TEST(SchedParmTable, EveryRowDescribesItsOwnField)
{
    // The order of these rows is part of the test: row i is compared with parm_table[i], and the
    // same index picks the sort column. A row added to the table needs its counterpart here at the
    // same position.
    const struct {
        const char *key;
        int saved, required;
        const char *dflt;
        void (*touch)(ZUVO_SCHED_TASK &); // makes the row's field larger than in a zeroed task
    } rows[] = {
        {"id", 1, 1, "-1", [](ZUVO_SCHED_TASK &t) { t.id = 1; }},
        {"backend", 0, 0, "-1", [](ZUVO_SCHED_TASK &t) { t.backend = 1; }},
        {"can edit owner", 1, 0, "1", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskCanEditOwnerSet(&t, 1); }},
        {"can edit name", 1, 0, "1", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskCanEditNameSet(&t, 1); }},
        {"listable", 1, 0, "1", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskListableSet(&t, 1); }},
        {"can run from ui", 1, 0, "1", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskCanRunFromUISet(&t, 1); }},
        {"can delete from ui", 1, 0, "1", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskCanDeleteFromUISet(&t, 1); }},
        {"can edit from ui", 1, 0, "1", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskCanEditFromUISet(&t, 1); }},
        {"can run app same time", 1, 0, "1", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskCanRunAppSameTimeSet(&t, 1); }},
        {"can run task same time", 1, 0, "0", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskCanRunTaskSameTimeSet(&t, 1); }},
        {"simple edit form", 1, 0, "0", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskSimpleEditFormSet(&t, 1); }},
        {"owner", 1, 0, "0", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskOwnerSet(&t, 4294967295u); }},
        {"start year", 1, 0, "2012", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskStartYearSet(&t, 1); }},
        {"start month", 1, 0, "1", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskStartMonthSet(&t, 1); }},
        {"start day", 1, 0, "1", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskStartDaySet(&t, 1); }},
        {"run hour", 1, 1, "0", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskRunHourSet(&t, 1); }},
        {"run min", 1, 1, "0", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskRunMinSet(&t, 1); }},
        {"repeat hour", 1, 0, "0", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskRepeatHourSet(&t, 1); }},
        {"last work hour", 1, 0, "0", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskLastWorkHourSet(&t, 1); }},
        {"name", 1, 1, "", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskNameSet(&t, "a"); }},
        {"edit form", 1, 0, "", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskEditFormSet(&t, "a"); }},
        {"edit dialog", 1, 0, "ZUVO.VKT.TaskScheduler.EditDialog",
         [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskEditDialogSet(&t, "a"); }},
        {"app", 1, 1, "", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskAppSet(&t, "a"); }},
        {"app name", 1, 1, "", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskAppNameSet(&t, "a"); }},
        {"app args", 1, 0, "", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskAppArgsSet(&t, "a"); }},
        {"action", 1, 1, "", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskActionSet(&t, "a"); }},
        {"week", 1, 0, "1111111", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskWeekSet(&t, "a"); }},
        {"cmd", 1, 1, "", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskCmdSet(&t, "a"); }},
        {"next trigger time", 0, 0, "", [](ZUVO_SCHED_TASK &t) { std::strcpy(t.szNextTriggerTime, "a"); }},
        {"state", 1, 1, "enabled", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskEnabledSet(&t, 1); }},
        {"type", 1, 1, "daily", [](ZUVO_SCHED_TASK &t) { ZUVOSchedTaskTypeDailySet(&t); }},
    };
    int count = 0;
    // The table carries no count; a row with a null key marks its end.
    while (parm_table[count].szKey != nullptr) {
        ++count;
    }
    // Must stop the test on a mismatch, because the loop below indexes rows with this count.
    ASSERT_EQ(static_cast<int>(std::size(rows)), count);

    Task zero = ZeroTask();
    for (int i = 0; i < count; ++i) {
        const ZUVO_SCHED_PARM &row = parm_table[i];
        SCOPED_TRACE(rows[i].key);
        EXPECT_STREQ(rows[i].key, row.szKey);
        EXPECT_EQ(rows[i].saved, row.saved);
        EXPECT_EQ(rows[i].required, row.required);
        EXPECT_STREQ(rows[i].dflt, row.szDefault);
        // Sorting by this row sees this field and no other.
        Task touched = ZeroTask();
        rows[i].touch(*touched);
        for (int j = 0; j < count; ++j) {
            // Each touched task is compared under every column, not only its own. A wrong offset
            // in row j would show up as a difference where none is expected, or as none where one
            // is.
            int cmp = ZUVOSchedTaskCompare(zero.get(), touched.get(), j);
            if (j == i) {
                // Only the sign matters here. The owner row is touched with 4294967295, which
                // sorts above 0 only if the column is compared as unsigned.
                EXPECT_LT(cmp, 0);
                EXPECT_GT(ZUVOSchedTaskCompare(touched.get(), zero.get(), j), 0);
            } else {
                EXPECT_EQ(0, cmp) << "row " << parm_table[j].szKey;
            }
        }
        // The row's converters and size fit its field.
        char *field = reinterpret_cast<char *>(touched.get()) + row.offField;
        // A nonzero cbField marks a text row. It has no function to print it, and the "a" put in
        // by touch must be found at the row's offset.
        if (row.cbField != 0) {
            EXPECT_EQ(nullptr, row.fnToStr);
            EXPECT_STREQ("a", field);
        } else if (row.pEnum != nullptr) {
            // An enum row is turned into text by way of its name list. Its touch function sets the
            // default value, enabled or daily, so the name looked up must equal szDefault.
            EXPECT_EQ(nullptr, row.fnFromStr);
            EXPECT_STREQ(row.szDefault, ZUVOSchedEnumValueToName(row.pEnum, *reinterpret_cast<int32_t *>(field)));
        } else {
            char text[32];
            ASSERT_EQ(0, row.fnToStr(field, text, sizeof text));
            // Number rows make a round trip: print the touched value, parse it into a zeroed task
            // at the same offset, and expect the two tasks to be equal under this column.
            Task back = ZeroTask();
            ASSERT_EQ(0, row.fnFromStr(reinterpret_cast<char *>(back.get()) + row.offField, text));
            EXPECT_EQ(0, ZUVOSchedTaskCompare(back.get(), touched.get(), i)) << text;
        }
    }
    const size_t sizes[] = {4096, 1024, 1024, 1024, 1024, 8192, 1024, 8, 16384, 1024};
    // Indexes 19 to 28 are the text rows from name to next trigger time. The bounds are fixed
    // numbers, so a row inserted ahead of them shifts the range and the sizes no longer line up.
    for (int i = 19, k = 0; i <= 28; ++i, ++k) {
        EXPECT_EQ(sizes[k], parm_table[i].cbField) << parm_table[i].szKey;
    }
}

// A new task has the defaults of an ordinary task, named after the id it would get; an allocation fails with
// the code of the defaults when the store cannot be read.
TEST(SchedTaskAlloc, GivesTheDefaultsOfANewOrdinaryTask)
{
    MakeDirs("/usr/zuvo/etc");
    WriteFile("/tmp/scheduled_tasks", "[1]\nid=1\n[2]\nid=2\n");
    WriteFile("/usr/zuvo/etc/scheduled_tasks", "");
    // The caller owns the returned task and gives it back through ZUVOSchedTaskFree further down.
    ZUVO_SCHED_TASK *t = ZUVOSchedTaskAlloc();
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(ZUVO_SCHED_BACKEND_SCHEDULE, t->backend);
    EXPECT_EQ(-1, t->id);
    // Sections [1] and [2] lack required keys and still take their ids: a new task must not overwrite them.
    EXPECT_STREQ("Task 3", t->szName);
    int isNew = 0;
    ASSERT_EQ(0, ZUVOSchedTaskNewGet(&isNew, t));
    EXPECT_EQ(1, isNew);
    // The start date is zero here although the parameter table lists 2012, 1 and 1 as defaults, so
    // a new task does not simply carry the table's values.
    EXPECT_EQ(0u, t->startYear);
    EXPECT_EQ(0u, t->startMonth);
    EXPECT_EQ(0u, t->startDay);
    EXPECT_EQ(0u, t->runHour);
    EXPECT_EQ(0u, t->runMin);
    EXPECT_EQ(0u, t->repeatHour);
    EXPECT_STREQ("1111111", t->szWeek);
    EXPECT_STREQ("ZUVO.VKT.TaskScheduler.EditDialog", t->szEditDialog);
    EXPECT_EQ(ZUVO_SCHED_STATE_ENABLED, t->state);
    EXPECT_EQ(ZUVO_SCHED_TYPE_DAILY, t->type);
    const int32_t flags[] = {t->listable,     t->canEditName,     t->canEditOwner, t->canRunAppSameTime,
                             t->canRunFromUI, t->canDeleteFromUI, t->canEditFromUI};
    for (int32_t flag : flags) {
        EXPECT_EQ(1, flag);
    }
    EXPECT_EQ(0, t->canRunTaskSameTime);
    EXPECT_EQ(0, t->simpleEditForm);
    // The command and the app stay empty even though the table marks both as required; a new task
    // is not complete until they are filled in.
    EXPECT_EQ('\0', t->szCmd[0]);
    EXPECT_EQ('\0', t->szApp[0]);
    EXPECT_EQ('\0', t->szNextTriggerTime[0]);
    EXPECT_EQ(0, ZUVOSchedTaskFree(t));
    ExpectRefused(ZUVOSchedTaskGetDefault(nullptr), "((void *)0) != pTask");

    // Others may write the working copy: it is not read, and the allocation fails with that code.
    chmod("/tmp/scheduled_tasks", 0666);
    // Resets the code so that the one read below can only come from the failed allocation.
    ZUVLCErrSet(0);
    EXPECT_EQ(nullptr, ZUVOSchedTaskAlloc());
    EXPECT_EQ(ZUVLC_ERR_NOT_PERMITTED, ZUVLCErrGet());
    // The expected text stops after the code and a space, so whatever the log adds inside the
    // brackets is left open.
    EXPECT_TRUE(SyslogContains(" Init task to default failed. [0xD900 "));
}

} // namespace
