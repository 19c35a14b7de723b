#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "platform/race_point.h"
#include "tests/support/ring_log_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/update_fixture.h"
#include "tests/support/write_faults.h"
#include "updater/updater_lib/config_update.h"

using namespace zuvo::test;

namespace {

constexpr char kEvents[] = "/usr/zuvo/zuvosdk/texts/enu/events";
constexpr char kOldSys[] = "/var/log/zuvosys.log";
constexpr char kNewSys[] = "/var/log/zuvolog/zuvosys.log";

// 2021/03/04 05:06:07 UTC.
constexpr uint32_t kTime = 1614834367;

class LogConvertStep : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        WriteFile(kEvents, "[11100000]\n"
                           "11100001=\"Folder [@1] was backed up to @2.\"\n"
                           "11100002=System started.\n"
                           "11100003=\n");
        MakeDirs("/var/log");
    }
};

// A record of event 11100002 at kTime + seconds, subject "SYSTEM".
RingRecord At(uint32_t seconds)
{
    RingRecord r;
    r.time = kTime + seconds;
    r.text2 = "SYSTEM";
    r.eventId = 0x11100002;
    return r;
}

std::string Line(uint32_t seconds)
{
    char line[64];
    std::snprintf(line, sizeof line, "info\t2021/03/04 05:06:%02u\tSYSTEM:\tSystem started.\n", 7 + seconds);
    return line;
}

} // namespace

// Where the ring starts and ends decides which records are read and in what order; the old file goes once
// converted.
TEST_F(LogConvertStep, RecordsAreWrittenOldestFirstWithinTheWrittenArea)
{
    struct Case {
        const char *name;
        std::string ring;
        std::string expected;
    };
    std::vector<Case> cases;
    cases.push_back({"empty ring", RingFile(16, 16, 64), ""});
    {
        const std::string a = RingRecordBytes(At(0));
        const std::string b = RingRecordBytes(At(1));
        std::string ring = RingFile(16, static_cast<uint32_t>(16 + a.size() + b.size()), 16);
        RingPlace(ring, 16, a + b + RingRecordBytes(At(2))); // the third lies past end: not yet written
        cases.push_back({"two records", ring, Line(0) + Line(1)});
    }
    {
        // Wrapped: the oldest records from 5000 to the written area's end, then the newest from 16 to 200.
        std::string ring = RingFile(5000, 200, 5400);
        const std::string newest = RingRecordBytes(At(3));
        RingPlace(ring, 16, newest + RingRecordBytes(At(4)));
        RingPlace(ring, 16 + newest.size() + RingRecordBytes(At(4)).size(), std::string(2, '\0'));
        RingPlace(ring, 5000, RingRecordBytes(At(1)) + RingRecordBytes(At(2)));
        cases.push_back({"wrapped", ring, Line(1) + Line(2) + Line(3) + Line(4)});
    }
    {
        // Wrapped to exactly the first record: nothing newer to read from 16 on.
        std::string ring = RingFile(300, 16, 300);
        RingPlace(ring, 16, RingRecordBytes(At(9)));
        RingPlace(ring, 300, RingRecordBytes(At(0)));
        cases.push_back({"wrapped to the area's start", ring, Line(0)});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(kOldSys, c.ring);
        ::unlink(kNewSys);
        EXPECT_EQ(UpdateConvertOldLogs(), 0);
        EXPECT_EQ(ReadFile(kNewSys), c.expected);
        EXPECT_FALSE(Exists(kOldSys));
    }
}

