#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "scheduler/backends/backend_zuvoschedule.h"
#include "tests/support/foreign_file.h"
#include "tests/support/sandbox.h"
#include "tests/support/sched_fixture.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvosched/sched_backend.h"
#include "zuvosched/sched_convert.h"
#include "zuvosched/sched_store.h"
#include "zuvosched/sched_task.h"
#include "zuvosched/zuvoschedgetter.h"
#include "zuvosched/zuvoschedsetter.h"

using namespace zuvo::test;

namespace {

constexpr char kCopy[] = "/tmp/scheduled_tasks";
constexpr char kMaster[] = "/usr/zuvo/etc/scheduled_tasks";

using Pairs = std::map<std::string, std::string>;
using Store = std::map<std::string, Pairs>;

// The sections of a store file and their pairs, whatever the order of the lines.
Store Parse(const std::string &path)
{
    Store store;
    std::istringstream in(ReadFile(path));
    std::string line;
    Pairs *current = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            current = &store[line.substr(1, line.find(']') - 1)];
        } else if (size_t eq = line.find('='); current != nullptr && eq != std::string::npos) {
            (*current)[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return store;
}

// The text of a stored section of a daily task at 6:30 running "true"; changes replace pairs, and a change to
// "-" leaves the key out.
std::string Section(const std::string &name, const Pairs &changes = {})
{
    Pairs pairs = {
        {"id", name},
        {"can edit owner", "1"},
        {"can edit name", "1"},
        {"listable", "1"},
        {"can run from ui", "1"},
        {"can delete from ui", "1"},
        {"can edit from ui", "1"},
        {"can run app same time", "1"},
        {"can run task same time", "0"},
        {"simple edit form", "0"},
        {"owner", "0"},
        {"start year", "2013"},
        {"start month", "5"},
        {"start day", "15"},
        {"run hour", "6"},
        {"run min", "30"},
        {"repeat hour", "0"},
        {"last work hour", "0"},
        {"name", "Task " + name},
        {"edit form", ""},
        {"edit dialog", "ZUVO.VKT.TaskScheduler.EditDialog"},
        {"app", "app"},
        {"app name", "#app:name#"},
        {"app args", ""},
        {"action", "run"},
        {"week", "1111111"},
        {"cmd", "dHJ1ZQ=="},
        {"state", "enabled"},
        {"type", "daily"},
    };
    for (const auto &[key, value] : changes) {
        if (value == "-") {
            pairs.erase(key);
        } else {
            pairs[key] = value;
        }
    }
    std::string text = "[" + name + "]\n";
    for (const auto &[key, value] : pairs) {
        text += key + "=" + value + "\n";
    }
    return text;
}

class SchedStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeDirs("/usr/zuvo/etc");
        WriteFile("/etc/crontab", "SHELL=/bin/sh\n");
    }
    // The same text as working copy and master.
    static void WriteStore(const std::string &text)
    {
        WriteFile(kCopy, text);
        WriteFile(kMaster, text);
    }
};

// The ids a listing gives, in its order.
std::vector<long> ListedIds(const ZUVO_SCHED_TASK *list)
{
    std::vector<long> ids;
    for (; list != nullptr; list = list->pNext) {
        ids.push_back(list->id);
    }
    return ids;
}

struct ListHolder {
    ZUVO_SCHED_TASK *head = nullptr;
    ~ListHolder() { ZUVOSchedTaskListFree(&head); }
};

TEST_F(SchedStore, NewTasksGoToBothFilesAndReadBack)
{
    const std::string cmd = "/usr/bin/backup -a \"first\"\nsecond line";
    for (long expected : {1, 2}) {
        ZUVO_SCHED_TASK *t = ZUVOSchedTaskAlloc();
        ASSERT_NE(nullptr, t);
        ASSERT_EQ(0, ZUVOSchedTaskNameSet(t, "Backup\nnightly"));
        ASSERT_EQ(0, ZUVOSchedTaskCmdSet(t, cmd.c_str()));
        ASSERT_EQ(0, ZUVOSchedTaskSave(t));
        long id = 0;
        ASSERT_EQ(0, ZUVOSchedTaskIDGet(&id, t));
        EXPECT_EQ(expected, id);
        ZUVOSchedTaskFree(t);
    }
    Store master = Parse(kMaster);
    EXPECT_EQ(master, Parse(kCopy));
    ASSERT_EQ(2u, master.size());
    for (const auto &[name, pairs] : master) {
        EXPECT_EQ(29u, pairs.size()) << name;
        EXPECT_EQ(name, pairs.at("id"));
        EXPECT_EQ("Backup nightly", pairs.at("name"));
        EXPECT_EQ(0u, pairs.count("backend"));
        EXPECT_EQ(0u, pairs.count("next trigger time"));
    }
    EXPECT_TRUE(TemporaryFilesIn("/tmp").empty());
    EXPECT_TRUE(TemporaryFilesIn("/usr/zuvo/etc").empty());

    Task back = ZeroTask();
    ASSERT_EQ(1, zuvoschedule_get_by_id(2, back.get()));
    EXPECT_EQ(2, back->id);
    EXPECT_EQ(cmd, back->szCmd);
    EXPECT_STREQ("Backup nightly", back->szName);
    EXPECT_EQ(ZUVO_SCHED_BACKEND_SCHEDULE, back->backend);
    EXPECT_NE('\0', back->szNextTriggerTime[0]);
}

