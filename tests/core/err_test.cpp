/*
 * Exercises the record of the last failure (code, file and line) and the functions that append to
 * or empty a text log. The tests make a call and then read the record back. A success leaves the
 * earlier failure standing, so a nonzero code alone does not mean that the latest call failed, and
 * the return values are checked beside the codes.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include "tests/support/sandbox.h"
#include "zuvocore/err.h"

using namespace zuvo::test;

TEST(ErrRecord, KeepsTheLastFailureUntilTheNextOne)
{
    EXPECT_EQ(ZUVLCErrGet(), 0);
    EXPECT_EQ(ZUVLCErrGetFile(), nullptr);
    EXPECT_EQ(ZUVLCErrGetLine(), 0);

    EXPECT_EQ(ZUVLCErrSetEx(0x0900, "a.c", 7), 0x0900);
    WriteFile("/tmp/ok.log", "");
    ASSERT_EQ(ZUVLCErrorLogSet("/tmp/ok.log", "fine"), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
    EXPECT_STREQ(ZUVLCErrGetFile(), "a.c");
    EXPECT_EQ(ZUVLCErrGetLine(), 7);

    EXPECT_EQ(ZUVLCErrSet(0x2E00), 0x2E00);
    EXPECT_EQ(ZUVLCErrGet(), 0x2E00);
    EXPECT_EQ(ZUVLCErrGetFile(), nullptr);
    EXPECT_EQ(ZUVLCErrGetLine(), 0);
}

TEST(ErrRecord, MacroRecordsTheBaseNameOfTheSourceFile)
{
    // The macro must stay on the very next line, since the expected number is this line plus one.
    int line = __LINE__ + 1;
    ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
    EXPECT_EQ(ZUVLCErrGet(), 0x2000);
    EXPECT_STREQ(ZUVLCErrGetFile(), "err_test.cpp");
    EXPECT_EQ(ZUVLCErrGetLine(), line);
}

static int CheckedEntry(const char *szEncrypted)
{
    ZUVLC_CHECK_ARG(NULL != szEncrypted, -1);
    return 0;
}

TEST(ErrRecord, ArgumentCheckLogsTheConditionAndRecordsABadParameter)
{
    EXPECT_EQ(CheckedEntry(nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    auto lines = SyslogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, LOG_ERR);
    EXPECT_EQ(lines[0].text,
              "err_test.cpp:" + std::to_string(ZUVLCErrGetLine()) + " Invaild Argument (NULL != szEncrypted)=[0]\n");
}

TEST(ErrorLog, AppendsTextUnchangedWithANewline)
{
    ASSERT_EQ(ZUVLCErrorLogSet("/var/log/test.log", "100%d done %s"), 0);
    ASSERT_EQ(ZUVLCErrorLogSet("/var/log/test.log", "second"), 0);
    EXPECT_EQ(ReadFile("/var/log/test.log"), "100%d done %s\nsecond\n");
}

TEST(ErrorLog, ReportsBadArgumentsAndUnopenableFiles)
{
    EXPECT_EQ(ZUVLCErrorLogSet(nullptr, "x"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVLCErrorLogSet("/tmp/x.log", nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVLCErrorLogSet("/no/such/dir/x.log", "x"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
}

TEST(ErrorLog, LineThatDoesNotFitOnTheVolumeIsAFailure)
{
    // The fill file takes all 4096 bytes, so full.log may be created but has no room for its text:
    // 0x0B00, not the 0x0900 of a failed open.
    MountTmpfs("/volume1", 4096);
    WriteFile("/volume1/fill", std::string(4096, 'x'));
    EXPECT_EQ(ZUVLCErrorLogSet("/volume1/full.log", "a line that cannot be stored"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0B00);
}

TEST(ErrorLog, ClearEmptiesTheFileAndIgnoresWhatItCannotOpen)
{
    WriteFile("/var/log/update.log", "old line\n");
    EXPECT_EQ(ZUVLCErrorLogClear("/var/log/update.log"), 0);
    EXPECT_EQ(ReadFile("/var/log/update.log"), "");

    EXPECT_EQ(ZUVLCErrorLogClear("/tmp/new.log"), 0);
    EXPECT_TRUE(Exists("/tmp/new.log"));

    ZUVLCErrSetEx(0x0A00, "b.c", 3);
    EXPECT_EQ(ZUVLCErrorLogClear("/no/such/dir/x.log"), 0);
    EXPECT_EQ(ZUVLCErrorLogClear(nullptr), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x0A00);
    EXPECT_STREQ(ZUVLCErrGetFile(), "b.c");
}