TEST_F(LogConvertStep, LineCarriesLevelTimeSubjectAndEventTextWithArguments)
{
    RingRecord err = At(0);
    err.level = 3;
    err.text1 = "unused";
    err.text2 = "admin";
    err.eventId = 0x11100001;
    err.args = {"photo", "NAS1", "", ""};
    RingRecord warning = At(1);
    warning.level = 2;
    RingRecord other = At(2);
    other.level = 7;
    RingRecord unknown = At(3);
    unknown.eventId = 0x11100099;
    RingRecord emptyText = At(4);
    emptyText.eventId = 0x11100003;
    const std::string area = RingRecordBytes(err) + RingRecordBytes(warning) + RingRecordBytes(unknown) +
                             RingRecordBytes(emptyText) + RingRecordBytes(other);
    std::string ring = RingFile(16, static_cast<uint32_t>(16 + area.size()), 16);
    RingPlace(ring, 16, area);
    WriteFile("/var/log/zuvobackup.log", ring);
    EXPECT_EQ(UpdateConvertOldLogs(), 0);
    EXPECT_EQ(ReadFile("/var/log/zuvolog/zuvobackup.log"),
              "err\t2021/03/04 05:06:07\tadmin:\tFolder [photo] was backed up to NAS1.\n"
              "warning\t2021/03/04 05:06:08\tSYSTEM:\tSystem started.\n"
              "info\t2021/03/04 05:06:09\tSYSTEM:\tSystem started.\n");
    EXPECT_TRUE(Logged("Log Convert /var/log/zuvobackup.log to /var/log/zuvolog/zuvobackup.log"));
}

// Damaged rings: what precedes the damage is kept, and nothing is read beyond a record or the file.
TEST_F(LogConvertStep, DamagedRecordsEndOrSkipWithoutReadingPastThem)
{
    struct Case {
        const char *name;
        std::string ring;
        std::string expected;
    };
    std::vector<Case> cases;
    const std::string first = RingRecordBytes(At(0));
    {
        // The second record claims more bytes than the file holds.
        std::string ring = RingFile(16, 4000, 16);
        RingPlace(ring, 16, first + std::string("\x0f\xa0", 2) + RingRecordBody(At(1)));
        cases.push_back({"record past the end of the file", ring, Line(0)});
    }
    {
        // A body too short for its fixed fields, one whose texts run past it: both skipped, the next read.
        const std::string body = RingRecordBody(At(1));
        std::string tooShort = std::string("\x00\x0c", 2) + body.substr(0, 10);
        std::string cut = body;
        cut[7] = '\x7f'; // text 1 claims 127 bytes
        std::string cutRecord = std::string(1, '\0') + static_cast<char>(cut.size() + 2) + cut;
        const std::string area = first + tooShort + cutRecord + RingRecordBytes(At(2));
        std::string ring = RingFile(16, static_cast<uint32_t>(16 + area.size()), 16);
        RingPlace(ring, 16, area);
        cases.push_back({"short bodies", ring, Line(0) + Line(2)});
    }
    {
        // A length of 1 in the older part of a wrapped ring: the ring is not read further.
        std::string ring = RingFile(400, 200, 400);
        RingPlace(ring, 16, RingRecordBytes(At(5)));
        RingPlace(ring, 400, first + std::string("\x00\x01", 2));
        cases.push_back({"length one while wrapped", ring, Line(0)});
    }
    cases.push_back({"header cut short", std::string(11, '\x01'), ""});
    {
        // A start inside the header, whose bytes happen to read as a record there (start 0 and end, the
        // event id, are its fields): the header holds no records.
        RingRecord header = At(0);
        header.text2.clear();
        const std::string bytes = RingRecordBytes(header);
        std::string ring = RingFile(0, header.eventId, 64);
        RingPlace(ring, 0, bytes);
        cases.push_back({"start inside the header", ring, ""});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(kOldSys, c.ring);
        ::unlink(kNewSys);
        EXPECT_EQ(UpdateConvertOldLogs(), 0);
        EXPECT_EQ(ReadFile(kNewSys), c.expected);
        EXPECT_FALSE(Exists(kOldSys));
    }
}

TEST_F(LogConvertStep, EveryOldLogIsConvertedAndAnExistingFolderIsUsed)
{
    const std::vector<std::string> names = {"zuvosys", "zuvoconn", "zuvobackup", "zuvocopy", "zuvonetbkp", "zuvosur"};
    std::string ring = RingFile(16, 16 + static_cast<uint32_t>(RingRecordBytes(At(0)).size()), 16);
    RingPlace(ring, 16, RingRecordBytes(At(0)));
    for (const std::string &name : names) {
        WriteFile("/var/log/" + name + ".log", ring);
    }
    MakeDirs("/var/log/zuvolog", 0755);
    EXPECT_EQ(UpdateConvertOldLogs(), 0);
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFile("/var/log/zuvolog/" + name + ".log"), Line(0));
        EXPECT_FALSE(Exists("/var/log/" + name + ".log"));
    }
}