// The id a new task gets, for stores of various ids. A section that makes no task, and a section whose
// name and id differ, still take their ids: the next new task would overwrite them.
TEST_F(SchedStore, NewIdFillsTheFirstGap)
{
    struct Case {
        std::vector<std::string> sections;
        long id;
    } cases[] = {
        {{}, 1},
        {{Section("1"), Section("2"), Section("5")}, 3},
        {{Section("1"), Section("2"), Section("3")}, 4},
        {{Section("3"), Section("4")}, 1},
        {{Section("1"), Section("2", {{"name", "-"}}), Section("3")}, 4},
        {{Section("3"), Section("1"), Section("2", {{"cmd", "no base64!"}})}, 4},
        {{Section("1"), Section("3", {{"id", "2"}})}, 4},
        {{Section("1"), Section("4", {{"id", "x"}}), Section("2")}, 3},
        // Ids below 1 in a spoilt file: a new task never gets one (-1 would read as a task not yet saved).
        {{Section("0"), Section("2")}, 1},
        {{Section("-2")}, 1},
        {{Section("-5"), Section("1")}, 2},
    };
    for (const Case &c : cases) {
        std::string text;
        for (const std::string &s : c.sections) {
            text += s;
        }
        WriteStore(text);
        long id = 0;
        ASSERT_EQ(0, zuvoschedule_next_id(&id));
        EXPECT_EQ(c.id, id) << text;
    }
    ZUVLCErrSet(0);
    EXPECT_EQ(-1, zuvoschedule_next_id(nullptr));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
}

// Sections that do not make a task fail a read of their own and are left out of a listing; the "id" key
// decides which task a section holds.
TEST_F(SchedStore, BadSectionsFailTheirReadAndAreNotListed)
{
    WriteStore(Section("1") + Section("2", {{"name", "-"}}) + Section("3", {{"owner", "12abc"}}) +
               Section("4", {{"cmd", "%%%"}}) + Section("5", {{"week", "-"}, {"start year", "-"}}) +
               Section("7", {{"id", "9"}}) + "[8]\n");
    struct Case {
        long id;
        int result;
        int code;    // error record after a failure
        long taskId; // the task's id after a find
    } cases[] = {
        {1, 1, 0, 1},
        {2, -1, ZUVLC_ERR_NOT_FOUND, 0},
        {3, -1, ZUVLC_ERR_BAD_FORMAT, 0},
        {4, -1, ZUVLC_ERR_BAD_FORMAT, 0},
        {5, 1, 0, 5},
        {7, 1, 0, 9},
        {8, 0, 0, 0},
        {9, 0, 0, 0},
        {6, 0, 0, 0},
    };
    for (const Case &c : cases) {
        Task t = ZeroTask();
        ZUVLCErrSet(0);
        EXPECT_EQ(c.result, zuvoschedule_get_by_id(c.id, t.get())) << c.id;
        EXPECT_EQ(ZUVO_SCHED_BACKEND_SCHEDULE, t->backend);
        if (c.result == 1) {
            EXPECT_EQ(c.taskId, t->id);
            EXPECT_EQ(ZUVO_SCHED_STATE_ENABLED, t->state);
        } else if (c.result == 0) {
            EXPECT_EQ(ZUVO_SCHED_STATE_NOT_EXISTED, t->state) << c.id;
        }
        if (c.result < 0) {
            EXPECT_EQ(c.code, ZUVLCErrGet()) << c.id;
        }
    }
    EXPECT_TRUE(SyslogContains(" Init task from hash failed. [0x2000 "));
    EXPECT_TRUE(SyslogContains(" Get hash value failed. key:[name]. "));
    Task five = ZeroTask();
    ASSERT_EQ(1, zuvoschedule_get_by_id(5, five.get()));
    EXPECT_STREQ("1111111", five->szWeek);
    EXPECT_EQ(2012u, five->startYear);

    // Appended behind what the list held, in reverse file order.
    ListHolder list;
    list.head = ZeroTask().release();
    list.head->id = 100;
    EXPECT_EQ(3, zuvoschedule_list(&list.head, nullptr));
    EXPECT_EQ((std::vector<long>{100, 9, 5, 1}), ListedIds(list.head));
    for (const ZUVO_SCHED_TASK *t = list.head->pNext; t != nullptr; t = t->pNext) {
        EXPECT_EQ(ZUVO_SCHED_BACKEND_SCHEDULE, t->backend);
    }
    ListHolder none;
    EXPECT_EQ(0, zuvoschedule_list(&none.head, [](const ZUVO_SCHED_TASK *) { return 0; }));
    EXPECT_EQ(nullptr, none.head);
    ListHolder high;
    EXPECT_EQ(2, zuvoschedule_list(&high.head, [](const ZUVO_SCHED_TASK *t) { return t->id > 4 ? 1 : 0; }));
    EXPECT_EQ((std::vector<long>{9, 5}), ListedIds(high.head));
    EXPECT_EQ(-1, zuvoschedule_list(nullptr, nullptr));
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != pTaskList)=[0]"));
}

