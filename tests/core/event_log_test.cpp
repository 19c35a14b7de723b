/*
 * Follows an event from its id to the log daemon: the text is looked up in a file of sections,
 * arguments replace its placeholders, and the result goes out with priority, local time, category
 * and user as a 1024-byte record on a Unix socket. On a cluster node the same event is also
 * written or sent through a library, depending on the node's role. The fixture sets time zone,
 * user and text file before each test and listens in the daemon's place. What reached the listener
 * is compared byte for byte, and failures are read from the system log.
 */
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "tests/support/ha_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/syslog_listener.h"
#include "zuvocore/err.h"
#include "zuvocore/log.h"

using namespace zuvo::test;

namespace {

using Strings = std::vector<std::string>;

constexpr const char kEvents[] = "/usr/zuvo/zuvosdk/texts/enu/events";
// An id stands under the section that shares its leading digits: 11300012 is found in [11300000].
// The first text is in quotes and the others are not, yet no quotes show up in the results.
constexpr const char kEventsText[] = "[11300000]\n"
                                     "11300012=\"Shared folder [@1] was created by @2.\"\n"
                                     "11300013=Shared folder [@1] was renamed to [@1@5].\n"
                                     "11300014=Backup of @1 stopped at 100@ done.\n"
                                     "[11400000]\n"
                                     "11400001=User [@4] logged in from @3 over @2 (@1)\n"
                                     "[FFF00000]\n"
                                     "FFF00001=Top event\n";

// Takes over the malloced text and frees it. A null result becomes the word (null), so that a
// table row can expect a missing text as an ordinary string.
std::string Text(char *malloced)
{
    std::string text = malloced != nullptr ? malloced : "(null)";
    std::free(malloced);
    return text;
}

// Counts the log lines that contain the part, not its occurrences, so a part repeated within one
// line still counts as 1.
int Logged(std::string_view part)
{
    int n = 0;
    for (const std::string &t : SyslogTexts()) {
        n += t.find(part) != std::string::npos;
    }
    return n;
}

class EventLog : public testing::Test {
protected:
    void SetUp() override
    {
        // A zone without summer time, so that the record's local time is the UTC time plus nine hours.
        setenv("TZ", "Asia/Tokyo", 1);
        // Puts the new TZ into effect at once, as localtime_r is not required to read the variable
        // itself.
        tzset();
        setenv("USERNAME", "admin", 1);
        WriteFile(kEvents, kEventsText);
    }

    // The whole 1024-byte record the daemon must receive, at one of the seconds from..to.
    static Strings Expected(time_t from, time_t to, int priority, const std::string &category, const std::string &body)
    {
        // The clock may move on while the record is built, so there is one candidate for each
        // second of the range: from 100 to 101 gives two records that differ in their stamp.
        Strings records;
        for (time_t t = from; t <= to; ++t) {
            // Adding 32400 seconds and converting as UTC yields Tokyo time without using the TZ
            // setting that the tested code depends on.
            time_t tokyo = t + 9 * 3600;
            struct tm utc = {};
            gmtime_r(&tokyo, &utc);
            char stamp[32];
            std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
            std::string record = "<" + std::to_string(priority) + ">" + stamp + " " + category + " " + body;
            // Pads a short record with NUL bytes and cuts a long one, leaving no NUL at the end of
            // a cut one.
            record.resize(1024, '\0');
            records.push_back(record);
        }
        return records;
    }

    // Runs send and checks that exactly one record arrived, byte for byte.
    template <typename Send>
    void ExpectRecord(Send send, int priority, const std::string &category, const std::string &body)
    {
        // The two clock readings must enclose the send, or the stamp could fall outside the
        // candidates.
        time_t from = time(nullptr);
        send();
        time_t to = time(nullptr);
        Strings got = listener_.Take();
        ASSERT_EQ(got.size(), 1u);
        Strings want = Expected(from, to, priority, category, body);
        EXPECT_NE(std::find(want.begin(), want.end(), got[0]), want.end())
            << "got " << got[0].c_str() << " (" << got[0].size() << " bytes), want " << want[0].c_str();
    }

