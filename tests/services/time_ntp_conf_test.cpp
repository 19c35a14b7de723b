#include <gtest/gtest.h>

#include <string>

#include "platform/race_point.h"
#include "tests/support/sandbox.h"
#include "tests/support/second_writer.h"
#include "zuvocore/err.h"
#include "zuvoservices/time.h"

using namespace zuvo::test;

namespace {

const char kNtpConf[] = "/etc/ntp.conf";
// A comment that holds the pattern comes first: only real lines may be edited.
const std::string kConf = "# server in comment\nserver a.example\nrestrict default\nserver b.example\n";

} // namespace

TEST(TimeNtpConfUpdate, EditsTheFirstNonCommentLineThatHoldsThePattern)
{
    struct Case {
        const char *pattern;
        const char *line; // nullptr: remove
        std::string expected;
    } cases[] = {
        {"server", "server c.example prefer",
         "# server in comment\nserver c.example prefer\nrestrict default\nserver b.example\n"},
        {"prefer", "server c.example prefer", kConf + "server c.example prefer\n"},
        {"server", nullptr, "# server in comment\nrestrict default\nserver b.example\n"},
        {"prefer", nullptr, kConf},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + (c.line ? c.line : "(remove)"));
        WriteFile(kNtpConf, kConf);
        EXPECT_EQ(ZUVOTimeNtpConfUpdate(c.pattern, c.line), 0);
        EXPECT_EQ(ReadFile(kNtpConf), c.expected);
    }
}

TEST(TimeNtpConfUpdate, RefusesAMissingPatternAndReportsAMissingFile)
{
    WriteFile(kNtpConf, kConf);
    EXPECT_EQ(ZUVOTimeNtpConfUpdate(nullptr, "server x"), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_EQ(ZUVOTimeNtpConfUpdate("", nullptr), -1);
    EXPECT_EQ(ReadFile(kNtpConf), kConf);

    RemoveTree(kNtpConf);
    EXPECT_EQ(ZUVOTimeNtpConfUpdate("prefer", "server x prefer"), -1);
    EXPECT_TRUE(SyslogContains("Failed to get line in ntp.conf (0x"));
    EXPECT_FALSE(Exists(kNtpConf));
}

// A long matching line (a server with many options) is replaced like a short one.
TEST(TimeNtpConfUpdate, ReplacesAMatchingLineOfAnyLength)
{
    const std::string longLine = "server a.example " + std::string(300, 'o') + "\n";
    WriteFile(kNtpConf, "restrict default\n" + longLine);
    EXPECT_EQ(ZUVOTimeNtpConfUpdate("a.example", "server a.example iburst"), 0);
    EXPECT_EQ(ReadFile(kNtpConf), "restrict default\nserver a.example iburst\n");
}

// A second process adds a server while the first one's edit has read the file and not yet put its rewrite in
// place: both lines stand.
TEST(TimeNtpConfUpdate, TwoWritersAtOnceKeepBothLines)
{
    WriteFile(kNtpConf, kConf);
    SecondWriterAt(zuvo::platform::kRaceLineEditRead, kNtpConf,
                   [] { return ZUVOTimeNtpConfUpdate("c.example", "server c.example") == 0 ? 0 : 1; });
    EXPECT_EQ(ZUVOTimeNtpConfUpdate("a.example", "server a.example iburst"), 0);
    EXPECT_EQ(SecondWriterFinish(), 0);
    EXPECT_EQ(ReadFile(kNtpConf),
              "# server in comment\nserver a.example iburst\nrestrict default\nserver b.example\nserver c.example\n");
}