TEST_F(LogConvertStep, WithoutOldLogsOnlyThePrivateFolderIsMade)
{
    EXPECT_EQ(UpdateConvertOldLogs(), 0);
    struct stat st {};
    ASSERT_EQ(stat("/var/log/zuvolog", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(ListDir("/var/log/zuvolog").empty());
}

TEST_F(LogConvertStep, FolderThatCannotBeMadeFailsTheStep)
{
    RemoveTree("/var/log");
    WriteFile("/var/log", "not a folder");
    EXPECT_EQ(UpdateConvertOldLogs(), -1);
}

// An old log whose records cannot reach the text log stays for a later run instead of being removed.
TEST_F(LogConvertStep, OldLogStaysWhenItsTextLogCannotBeWritten)
{
    std::string ring = RingFile(16, 16 + static_cast<uint32_t>(RingRecordBytes(At(0)).size()), 16);
    RingPlace(ring, 16, RingRecordBytes(At(0)));
    WriteFile(kOldSys, ring);
    WriteFile("/var/log/zuvoconn.log", ring);
    MakeDirs(kNewSys);
    EXPECT_EQ(UpdateConvertOldLogs(), 0);
    EXPECT_EQ(ReadFile(kOldSys), ring);
    EXPECT_TRUE(Logged("output log file open failed [21]"));
    // The other logs are converted all the same.
    EXPECT_EQ(ReadFile("/var/log/zuvolog/zuvoconn.log"), Line(0));
    EXPECT_FALSE(Exists("/var/log/zuvoconn.log"));
}

TEST_F(LogConvertStep, OldLogStaysWhenTheTextLogRunsOutOfRoom)
{
    std::string ring = RingFile(16, 16 + static_cast<uint32_t>(RingRecordBytes(At(0)).size()), 16);
    RingPlace(ring, 16, RingRecordBytes(At(0)));
    WriteFile(kOldSys, ring);
    MakeDirs("/var/log/zuvolog", 0700);
    EXPECT_EQ(RunWithFileSizeLimit(10, [] { return UpdateConvertOldLogs() + 1; }), 1);
    EXPECT_EQ(ReadFile(kOldSys), ring);
    EXPECT_TRUE(Logged("output log file write failed [27]"));
}

// An argument or a subject of an old record that holds a line break must not forge a line of its own.
TEST_F(LogConvertStep, ControlCharactersOfOldTextsBecomeBlanks)
{
    RingRecord r = At(0);
    r.text2 = "SYS\nTEM";
    r.eventId = 0x11100001;
    r.args = {"photo\ninfo\t2021/03/04 05:06:07\tSYSTEM:\tforged", "usb\r1", "", ""};
    const std::string bytes = RingRecordBytes(r);
    std::string ring = RingFile(16, 16 + static_cast<uint32_t>(bytes.size()), 16);
    RingPlace(ring, 16, bytes);
    WriteFile(kOldSys, ring);
    EXPECT_EQ(UpdateConvertOldLogs(), 0);
    EXPECT_EQ(ReadFile(kNewSys), "info\t2021/03/04 05:06:07\tSYS TEM:\tFolder [photo info 2021/03/04 05:06:07 SYSTEM: "
                                 "forged] was backed up to usb 1.\n");
}

// A conversion tried again (its old file stayed) must not cost the text log what the live log wrote there
// meanwhile, and a failed attempt leaves the text log as it was. The step says which file it converts.
TEST_F(LogConvertStep, ARetryKeepsWhatTheTextLogHolds)
{
    std::string ring = RingFile(16, 16 + static_cast<uint32_t>(RingRecordBytes(At(0)).size()), 16);
    RingPlace(ring, 16, RingRecordBytes(At(0)));
    MakeDirs("/var/log/zuvolog", 0700);
    const std::string live = "info\t2026/01/01 00:00:00\tSYSTEM:\tSystem started.\n";
    WriteFile(kNewSys, live);
    WriteFile(kOldSys, ring);
    EXPECT_EQ(RunWithFileSizeLimit(live.size() + 10, [] { return UpdateConvertOldLogs() + 1; }), 1);
    EXPECT_EQ(ReadFile(kNewSys), live);
    EXPECT_EQ(ReadFile(kOldSys), ring);
    ClearSyslog();
    EXPECT_EQ(UpdateConvertOldLogs(), 0);
    EXPECT_EQ(ReadFile(kNewSys), Line(0) + live);
    EXPECT_FALSE(Exists(kOldSys));
    std::vector<SyslogLine> lines = SyslogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].priority, LOG_ERR);
    EXPECT_NE(lines[0].text.find("Log Convert /var/log/zuvosys.log to /var/log/zuvolog/zuvosys.log"),
              std::string::npos);
}