// A listing reads the store once, but sees its sections as the section readers do: a header followed by
// blanks, a header in brackets, a stray '[' line that ends a section, a name given twice (both read the
// first section of it), and a last line without its newline.
TEST_F(SchedStore, AListingSeesTheSectionsAsTheSectionReadersDo)
{
    std::string two = Section("2");
    two.replace(0, 4, "[2] \t\n");
    std::string three = Section("3");
    three.replace(0, 4, "[[3]]\n");
    std::string four = Section("4");
    four.pop_back();
    WriteStore(Section("1", {{"app args", "[9]"}}) + "[stray\nname=Stray\n" + two + Section("1", {{"name", "Again"}}) +
               three + four);
    ListHolder list;
    ASSERT_EQ(5, zuvoschedule_list(&list.head, nullptr));
    EXPECT_EQ((std::vector<long>{4, 3, 1, 2, 1}), ListedIds(list.head));
    for (const ZUVO_SCHED_TASK *t = list.head; t != nullptr; t = t->pNext) {
        EXPECT_EQ("Task " + std::to_string(t->id), t->szName) << t->id;
        EXPECT_STREQ("true", t->szCmd) << t->id;
    }
}

// A listing takes each value from the store's text as the section reader's hash of the pairs gives it: the
// last of a key given twice, a value cut at a NUL byte, a line with a NUL in its key, unknown keys left aside,
// a text cut to its field; every listed record is byte for byte the one its section reads into.
TEST_F(SchedStore, AListingFillsEachRecordAsItsSectionReads)
{
    static const char kNul[] = "run min\0x=7\nname=Cut\0here\n";
    const std::string nul(kNul, sizeof kNul - 1);
    WriteStore(Section("1") + "run hour=5\nrun hour=9\nunknown=1\n" + Section("2") + nul +
               Section("3", {{"name", std::string(300, 'n')}, {"state", "disabled"}, {"week", "0101010101"}}) +
               Section("4", {{"cmd", "L3Vzci9iaW4vYmFja3VwIC1hICJ0YXNrIDQi"}, {"type", "weekly"}}));
    ListHolder list;
    ASSERT_EQ(4, zuvoschedule_list(&list.head, nullptr));
    EXPECT_EQ((std::vector<long>{4, 3, 2, 1}), ListedIds(list.head));
    for (const ZUVO_SCHED_TASK *t = list.head; t != nullptr; t = t->pNext) {
        Task read = ZeroTask();
        ASSERT_EQ(1, zuvoschedule_get_by_id(t->id, read.get())) << t->id;
        ZUVO_SCHED_TASK listed = *t;
        listed.pNext = nullptr;
        read->pNext = nullptr;
        // Both computed from the clock: compared apart, each a time.
        EXPECT_EQ(16u, std::strlen(listed.szNextTriggerTime)) << t->id;
        std::memset(listed.szNextTriggerTime, 0, sizeof listed.szNextTriggerTime);
        std::memset(read->szNextTriggerTime, 0, sizeof read->szNextTriggerTime);
        EXPECT_EQ(0, std::memcmp(&listed, read.get(), sizeof listed)) << t->id;
    }
    const ZUVO_SCHED_TASK *one = list.head->pNext->pNext->pNext;
    EXPECT_EQ(9u, one->runHour);
    EXPECT_STREQ("Cut", list.head->pNext->pNext->szName);
    EXPECT_STREQ("/usr/bin/backup -a \"task 4\"", list.head->szCmd);
}

