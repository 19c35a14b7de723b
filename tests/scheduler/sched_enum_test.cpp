/*
 * Checks the scheduler's lookup tables and the sorting of its task lists. Names and numbers of
 * states and types are turned into each other, and lists of names into strings of flags and back,
 * including inputs that do not fit the result buffers. The sorting tests link records of their own
 * into a list, sort it by a named key and read the order back from a tag in each record. Refusals
 * are checked by return value, and many also by the error record or the log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvosched/sched_enum.h"
#include "zuvosched/sched_task.h"

using namespace zuvo::test;

namespace {

TEST(SchedEnum, ValuesAndNamesOfStatesAndTypes)
{
    // Each row is checked in both directions, so a name and its number have to stay a pair. These
    // numbers are also the ones that the date tests use for task types.
    const struct {
        const ZUVO_SCHED_ENUM *list;
        int value;
        const char *name;
    } known[] = {
        {sched_task_state_enum, 0, "disabled"},   {sched_task_state_enum, 1, "enabled"},
        {sched_task_state_enum, 2, "NotExisted"}, {sched_task_type_enum, 0, "once"},
        {sched_task_type_enum, 1, "daily"},       {sched_task_type_enum, 2, "weekly"},
        {sched_task_type_enum, 3, "monthly"},     {sched_task_type_enum, 4, "yearly"},
    };
    for (auto k : known) {
        SCOPED_TRACE(k.name);
        EXPECT_STREQ(k.name, ZUVOSchedEnumValueToName(k.list, k.value));
        EXPECT_EQ(k.value, ZUVOSchedEnumNameToValue(k.list, k.name));
    }
    // Names are exact: another case or a name of the other list is unknown.
    for (const char *name : {"Enabled", "paused", "", "once"}) {
        SCOPED_TRACE(name);
        ZUVLCErrSet(0);
        EXPECT_EQ(-1, ZUVOSchedEnumNameToValue(sched_task_state_enum, name));
        EXPECT_EQ(ZUVLC_ERR_NOT_FOUND, ZUVLCErrGet());
    }
    // The states run from 0 to 2, so these values lie just below, just above and further above the
    // table.
    for (int value : {-1, 3, 9}) {
        ZUVLCErrSet(0);
        EXPECT_EQ(nullptr, ZUVOSchedEnumValueToName(sched_task_state_enum, value));
        EXPECT_EQ(ZUVLC_ERR_NOT_FOUND, ZUVLCErrGet());
    }
    EXPECT_EQ(nullptr, ZUVOSchedEnumValueToName(nullptr, 1));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != enum_list)=[0]"));
    EXPECT_EQ(-1, ZUVOSchedEnumNameToValue(sched_task_type_enum, nullptr));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
    EXPECT_TRUE(SyslogContains("Invaild Argument (NULL != szName)=[0]"));
}

// The position of a name is the position of its flag: Sunday is the first character, as in a
// task's week. Calls with a smaller count use just the first names.
const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

TEST(SchedEnumFlags, NamesToFlagsAndBack)
{
    // The result has one character for each of the first count names. Case is ignored and empty
    // entries are skipped. A blank counts as part of a name, so in "Mon, Tue" the second entry
    // matches nothing and is passed over without an error, which leaves "010".
    const struct {
        const char *list;
        int count;
        const char *flags;
    } from[] = {
        {"Mon,sun", 3, "110"},     {"", 7, "0000000"},     {",,Tue,", 3, "001"},
        {"SAT,fri", 7, "0000011"}, {"Mon, Tue", 3, "010"}, {"Sun,Mon,Tue,Wed,Thu,Fri,Sat", 7, "1111111"},
    };
    for (auto c : from) {
        SCOPED_TRACE(c.list);
        const char *flags = ZUVOSchedEnumFlagsFromStr(c.list, kDays, c.count);
        ASSERT_NE(nullptr, flags);
        EXPECT_STREQ(c.flags, flags);
    }
    // A character other than '0' counts as set, so "x0" gives "Sun". Flags beyond count are
    // ignored: "111" with 2 names gives two.
    const struct {
        const char *flags;
        int count;
        const char *names;
    } to[] = {
        {"0101", 4, "Mon,Wed"}, {"0000000", 7, ""}, {"1000001", 7, "Sun,Sat"}, {"x0", 2, "Sun"}, {"111", 2, "Sun,Mon"},
    };
    for (auto c : to) {
        SCOPED_TRACE(c.flags);
        const char *names = ZUVOSchedEnumFlagsToStr(c.flags, kDays, c.count);
        ASSERT_NE(nullptr, names);
        EXPECT_STREQ(c.names, names);
    }
    // Two flags for four names: a string shorter than count is refused, while a longer one is
    // accepted above.
    EXPECT_EQ(nullptr, ZUVOSchedEnumFlagsToStr("01", kDays, 4));
    EXPECT_EQ(nullptr, ZUVOSchedEnumFlagsToStr(nullptr, kDays, 1));
    EXPECT_EQ(nullptr, ZUVOSchedEnumFlagsToStr("1", nullptr, 1));
    EXPECT_EQ(nullptr, ZUVOSchedEnumFlagsFromStr("Mon", kDays, 0));
    EXPECT_EQ(nullptr, ZUVOSchedEnumFlagsFromStr("Mon", kDays, -1));
    EXPECT_EQ(nullptr, ZUVOSchedEnumFlagsFromStr(nullptr, kDays, 1));
    EXPECT_EQ(nullptr, ZUVOSchedEnumFlagsFromStr("Mon", nullptr, 1));
}

// The results live in buffers of 4096 bytes: more names than fit are refused, and a joined text that does not
// fit is cut, never written past the buffer.
TEST(SchedEnumFlags, ResultsStayInsideTheirBuffers)
{
    std::vector<std::string> storage;
    for (int i = 0; i < 5000; ++i) {
        storage.push_back("name" + std::to_string(i) + std::string(60, 'x'));
    }
    // The pointers are taken after storage has stopped growing, since growing it moves the
    // strings. They stay valid as long as storage is left unchanged.
    std::vector<const char *> names;
    for (const std::string &s : storage) {
        names.push_back(s.c_str());
    }
    // 4095 flags and the closing NUL fill the 4096 bytes exactly. The list asks for the first and
    // the last name, so both ends of the buffer are checked.
    const char *flags = ZUVOSchedEnumFlagsFromStr((storage[0] + "," + storage[4094]).c_str(), names.data(), 4095);
    ASSERT_NE(nullptr, flags);
    ASSERT_EQ(4095u, std::strlen(flags));
    EXPECT_EQ('1', flags[0]);
    EXPECT_EQ('1', flags[4094]);
    // Names must match in full: name4 is a prefix of name4094 and must not be set along with it.
    EXPECT_EQ(2, std::count(flags, flags + 4095, '1'));
    ZUVLCErrSet(0);
    // One more flag would need 4097 bytes. The count decides this, even though the list holds a
    // single name.
    EXPECT_EQ(nullptr, ZUVOSchedEnumFlagsFromStr(storage[0].c_str(), names.data(), 4096));
    EXPECT_EQ(ZUVLC_ERR_BUFFER_TOO_SMALL, ZUVLCErrGet());

    std::string all(5000, '1');
    const char *joined = ZUVOSchedEnumFlagsToStr(all.c_str(), names.data(), 5000);
    ASSERT_NE(nullptr, joined);
    EXPECT_EQ(4095u, std::strlen(joined));
    // rfind() with position 0 tests for a prefix: the cut takes the end of the text and leaves its
    // beginning whole.
    EXPECT_EQ(0u, std::string(joined).rfind(storage[0] + "," + storage[1] + ",", 0));
}

// Task lists built from records of their own, identified by a tag in "action".
struct TaskList {
    // Keeps the records in the order they were added, whatever the sort does to the links, so the
    // destructor can free each of them once.
    std::vector<ZUVO_SCHED_TASK *> owned;
    ZUVO_SCHED_TASK *head = nullptr;

    // Appends a zeroed record, whose pNext is therefore null, and returns it for the caller to
    // fill in; the list keeps ownership. It links behind the record added last, which is the tail
    // only until the list is sorted, so all records are added before that.
    ZUVO_SCHED_TASK *Add(const char *tag)
    {
        auto *t = static_cast<ZUVO_SCHED_TASK *>(std::calloc(1, sizeof(ZUVO_SCHED_TASK)));
        std::strcpy(t->szAction, tag);
        if (owned.empty()) {
            head = t;
        } else {
            owned.back()->pNext = t;
        }
        owned.push_back(t);
        return t;
    }
    // Follows the links from head and not the vector, so a record lost by the sort is missing from
    // the text.
    std::string Order() const
    {
        std::string order;
        for (const ZUVO_SCHED_TASK *t = head; t != nullptr; t = t->pNext) {
            order += (order.empty() ? "" : " ") + std::string(t->szAction);
        }
        return order;
    }
    ~TaskList()
    {
        for (ZUVO_SCHED_TASK *t : owned) {
            std::free(t);
        }
    }
};

TEST(SchedTaskListSort, OrdersByAnyKeyOfTheTableAndKeepsEqualKeysInOrder)
{
    // Order 1 sorts upwards; the other values used here, 0, 2 and -1, sort downwards. Equal keys
    // keep their first order in both directions: by owner downwards, b and e come first, then a,
    // c, d, f and not the reverse.
    struct Case {
        const char *what;
        const char *key;
        int order;
        const char *expected;
    };
    // Tasks a..f: id, name, owner, state, start year; equal keys among them on purpose.
    const Case cases[] = {
        {"id ascending", "id", 1, "b c a d e f"},
        {"id descending", "id", 0, "f e d a c b"},
        {"name by bytes", "name", 1, "e b f a c d"},
        {"owner unsigned, equal keys kept", "owner", 1, "a c d f e b"},
        {"owner descending, equal keys kept", "owner", 2, "b e a c d f"},
        {"state", "state", 1, "b d a c e f"},
        {"state descending", "state", -1, "a c e f b d"},
        {"start year all equal", "start year", 1, "a b c d e f"},
        {"start year all equal descending", "start year", 0, "a b c d e f"},
    };
    // The owner of b is the largest unsigned number and would sort first if it were read as -1.
    // The names show a comparison by bytes: "Task 10" comes before "Task 9", and "task" after all
    // names with a capital.
    const struct {
        const char *tag;
        int32_t id;
        const char *name;
        uint32_t owner;
        int32_t state;
    } tasks[] = {
        {"a", 5, "Task 9", 0, 1}, {"b", 1, "Task 1", 4294967295u, 0}, {"c", 3, "Task a", 0, 1}, {"d", 6, "task", 0, 0},
        {"e", 7, "Task", 1, 1},   {"f", 9, "Task 10", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new list for each case, so that each sort starts from a b c d e f and equal keys have
        // a known first order.
        TaskList list;
        for (auto t : tasks) {
            ZUVO_SCHED_TASK *r = list.Add(t.tag);
            r->id = t.id;
            std::strcpy(r->szName, t.name);
            r->owner = t.owner;
            r->state = t.state;
            r->startYear = 2012;
        }
        ASSERT_EQ(0, ZUVOSchedTaskListSort(&list.head, c.key, c.order));
        EXPECT_EQ(c.expected, list.Order());
    }
}

TEST(SchedTaskListSort, EmptyListsUnknownKeysAndMissingArguments)
{
    ZUVO_SCHED_TASK *empty = nullptr;
    // Sorting an empty list by name of the key succeeds, while the inner sort called below refuses
    // one, so the outer function has to deal with it beforehand.
    EXPECT_EQ(0, ZUVOSchedTaskListSort(&empty, "id", 1));
    ZUVLCErrSet(0);
    EXPECT_EQ(-1, SchedTaskListBubbleSort(&empty, 0, 1));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
    EXPECT_TRUE(SyslogContains("Invaild Argument (NULL != *pTaskList)=[0]"));

    TaskList list;
    list.Add("x")->id = 2;
    list.Add("y")->id = 1;
    ClearSyslog();
    ZUVLCErrSet(0);
    // Key names are exact, so "ID" is not "id". The failure is reported through the error record
    // alone, without a log line, and the list keeps its order.
    EXPECT_EQ(-1, ZUVOSchedTaskListSort(&list.head, "ID", 1));
    EXPECT_EQ(ZUVLC_ERR_NOT_FOUND, ZUVLCErrGet());
    EXPECT_TRUE(SyslogTexts().empty());
    EXPECT_EQ("x y", list.Order());

    EXPECT_EQ(-1, ZUVOSchedTaskListSort(nullptr, "id", 1));
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != pTaskList)=[0]"));
    EXPECT_EQ(-1, ZUVOSchedTaskListSort(&list.head, nullptr, 1));
    EXPECT_TRUE(SyslogContains("Invaild Argument (NULL != szKey)=[0]"));
    EXPECT_EQ(-1, SchedTaskListBubbleSort(nullptr, 0, 1));
    // The inner sort takes the key as a position in the table instead of a name, and 31 lies
    // outside it.
    EXPECT_EQ(-1, SchedTaskListBubbleSort(&list.head, 31, 1));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
    EXPECT_EQ("x y", list.Order());

    EXPECT_EQ(-1, ZUVOSchedTaskCompare(nullptr, list.head, 0));
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != pTask1)=[0]"));
    EXPECT_EQ(-1, ZUVOSchedTaskCompare(list.head, nullptr, 0));
    EXPECT_TRUE(SyslogContains("Invaild Argument (NULL != pTask2)=[0]"));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
}

} // namespace
