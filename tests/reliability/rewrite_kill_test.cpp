// The safe rewrites of key=value, line and section files killed at every system call that changes a file:
// afterwards the file is wholly the old or wholly the new content, and the next call does its work as if the
// killed one had never run (a temporary file left by the killed call is not taken for data).
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/kill_sweep.h"
#include "tests/support/sandbox.h"

using namespace zuvo::test;

namespace {

constexpr char kDir[] = "/etc/sweep";
constexpr char kFile[] = "/etc/sweep/file.conf";

// The calls by which the core creates, fills, syncs, gives owner and mode to, renames and removes a file.
const std::vector<std::string> kCalls = {"openat", "write", "fsync", "fchown", "fchmod", "link", "rename",
                                         "unlink", "ftruncate"};

const char kKeys[] = "a=1\nb=old\nc=3\n";
const char kSections[] = "[global]\nworkgroup = WORKGROUP\n[share]\npath = /volume1/old\ncomment = old\n[last]\nk=v\n";

struct RewriteCase {
    const char *op;
    const char *old;   // content before the call; nullptr: no file
    bool inPlace;      // an append in place, which a kill may cut (the reader then sees the old content and a
                       // prefix of the appended text); the others go through a temporary file
    friend void PrintTo(const RewriteCase &c, std::ostream *os) { *os << c.op; }
};

const RewriteCase kCases[] = {
    {"set_key", kKeys, false},           {"set_key", nullptr, false},          {"set_keys", kKeys, false},
    {"remove_key", kKeys, false},        {"set_line", kKeys, false},           {"add_line_at_anchor", kKeys, false},
    {"add_line_at_end", kKeys, true},    {"add_line_at_end", nullptr, false},  {"set_section_value", kSections, false},
    {"set_section", kSections, false},   {"remove_section", kSections, false}, {"add_section", kSections, true},
};

class RewriteKill : public testing::TestWithParam<RewriteCase> {
protected:
    std::vector<std::string> Driver() const { return {BuiltProgram("tests/rewrite_driver"), GetParam().op, kFile}; }
    void Lay(const std::string *content)
    {
        RemoveTree(kDir);
        MakeDirs(kDir);
        if (content != nullptr) {
            WriteFile(kFile, *content);
        }
    }
    // The content after one uninterrupted call on content; "" stands for no file.
    std::string After(const std::string *content)
    {
        Lay(content);
        SweepRun r = RunToEnd(Driver());
        EXPECT_EQ(r.exitCode, 0) << "the call itself fails";
        return Exists(kFile) ? ReadFile(kFile) : "";
    }
};

TEST_P(RewriteKill, LeavesTheOldOrTheNewFileAndTheNextCallWorks)
{
    const RewriteCase &c = GetParam();
    std::unique_ptr<std::string> old(c.old ? new std::string(c.old) : nullptr);
    const std::string oldText = old ? *old : "";
    const std::string fresh = After(old.get());
    ASSERT_NE(fresh, oldText);
    const std::string twice = After(&fresh);

    Lay(old.get());
    std::map<std::string, int> counts = CountCalls(Driver(), kCalls, false);
    int points = 0;
    for (const std::string &call : kCalls) {
        for (int n : SweepPoints(counts[call], 2)) {
            SCOPED_TRACE(call + " #" + std::to_string(n));
            Lay(old.get());
            SweepRun killed = RunKilledAt(Driver(), call, n, false);
            ASSERT_FALSE(killed.timedOut);
            std::string now = Exists(kFile) ? ReadFile(kFile) : "";
            bool whole = now == oldText || now == fresh;
            if (c.inPlace && !whole) {
                ASSERT_TRUE(now.size() > oldText.size() && now.compare(0, oldText.size(), oldText) == 0 &&
                            fresh.compare(0, now.size(), now) == 0)
                    << "an append cut short must leave the old content and a prefix of the new: " << now;
            } else {
                ASSERT_TRUE(whole) << "a partial file after the kill: [" << now << "]";
                if (old == nullptr && Exists(kFile)) {
                    ASSERT_EQ(now, fresh) << "a file that did not exist is there with another content";
                }
            }

            // The next call finishes the work whatever the killed one left, temporary files included.
            SweepRun again = RunToEnd(Driver());
            ASSERT_EQ(again.exitCode, 0);
            std::string after = ReadFile(kFile);
            if (now == fresh) {
                EXPECT_EQ(after, twice);
            } else if (now == oldText) {
                EXPECT_EQ(after, fresh);
            }
            ++points;
        }
    }
    EXPECT_GT(counts["rename"] + counts["write"], 0) << "the call changed nothing that strace saw";
    RecordProperty("points", points);
}

INSTANTIATE_TEST_SUITE_P(Calls, RewriteKill, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RewriteCase> &i) {
                             std::string snake = std::string(i.param.op) + (i.param.old ? "" : "_of_a_new_file");
                             std::string name;
                             bool up = true;
                             for (char ch : snake) {
                                 if (ch == '_') {
                                     up = true;
                                     continue;
                                 }
                                 name += up ? static_cast<char>(ch - 'a' + 'A') : ch;
                                 up = false;
                             }
                             return name;
                         });

} // namespace