// A listing reads the numbers of a store where they lie, and a number of plain digits without the converter: each
// field holds what its converter makes of the text, and a text it refuses drops the task from the listing and
// fails its read, as it does through the hash of a section.
TEST_F(SchedStore, AStoredNumberReadsAsItsConverterReadsIt)
{
    const char *const texts[] = {"7",
                                 "0",
                                 "007",
                                 "999999999",
                                 "0999999999",
                                 "1000000000",
                                 "2147483648",
                                 "4294967295",
                                 "4294967296",
                                 "99999999999999999999",
                                 "+7",
                                 "-1",
                                 "7x",
                                 "x",
                                 "",
                                 "1 2",
                                 "00000000000000000000000000000000000000000000000000000000000000000000042"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        uint32_t hour = 0;
        const bool converts = ZUVOSchedConvStrToUInt(&hour, text) == 0;
        int32_t canEditName = 0;
        ASSERT_EQ(0, ZUVOSchedConvStrToInt(&canEditName, text));
        WriteStore(Section("1", {{"run hour", text}, {"can edit name", text}}));
        ListHolder list;
        ASSERT_EQ(converts ? 1 : 0, zuvoschedule_list(&list.head, nullptr));
        Task read = ZeroTask();
        ASSERT_EQ(converts ? 1 : -1, zuvoschedule_get_by_id(1, read.get()));
        if (converts) {
            EXPECT_EQ(hour, list.head->runHour);
            EXPECT_EQ(canEditName, list.head->canEditName);
            EXPECT_EQ(hour, read->runHour);
            EXPECT_EQ(canEditName, read->canEditName);
        }
    }
}

// Without a working copy and a master the store is empty, and reading it makes no file.
TEST_F(SchedStore, AnEmptyStore)
{
    for (bool emptyFile : {false, true}) {
        if (emptyFile) {
            WriteStore("");
        }
        ListHolder list;
        EXPECT_EQ(0, zuvoschedule_list(&list.head, nullptr));
        long id = 0;
        EXPECT_EQ(0, zuvoschedule_next_id(&id));
        EXPECT_EQ(1, id);
        Task t = ZeroTask();
        EXPECT_EQ(0, zuvoschedule_get_by_id(1, t.get()));
        EXPECT_EQ(ZUVO_SCHED_STATE_NOT_EXISTED, t->state);
        EXPECT_EQ(0, zuvoschedule_save(1, nullptr));
        EXPECT_EQ(emptyFile, Exists(kCopy));
        EXPECT_EQ(emptyFile, Exists(kMaster));
    }
    EXPECT_EQ(-1, zuvoschedule_get_by_id(1, nullptr));
}

// At start-up "/tmp" is new: the first read or save makes the working copy from the master, so no task of the
// master is lost and no id is given twice.
TEST_F(SchedStore, AMissingWorkingCopyIsMadeFromTheMaster)
{
    for (bool readFirst : {true, false}) {
        RemoveTree(kCopy);
        WriteFile(kMaster, Section("1") + Section("3"), 0640);
        if (readFirst) {
            Task t = ZeroTask();
            ASSERT_EQ(1, zuvoschedule_get_by_id(3, t.get()));
            EXPECT_EQ(ReadFile(kMaster), ReadFile(kCopy));
            struct stat st;
            ASSERT_EQ(0, lstat(kCopy, &st));
            EXPECT_EQ(0u, st.st_uid);
            EXPECT_EQ(0644u, st.st_mode & 07777);
            Task created = ZeroTask();
            ASSERT_EQ(0, zuvoschedule_get_default(created.get()));
            EXPECT_STREQ("Task 2", created->szName);
            ASSERT_EQ(0, zuvoschedule_create(created.get()));
            EXPECT_EQ(2, created->id);
        } else {
            Task saved = ZeroTask();
            saved->id = 2;
            ASSERT_EQ(1, zuvoschedule_save(2, saved.get()));
        }
        Store master = Parse(kMaster);
        EXPECT_EQ(master, Parse(kCopy));
        ASSERT_EQ(3u, master.size()) << readFirst;
        EXPECT_EQ(1u, master.count("1"));
        EXPECT_EQ(1u, master.count("3"));
        struct stat st;
        ASSERT_EQ(0, stat(kMaster, &st));
        EXPECT_EQ(0640u, st.st_mode & 07777);
        EXPECT_TRUE(TemporaryFilesIn("/tmp").empty());
    }
}