    SyslogListener listener_;
};

struct TextCase {
    uint32_t id;
    // Arguments left out of a row are null, so {"public"} passes one text and three null pointers.
    const char *args[4];
    const char *text;
};

TEST_F(EventLog, TextsComeFromTheSectionOfTheirIdWithTheArgumentsInPlace)
{
    // A null argument leaves its placeholder standing, while an empty one removes it: compare the
    // second and third rows. In the row for 0x11300014 the inserted @2 is not replaced again by x,
    // so replaced text must not be scanned a second time.
    const TextCase cases[] = {
        {0x11300012, {"public", "admin"}, "Shared folder [public] was created by admin."},
        {0x11300012, {"public", nullptr}, "Shared folder [public] was created by @2."},
        {0x11300012, {"public", ""}, "Shared folder [public] was created by ."},
        // One argument used twice is in both places; @5 names no argument.
        {0x11300013, {"a long name"}, "Shared folder [a long name] was renamed to [a long name@5]."},
        {0x11300014, {"@2", "x"}, "Backup of @2 stopped at 100@ done."},
        {0x11400001, {"1", "2", "3", "4"}, "User [4] logged in from 3 over 2 (1)"},
        // The top bit set: the key and section stay eight digits.
        {0xFFF00001, {}, "Top event"},
        {0x11300099, {"public"}, "(null)"},
        {0x11500001, {"public"}, "(null)"},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text(ZUVOLogEventTextGet(c.id, "enu", c.args[0], c.args[1], c.args[2], c.args[3])), c.text);
    }
}

