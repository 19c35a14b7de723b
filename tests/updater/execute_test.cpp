/*
 * Checks that UPDTExecute returns 0 only for a command that exited with zero, and what it logs
 * otherwise. The table runs one command per outcome and compares the result and the single syslog
 * line; a separate case shows that redirections and && work.
 */
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <syslog.h>

#include "tests/support/sandbox.h"
#include "updater/updater_lib/execute.h"

using namespace zuvo::test;

struct ExecuteCase {
    const char *name;
    const char *cmd;
    // Callers see only 0 or -1; the logged ret keeps the detail, such as 137 = 128 + 9 when the
    // shell kills itself with signal 9.
    int result;
    const char *logged;  // the ret of the log line; NULL: no line
    friend void PrintTo(const ExecuteCase &c, std::ostream *os) { *os << c.name; }
};

class Execute : public testing::TestWithParam<ExecuteCase> {};

TEST_P(Execute, FailsUnlessTheCommandExitedWithZero)
{
    const ExecuteCase &c = GetParam();
    EXPECT_EQ(UPDTExecute(c.cmd), c.result);
    auto lines = SyslogLines();
    // Covers both success and the null command. The return also keeps a null cmd away from the
    // std::string built below.
    if (c.logged == nullptr) {
        EXPECT_TRUE(lines.empty());
        return;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, LOG_ERR);
    // The source line and the number in parentheses vary, so they match as digits. The command is
    // escaped to match literally: "kill -9 $$" becomes "kill -9 \$\$".
    std::regex text("updt_execute\\.cpp:[0-9]+ UPDTExecute\\([0-9]+\\): failed to execute cmd=\\[" +
                    std::regex_replace(std::string(c.cmd), std::regex("[\\[\\]$.*]"), "\\$&") +
                    "\\], ret = " + c.logged);
    EXPECT_TRUE(std::regex_match(lines[0].text, text)) << lines[0].text;
}

// A command cut short by a signal (a dd or xz killed on low memory) left its work half done.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, Execute,
    testing::Values(ExecuteCase{"ExitZero", "/bin/true", 0, nullptr},
                    ExecuteCase{"ExitThree", "exit 3", -1, "3"},
                    ExecuteCase{"KilledBySignal", "kill -9 $$", -1, "137"},
                    ExecuteCase{"CannotBeStarted", "/usr/zuvo/bin/no-such-tool", -1, "127"},
                    ExecuteCase{"NullCommand", nullptr, -1, nullptr}),
    [](const testing::TestParamInfo<ExecuteCase> &info) { return info.param.name; });

TEST(Execute, RunsTheWholeLineThroughTheShell)
{
    EXPECT_EQ(UPDTExecute("/bin/echo one > /tmp/out && /bin/echo two >> /tmp/out"), 0);
    EXPECT_EQ(ReadFile("/tmp/out"), "one\ntwo\n");
}