// Root runs the commands of the working copy: one that others could have written is never read nor replaced.
TEST_F(SchedStore, AWorkingCopyOthersCouldWriteIsRefused)
{
    const std::string stored = Section("1");
    WriteFile(kMaster, stored);
    WriteFile("/etc/victim", "victim\n");
    std::vector<std::function<void()>> plants = {
        [&] { WriteFile(kCopy, stored, 0666); },
        [&] { WriteFile(kCopy, stored, 0620); },
        [&] { ASSERT_EQ(0, symlink("/etc/victim", kCopy)); },
        [&] { MakeDirs(kCopy); },
        // A second name of another private file of root: a save would copy its content into the master.
        [&] {
            WriteFile("/tmp/private", "password=secret\n", 0600);
            ASSERT_EQ(0, link("/tmp/private", kCopy));
        },
    };
    if (HaveForeignFile()) {
        plants.push_back([&] { PlantForeignFile(kCopy); });
    }
    for (size_t i = 0; i < plants.size(); ++i) {
        RemoveTree(kCopy);
        plants[i]();
        Task t = ZeroTask();
        ZUVLCErrSet(0);
        EXPECT_EQ(-1, zuvoschedule_get_by_id(1, t.get())) << i;
        EXPECT_EQ(ZUVLC_ERR_NOT_PERMITTED, ZUVLCErrGet()) << i;
        ListHolder list;
        EXPECT_EQ(-1, zuvoschedule_list(&list.head, nullptr)) << i;
        Task saved = ZeroTask();
        EXPECT_EQ(-1, zuvoschedule_save(2, saved.get())) << i;
        EXPECT_EQ(stored, ReadFile(kMaster));
        EXPECT_EQ("victim\n", ReadFile("/etc/victim"));
        EXPECT_EQ(nullptr, ZUVOSchedTaskAlloc()) << i;
    }
    EXPECT_TRUE(
        SyslogContains(" Refuse [/tmp/scheduled_tasks]: not a file of root that only root can write. [0xD900 "));
    EXPECT_TRUE(SyslogContains(" Init task to default failed. [0xD900 "));
    SkipWithoutForeignFile();
}

// A link planted at the predictable name "/tmp/scheduled_tasks.tmp.<pid>" is not written through, and the save
// works.
TEST_F(SchedStore, APlantedTemporaryFileIsNotUsed)
{
    WriteStore(Section("1"));
    WriteFile("/etc/victim", "victim\n");
    const std::string planted = std::string(kCopy) + ".tmp." + std::to_string(getpid());
    ASSERT_EQ(0, symlink("/etc/victim", planted.c_str()));
    Task t = ZeroTask();
    ASSERT_EQ(0, zuvoschedule_get_default(t.get()));
    ASSERT_EQ(1, zuvoschedule_save(2, t.get()));
    EXPECT_EQ("victim\n", ReadFile("/etc/victim"));
    EXPECT_EQ(2u, Parse(kMaster).size());
    EXPECT_EQ(Parse(kMaster), Parse(kCopy));
}