// Killed once a text log holds its ring's records but before the ring went, the step is run again: the
// records stand once, whether the ring also went (the mark alone is left) or not, and whatever the live log
// wrote since. A mark of a text log that was never put in place, or whose text log is another file by now,
// converts the ring as at a first run; a mark that cannot be read keeps the ring.
TEST_F(LogConvertStep, ARunAfterOneKilledPastTheTextLogConvertsNothingTwice)
{
    std::string ring = RingFile(16, 16 + static_cast<uint32_t>(RingRecordBytes(At(0)).size()), 16);
    RingPlace(ring, 16, RingRecordBytes(At(0)));
    const std::string mark = "/var/log/.zuvosys.log.converted";
    const std::string live = "info\t2026/01/01 00:00:00\tSYSTEM:\tSystem started.\n";
    for (bool ringGone : {false, true}) {
        SCOPED_TRACE(ringGone ? "the ring gone" : "the ring still there");
        RemoveTree("/var/log");
        WriteFile(kOldSys, ring);
        EXPECT_EQ(RunInChild([] {
                      zuvo::platform::RacePointHookSet([](const char *point, const char *) {
                          if (std::strcmp(point, zuvo::platform::kRaceOldLogConverted) == 0) {
                              raise(SIGKILL);
                          }
                      });
                      return UpdateConvertOldLogs();
                  }),
                  -1);
        ASSERT_EQ(ReadFile(kNewSys), Line(0));
        ASSERT_TRUE(Exists(mark));
        if (ringGone) {
            ASSERT_EQ(::unlink(kOldSys), 0);
        }
        // The live log writes on in the text log.
        FILE *fp = std::fopen(kNewSys, "a");
        ASSERT_NE(fp, nullptr);
        std::fputs(live.c_str(), fp);
        std::fclose(fp);
        EXPECT_EQ(UpdateConvertOldLogs(), 0);
        EXPECT_EQ(ReadFile(kNewSys), Line(0) + live);
        EXPECT_FALSE(Exists(kOldSys));
        EXPECT_FALSE(Exists(mark));
    }

    WriteFile(kNewSys, live);
    WriteFile(kOldSys, ring);
    WriteFile(mark, "ring\t/var/log/zuvosys.log\t1\nlog\t/var/log/zuvolog/zuvosys.log\t1\n", 0600);
    EXPECT_EQ(UpdateConvertOldLogs(), 0);
    EXPECT_EQ(ReadFile(kNewSys), Line(0) + live);
    EXPECT_FALSE(Exists(kOldSys));
    EXPECT_FALSE(Exists(mark));

    WriteFile(kOldSys, ring);
    WriteFile(mark, "ring\t/var/log/zuvosys.log\n", 0600);
    EXPECT_EQ(UpdateConvertOldLogs(), 0);
    EXPECT_EQ(ReadFile(kOldSys), ring);
    EXPECT_EQ(ReadFile(kNewSys), Line(0) + live);
    EXPECT_TRUE(Logged("Failed to read /var/log/.zuvosys.log.converted, /var/log/zuvosys.log stays"));
}