TEST_F(EventLog, MissingEventIsReportedOnceAndTheFileIsNotReadAgainForIt)
{
    EXPECT_EQ(ZUVOLogEventTextGet(0x11300099, "enu", nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(ZUVOLogEventTextGet(0x11500001, "enu", nullptr, nullptr, nullptr, nullptr), nullptr);
    // An id in a known section logs one line. The id 11500001 logs two, one for the absent section
    // and one for the event.
    EXPECT_EQ(Logged("event 11300099 not found in 11300000"), 1);
    EXPECT_EQ(Logged("section 11500000 not found in /usr/zuvo/zuvosdk/texts/enu/events"), 1);
    EXPECT_EQ(Logged("event 11500001 not found in 11500000"), 1);

    // With the file gone, what was read is still known, and what was missing is still missing without a look.
    RemoveTree(kEvents);
    // Emptying the log here makes the empty list below speak for the lookups after the removal
    // alone.
    ClearSyslog();
    EXPECT_EQ(ZUVOLogEventTextGet(0x11300099, "enu", nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(ZUVOLogEventTextGet(0x11500001, "enu", nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(Text(ZUVOLogEventTextGet(0x11300014, "enu", "vol", nullptr, nullptr, nullptr)),
              "Backup of vol stopped at 100@ done.");
    EXPECT_EQ(SyslogTexts(), Strings{});

    // A file that cannot be read is not remembered as lacking the event.
    EXPECT_EQ(ZUVOLogEventTextGet(0x11400001, "enu", nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(Logged("section 11400000 not found in /usr/zuvo/zuvosdk/texts/enu/events"), 1);
    WriteFile(kEvents, kEventsText);
    EXPECT_EQ(Text(ZUVOLogEventTextGet(0x11400001, "enu", "a", "b", "c", "d")), "User [d] logged in from c over b (a)");
}

TEST_F(EventLog, EventGoesToTheDaemonAsOneFixedSizeRecord)
{
    // Priority 12 is 8 + 4, the user facility with severity warning. A null argument leaves
    // nothing between "by" and the full stop here, whereas the plain text lookup keeps @2.
    ExpectRecord([] { EXPECT_EQ(ZUVOLogSet1(5, 2, 0x11300012, "public", nullptr, nullptr, nullptr), 0); }, 12, "Backup",
                 "admin:\tShared folder [public] was created by .");
    // An empty argument arrives as one blank, which gives the two blanks before the full stop.
    ExpectRecord([] { EXPECT_EQ(ZUVOLogSet1(1, 1, 0x11300012, "public", "", nullptr, nullptr), 0); }, 14, "System",
                 "admin:\tShared folder [public] was created by  .");
    // The user name is never missing; an unknown user is the empty name.
    setenv("USERNAME", "", 1);
    ExpectRecord([] { EXPECT_EQ(ZUVOLogSet1(3, 3, 0x11300014, "vol", nullptr, nullptr, nullptr), 0); }, 11,
                 "Connection", ":\tBackup of vol stopped at 100@ done.");
}

TEST_F(EventLog, EveryCategoryAndLevelHasItsNameAndPriority)
{
    // Indexed by category. Both 1 and 2 are System, and the categories 0 and 8 have an empty name
    // but are still sent.
    const char *names[] = {"",        "System",        "System", "Connection", "CurrentConnection", "Backup",
                           "UsbCopy", "NetworkBackup", ""};
    // Indexed by level, which starts at 1, so the first entry is a filler. Level 1 gives 8 + 6 =
    // 14, level 2 gives 12 and level 3 gives 11.
    const int severities[] = {0, 6, 4, 3};
    for (int category = 0; category <= 8; ++category) {
        for (int level = 1; level <= 3; ++level) {
            SCOPED_TRACE(std::to_string(category) + "/" + std::to_string(level));
            ExpectRecord([&] { EXPECT_EQ(ZUVOLogSyslogSend(category, level, "disk 3 is hot"), 0); },
                         8 + severities[level], names[category], "admin:\tdisk 3 is hot");
        }
    }
    // A level without a severity would make a kernel debug record of it.
    for (int level : {0, 4, -1}) {
        // Clears the record so that the 0x0D00 below must come from this very call.
        ZUVLCErrSetEx(0, "", 0);
        EXPECT_EQ(ZUVOLogSyslogSend(1, level, "disk 3 is hot"), -1);
        EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    }
    EXPECT_EQ(ZUVOLogSyslogSend(1, 1, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVOLogSet1(1, 4, 0x11300012, "public", nullptr, nullptr, nullptr), -1);
    // One line in all, from ZUVOLogSet1: the refused direct sends above do not log it.
    EXPECT_EQ(Logged(" Fail to send syslog to remote server."), 1);
    EXPECT_EQ(listener_.Take(), Strings{});
}

TEST_F(EventLog, ControlCharactersInArgumentsAndUserCannotForgeRecords)
{
    // A line break in the user name could start what looks like a second record. Each control
    // character must come out as one blank, in the user name and in the arguments alike. The tab
    // that survives after the colon is the one the record itself puts behind the user name.
    setenv("USERNAME", "eve\n<14>2026-01-01T00:00:00 System SYSTEM:", 1);
    ExpectRecord(
        [] {
            EXPECT_EQ(ZUVOLogSet1(1, 1, 0x11300012, "x\n<11>2026-01-01T00:00:00 System SYSTEM:\tforged\r", "\t",
                                  nullptr, nullptr),
                      0);
        },
        14, "System",
        "eve <14>2026-01-01T00:00:00 System SYSTEM::\tShared folder [x <11>2026-01-01T00:00:00 System SYSTEM: "
        "forged ] was created by  .");
}

TEST_F(EventLog, LongRecordIsCutToItsBuffer)
{
    std::string text(2000, 'x');
    time_t from = time(nullptr);
    EXPECT_EQ(ZUVOLogSyslogSend(7, 1, text.c_str()), 0);
    time_t to = time(nullptr);
    Strings got = listener_.Take();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), 1024u);
    Strings want = Expected(from, to, 14, "NetworkBackup", "admin:\t" + text);
    bool matched = false;
    for (std::string &w : want) {
        // The record keeps 1023 bytes of text and ends in a NUL, so the last byte of the cut
        // candidate is replaced before comparing.
        w.resize(1023);
        w += '\0';
        matched |= w == got[0];
    }
    EXPECT_TRUE(matched);
}

TEST_F(EventLog, DaemonThatIsAbsentOrGoneFailsTheSend)
{
    // No socket at all, then a socket whose daemon has gone.
    RemoveTree("/var/run/syslog");
    EXPECT_EQ(ZUVOLogSyslogSend(1, 1, "text"), -1);
    EXPECT_EQ(Logged(" Error connecting to target server: No such file or directory"), 1);
    int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", "/var/run/syslog");
    // The socket is bound but does not listen, so connecting is refused, just as with a socket
    // file left by a daemon that ended.
    ASSERT_EQ(bind(stale, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr), 0);
    EXPECT_EQ(ZUVOLogSet1(1, 1, 0x11300012, "a", "b", nullptr, nullptr), -1);
    EXPECT_EQ(Logged(" Error connecting to target server: Connection refused"), 1);
    EXPECT_EQ(Logged(" Fail to send syslog to remote server."), 1);
    close(stale);

    // A peer that closed its end: the send fails, and the caller lives on.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Sending to a closed peer raises SIGPIPE by default, which would end the test process; the
    // call has to return -1 instead.
    close(pair[1]);
    ZUVOLOG_SYSLOG_RECORD record = {14, "2026-01-01T00:00:00", "System", "admin:\ttext"};
    EXPECT_EQ(ZUVOLogSyslogSocketWrite(pair[0], &record), -1);
    EXPECT_EQ(Logged(" Fail to send syslog message to socket: Broken pipe"), 1);
    close(pair[0]);
}

TEST_F(EventLog, RecordWithoutTimeCategoryOrBodyIsRefused)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const ZUVOLOG_SYSLOG_RECORD records[] = {
        {14, nullptr, "System", "b"}, {14, "t", nullptr, "b"}, {14, "t", "System", nullptr}};
    for (const ZUVOLOG_SYSLOG_RECORD &r : records) {
        ZUVLCErrSetEx(0, "", 0);
        EXPECT_EQ(ZUVOLogSyslogSocketWrite(pair[0], &r), -1);
        EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    }
    EXPECT_EQ(ZUVOLogSyslogSocketWrite(pair[0], nullptr), -1);
    // An empty category is accepted, unlike a null one, and leaves two blanks between time and
    // body.
    ZUVOLOG_SYSLOG_RECORD record = {12, "t", "", "b"};
    ASSERT_EQ(ZUVOLogSyslogSocketWrite(pair[0], &record), 0);
    // Filled with 1 bytes, so the zeros compared below must have come through the socket. A
    // refused record that had sent anything would shift the data and fail the comparison too.
    std::string got(1024, '\1');
    // A stream may deliver the record in pieces; MSG_WAITALL waits until all 1024 bytes are there.
    ASSERT_EQ(recv(pair[1], got.data(), got.size(), MSG_WAITALL), 1024);
    std::string want = "<12>t  b";
    want.resize(1024, '\0');
    EXPECT_EQ(got, want);
    close(pair[0]);
    close(pair[1]);
}

TEST_F(EventLog, MissingTextFailsBeforeAnythingIsSent)
{
    EXPECT_EQ(ZUVOLogSet1(1, 1, 0x11300099, "a", nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(Logged(" Fail to convert event key."), 1);
    EXPECT_EQ(listener_.Take(), Strings{});
}

struct RoleCase {
    int role;
    Strings calls; // the log functions of the library, in order
};

TEST_F(EventLog, ClusterNodeWritesOrSendsTheEventAsItsRoleSays)
{
    InstallHALibrary();
    // Role 1 writes, role 2 sends and role 3 does both in that order; 0 and 4 do neither.
    const RoleCase cases[] = {
        {0, {}}, {1, {"HALogMessageWrite"}}, {2, {"HALogMessageSend"}}, {3, {"HALogMessageWrite", "HALogMessageSend"}},
        {4, {}},
    };
    // The list of calls grows over all rows, so this index marks where the calls of the current
    // role begin.
    size_t seen = 0;
    for (const RoleCase &c : cases) {
        SCOPED_TRACE(c.role);
        SetHASetting("role", std::to_string(c.role));
        EXPECT_EQ(ZUVOLogSet1(5, 3, 0x11300012, "public", "admin", nullptr, nullptr), 0);
        EXPECT_EQ(listener_.Take().size(), 1u) << "the daemon gets the record whatever the role";
        auto calls = HALibraryCalls();
        Strings made;
        for (size_t i = seen; i < calls.size(); ++i) {
            // A test for the prefix, which passes over HAEnvPathInit and HANodeRoleGet.
            if (calls[i].symbol.rfind("HALog", 0) == 0) {
                made.push_back(calls[i].symbol);
                EXPECT_EQ(calls[i].args, (Strings{"5", "3", "Shared folder [public] was created by admin.", "admin"}));
            }
        }
        seen = calls.size();
        EXPECT_EQ(made, c.calls);
    }
    // Two rows, from the roles 1 and 3 that write. Here the user stands before the text, while the
    // call passes the text first.
    EXPECT_EQ(HALogDatabase(),
              (std::vector<Strings>{{"5", "3", "admin", "Shared folder [public] was created by admin."},
                                    {"5", "3", "admin", "Shared folder [public] was created by admin."}}));
}

TEST_F(EventLog, FailedClusterStepsAreEachReportedAndTheOthersStillRun)
{
    InstallHALibrary();
    SetHASetting("role", "3");
    SetHASetting("result.HALogMessageWrite", "-1");
    SetHASetting("result.HALogMessageSend", "-4");
    // With the socket gone the daemon step fails as well, so all three steps fail in one call.
    RemoveTree("/var/run/syslog");
    EXPECT_EQ(ZUVOLogSet1(1, 1, 0x11300012, "public", "admin", nullptr, nullptr), -1);
    EXPECT_EQ(Logged(" Fail to send syslog to remote server."), 1);
    EXPECT_EQ(Logged(" Failed to write syslog to database."), 1);
    EXPECT_EQ(Logged(" Failed to send syslog to remote node."), 1);
    // The path is set up again before each library function, and the failed write does not keep
    // the send from being called.
    EXPECT_EQ(HALibrarySymbols(), (Strings{"HAEnvPathInit", "HANodeRoleGet", "HAEnvPathInit", "HALogMessageWrite",
                                           "HAEnvPathInit", "HALogMessageSend"}));
}

TEST_F(EventLog, WithoutClusterTheLibraryIsNeverLoaded)
{
    InstallHALibrary();
    RemoveTree("/tmp/.ha.running");
    // Role 3 would cause both calls if it were asked for, so an empty lifecycle shows that the
    // marker file is decisive.
    SetHASetting("role", "3");
    EXPECT_EQ(ZUVOLogSet1(1, 1, 0x11300012, "public", "admin", nullptr, nullptr), 0);
    EXPECT_EQ(listener_.Take().size(), 1u);
    EXPECT_EQ(HALibraryLifecycle(), Strings{});
}

TEST_F(EventLog, TimesShowInLocalTimeInOneSharedBuffer)
{
    char *first = ZUVOLogTimeStrGet(1700000000);
    // 1700000000 is 22:13:20 UTC on 14 November 2023; nine hours more reach the next day.
    EXPECT_STREQ(first, "2023/11/15 07:13:20");
    char *second = ZUVOLogTimeStrGet(0);
    // The second call overwrites the first text, which is why that text is checked before it.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second, "1970/01/01 09:00:00");
}

} // namespace