// Writing a section replaces the one of its name; removing one that is not there touches no file.
TEST_F(SchedStore, SaveAndRemoveOfOneSection)
{
    WriteStore(Section("1") + Section("2") + Section("3"));
    Task t = ZeroTask();
    ASSERT_EQ(1, zuvoschedule_get_by_id(2, t.get()));
    std::strcpy(t->szName, "renamed");
    ASSERT_EQ(1, zuvoschedule_save(2, t.get()));
    Store store = Parse(kCopy);
    EXPECT_EQ("renamed", store["2"]["name"]);
    EXPECT_EQ(29u, store["2"].size());
    EXPECT_EQ("Task 1", store["1"]["name"]);
    EXPECT_EQ("Task 3", store["3"]["name"]);

    ASSERT_EQ(1, zuvoschedule_save(2, nullptr));
    EXPECT_EQ(0u, Parse(kMaster).count("2"));
    EXPECT_EQ(Parse(kMaster), Parse(kCopy));

    struct stat before;
    ASSERT_EQ(0, stat(kMaster, &before));
    std::string copy = ReadFile(kCopy);
    EXPECT_EQ(0, zuvoschedule_save(2, nullptr));
    struct stat after;
    ASSERT_EQ(0, stat(kMaster, &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(copy, ReadFile(kCopy));
    EXPECT_TRUE(TemporaryFilesIn("/tmp").empty());
}

// A save makes the store's new content in memory from one reading: byte for byte what the section writers
// leave in a file, for every shape of store they handle. The crontab of a change comes from the same
// content, and is the one a sync that reads the store again writes.
TEST_F(SchedStore, ASaveWritesWhatTheSectionWritersWould)
{
    const std::string one = Section("1");
    const std::string two = Section("2");
    const struct Case {
        const char *name;
        std::string store;
        long id;
        bool remove;
    } cases[] = {
        {"replace in the middle", one + two + Section("3"), 2, false},
        {"comments of the old body stay", one + "[2]\n#kept\nid=2\n;kept too\nname=x\n" + Section("3"), 2, false},
        {"every section of the name", one + two + Section("2", {{"name", "twice"}}), 2, false},
        {"a header with blanks after it", one + "[2] \t\nid=2\n", 2, false},
        {"a stray bracket line ends the body", "[2]\nid=2\n[abc\nx=1\n" + one, 2, false},
        {"a bracket inside a value is no header", one + Section("3", {{"app args", "[2]"}}) + two, 2, false},
        {"replace the open last section", one + "[2]\nid=2", 2, false},
        {"append after an open last line", one.substr(0, one.size() - 1), 5, false},
        {"append to an empty store", "", 5, false},
        {"remove keeps the comments", one + "[2]\n#kept\nid=2\n" + Section("3"), 2, true},
        {"remove every section of the name", two + one + two, 2, true},
    };
    Task t = ZeroTask();
    ASSERT_EQ(0, zuvoschedule_get_default(t.get()));
    for (const Case &c : cases) {
        t->id = static_cast<int32_t>(c.id);
        const std::string section = std::to_string(c.id);
        WriteFile("/tmp/model", c.store);
        if (c.remove) {
            ASSERT_EQ(1, ZUVLCFileRemoveSection("/tmp/model", section.c_str())) << c.name;
        } else {
            ZUVLSZHASH *hash = ZUVLCSzHashAlloc(1024);
            ASSERT_EQ(0, ZUVOSchedTaskToHash(&hash, t.get()));
            int set = ZUVLCFileSetSection("/tmp/model", section.c_str(), nullptr, hash, nullptr);
            if (set == 0) {
                set = ZUVLCFileAddSection("/tmp/model", section.c_str(), hash, nullptr);
            }
            ZUVLCSzHashFree(hash);
            ASSERT_EQ(1, set) << c.name;
        }
        const std::string want = ReadFile("/tmp/model");
        WriteStore(c.store);
        ASSERT_EQ(1, zuvoschedule_save(c.id, c.remove ? nullptr : t.get())) << c.name;
        EXPECT_EQ(want, ReadFile(kMaster)) << c.name;
        EXPECT_EQ(want, ReadFile(kCopy)) << c.name;
    }

    WriteStore(one + two + Section("3", {{"state", "disabled"}}));
    t->id = 2;
    t->runMin = 17;
    ASSERT_EQ(0, zuvoschedule_edit(t.get()));
    Task created = ZeroTask();
    ASSERT_EQ(0, zuvoschedule_get_default(created.get()));
    ASSERT_EQ(0, zuvoschedule_create(created.get()));
    ASSERT_EQ(1, zuvoschedule_delete(1));
    const std::string crontab = ReadFile("/etc/crontab");
    EXPECT_NE(crontab.find("17\t"), std::string::npos) << crontab;
    EXPECT_EQ(std::string::npos, crontab.find("id=1\n")) << crontab;
    EXPECT_NE(crontab.find("id=4\n"), std::string::npos) << crontab;
    ASSERT_EQ(0, zuvoschedule_sync());
    EXPECT_EQ(crontab, ReadFile("/etc/crontab"));
}

// A save that cannot write loses nothing: a file-size limit below the new content, the master's volume full,
// or its folder read-only, leave both files as they were.
TEST_F(SchedStore, AFailedWriteLosesNothing)
{
    const std::string stored = Section("1") + Section("2");
    for (int fault = 0; fault < 3; ++fault) {
        WriteStore(stored);
        Task t = ZeroTask();
        ASSERT_EQ(0, zuvoschedule_get_default(t.get()));
        std::strcpy(t->szAppArgs, std::string(5000, 'a').c_str());
        int result;
        if (fault == 0) {
            result = RunWithFileSizeLimit(stored.size() + 100, [&] { return zuvoschedule_save(3, t.get()) + 1; }) - 1;
        } else {
            if (fault == 1) {
                MountFullVolume("/usr/zuvo/etc", {{"scheduled_tasks", stored}});
            } else {
                BindReadOnly("/usr/zuvo/etc");
            }
            result = zuvoschedule_save(3, t.get());
        }
        EXPECT_EQ(-1, result) << fault;
        EXPECT_EQ(stored, ReadFile(kMaster)) << fault;
        EXPECT_EQ(stored, ReadFile(kCopy)) << fault;
        EXPECT_TRUE(TemporaryFilesIn("/tmp").empty()) << fault;
    }
    EXPECT_TRUE(SyslogContains(" Copy sched conf failed. [/tmp/scheduled_tasks] -> [/usr/zuvo/etc/scheduled_tasks] "));
}

// A save that replaced the master but could not replace the working copy drops the stale working copy: the
// next read copies the master, and the next save starts from the change instead of undoing it.
TEST_F(SchedStore, AWorkingCopyThatCouldNotBeReplacedIsDropped)
{
    const std::string stored = Section("1");
    Task t = ZeroTask();
    ASSERT_EQ(0, zuvoschedule_get_default(t.get()));
    std::strcpy(t->szAppArgs, std::string(5000, 'a').c_str());
    // The size of the store after the save, in pages of the volume.
    WriteStore(stored);
    ASSERT_EQ(1, zuvoschedule_save(3, t.get()));
    const size_t pages = (ReadFile(kMaster).size() + 4095) / 4096;
    ASSERT_GE(pages, 2u);
    WriteStore(stored);
    // "/tmp" keeps the old working copy but has no room for the new one beside it.
    MountFullVolume("/tmp", {{"scheduled_tasks", stored}, {"ballast", std::string((pages - 1) * 4096, 'b')}});
    ASSERT_EQ(0, unlink("/tmp/ballast"));
    EXPECT_EQ(-1, zuvoschedule_save(3, t.get()));
    EXPECT_NE(stored, ReadFile(kMaster));
    EXPECT_FALSE(Exists(kCopy));
    Task back = ZeroTask();
    EXPECT_EQ(1, zuvoschedule_get_by_id(3, back.get()));
}

// Processes that create tasks at the same time each get an id of their own, and every task is kept.
TEST_F(SchedStore, SavesAtTheSameTimeKeepEveryTask)
{
    WriteStore(Section("1"));
    constexpr int kChildren = 4;
    constexpr int kEach = 3;
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < kEach; ++i) {
                ZUVO_SCHED_TASK *t = ZUVOSchedTaskAlloc();
                failures += t == nullptr || ZUVOSchedTaskSave(t) != 0;
                ZUVOSchedTaskFree(t);
            }
            _exit(failures);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Store store = Parse(kMaster);
    EXPECT_EQ(store, Parse(kCopy));
    EXPECT_EQ(static_cast<size_t>(1 + kChildren * kEach), store.size());
    for (int id = 1; id <= 1 + kChildren * kEach; ++id) {
        EXPECT_EQ(1u, store.count(std::to_string(id))) << id;
    }
}

// What the updater's migration steps rely on: a new task's defaults, its setters, the id a save gives it,
// loading it back by id and resetting a record with id -1.
TEST_F(SchedStore, TheMigrationRoad)
{
    WriteStore(Section("1"));
    ZUVO_SCHED_TASK *t = ZUVOSchedTaskAlloc();
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(-1, t->id);
    int isNew = 0;
    ASSERT_EQ(0, ZUVOSchedTaskNewGet(&isNew, t));
    EXPECT_EQ(1, isNew);
    EXPECT_STREQ("Task 2", t->szName);
    EXPECT_EQ(ZUVO_SCHED_BACKEND_SCHEDULE, t->backend);
    EXPECT_EQ(0u, t->startYear);
    EXPECT_STREQ("1111111", t->szWeek);
    EXPECT_STREQ("ZUVO.VKT.TaskScheduler.EditDialog", t->szEditDialog);
    EXPECT_EQ(ZUVO_SCHED_STATE_ENABLED, t->state);
    EXPECT_EQ(ZUVO_SCHED_TYPE_DAILY, t->type);
    EXPECT_EQ(1, t->canEditOwner);
    EXPECT_EQ(0, t->canRunTaskSameTime);

    ASSERT_EQ(0, ZUVOSchedTaskCmdSet(t, "/usr/zuvo/bin/smart --test"));
    ASSERT_EQ(0, ZUVOSchedTaskNameSet(t, "S.M.A.R.T. test"));
    ASSERT_EQ(0, ZUVOSchedTaskWeekSet(t, "0100010"));
    ASSERT_EQ(0, ZUVOSchedTaskAppSet(t, "ZUVO.App.Smart"));
    ASSERT_EQ(0, ZUVOSchedTaskAppNameSet(t, "#smart:title#"));
    ASSERT_EQ(0, ZUVOSchedTaskAppArgsSet(t, "quick"));
    ASSERT_EQ(0, ZUVOSchedTaskActionSet(t, "#smart:quick#"));
    ASSERT_EQ(0, ZUVOSchedTaskEnabledSet(t, 1));
    ASSERT_EQ(0, ZUVOSchedTaskTypeWeeklySet(t));
    ASSERT_EQ(0, ZUVOSchedTaskRunHourSet(t, 3));
    ASSERT_EQ(0, ZUVOSchedTaskRunMinSet(t, 15));
    ASSERT_EQ(0, ZUVOSchedTaskRepeatHourSet(t, 0));
    ASSERT_EQ(0, ZUVOSchedTaskLastWorkHourSet(t, 0));
    ASSERT_EQ(0, ZUVOSchedTaskOwnerSet(t, 1024));
    ASSERT_EQ(0, ZUVOSchedTaskSimpleEditFormSet(t, 1));
    ASSERT_EQ(0, ZUVOSchedTaskCanEditNameSet(t, 0));
    ASSERT_EQ(0, ZUVOSchedTaskCanEditOwnerSet(t, 0));
    ASSERT_EQ(0, ZUVOSchedTaskCanRunAppSameTimeSet(t, 0));
    ASSERT_EQ(0, ZUVOSchedTaskCanRunTaskSameTimeSet(t, 1));
    ASSERT_EQ(0, ZUVOSchedTaskCanRunFromUISet(t, 0));
    ASSERT_EQ(0, ZUVOSchedTaskListableSet(t, 0));
    ASSERT_EQ(0, ZUVOSchedTaskSave(t));
    long id = 0;
    ASSERT_EQ(0, ZUVOSchedTaskIDGet(&id, t));
    EXPECT_EQ(2, id);

    Task back = ZeroTask();
    ASSERT_EQ(0, ZUVOSchedTaskLoad(id, back.get()));
    for (const ZUVO_SCHED_TASK *x :
         {const_cast<const ZUVO_SCHED_TASK *>(t), const_cast<const ZUVO_SCHED_TASK *>(back.get())}) {
        EXPECT_STREQ("/usr/zuvo/bin/smart --test", x->szCmd);
        EXPECT_STREQ("S.M.A.R.T. test", x->szName);
        EXPECT_STREQ("0100010", x->szWeek);
        EXPECT_STREQ("#smart:quick#", x->szAction);
        EXPECT_STREQ("quick", x->szAppArgs);
        EXPECT_EQ(ZUVO_SCHED_TYPE_WEEKLY, x->type);
        EXPECT_EQ(3u, x->runHour);
        EXPECT_EQ(15u, x->runMin);
        EXPECT_EQ(1024u, x->owner);
        EXPECT_EQ(1, x->simpleEditForm);
        EXPECT_EQ(0, x->listable);
        EXPECT_EQ(1, x->canRunTaskSameTime);
    }
    EXPECT_EQ("15\t3\t*\t*\t1,5\troot\t/tmp/zuvoschedtask --run id=2", [] {
        std::string crontab = ReadFile("/etc/crontab");
        size_t at = crontab.find("15\t3");
        return at == std::string::npos ? std::string() : crontab.substr(at, crontab.find('\n', at) - at);
    }());

    // Saving again with the id rewrites that task; id -1 then resets the record to a new task's defaults.
    ASSERT_EQ(0, ZUVOSchedTaskRunHourSet(back.get(), 4));
    ASSERT_EQ(0, ZUVOSchedTaskSave(back.get()));
    EXPECT_EQ("4", Parse(kMaster)["2"]["run hour"]);
    EXPECT_EQ(2u, Parse(kMaster).size());
    ASSERT_EQ(0, ZUVOSchedTaskIDSet(back.get(), -1));
    ASSERT_EQ(0, ZUVOSchedTaskLoad(-1, back.get()));
    EXPECT_EQ(-1, back->id);
    EXPECT_STREQ("Task 3", back->szName);
    EXPECT_EQ(0u, back->runHour);
    EXPECT_EQ('\0', back->szCmd[0]);
    ZUVOSchedTaskFree(t);

    struct Refusal {
        int result;
        const char *expr;
    } refusals[] = {
        {ZUVOSchedTaskLoad(-2, back.get()), "-1 <= id"},
        {ZUVOSchedTaskLoad(1, nullptr), "NULL != pTask"},
        {ZUVOSchedTaskSave(nullptr), "((void *)0) != pTask"},
    };
    for (const Refusal &r : refusals) {
        EXPECT_EQ(-1, r.result);
        EXPECT_TRUE(SyslogContains(std::string("Invaild Argument (") + r.expr + ")=[0]")) << r.expr;
    }
    ZUVLCErrSet(0);
    EXPECT_EQ(-1, ZUVOSchedTaskLoad(7, back.get()));
    EXPECT_EQ(ZUVLC_ERR_NOT_FOUND, ZUVLCErrGet());
    EXPECT_TRUE(SyslogContains(" get task failed. [7] [0x2000 "));
    // A saved id that the store no longer holds: the edit finds no stored task.
    ASSERT_EQ(0, ZUVOSchedTaskIDSet(back.get(), 8));
    EXPECT_EQ(-1, ZUVOSchedTaskSave(back.get()));
    EXPECT_TRUE(SyslogContains(" Set task failed. [8] [0x2000 "));
}

} // namespace
