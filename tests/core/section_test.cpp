/*
 * Exercises finding, listing, reading, rewriting and appending bracketed sections of a
 * configuration file. Most tests write a known text to one path, call a section function on it,
 * and compare the return code, the last error and either the values read or the whole file left
 * behind. Pairs travel in hashes that each test allocates and frees itself. The last error is
 * state shared between calls, so it has to be read before another call can replace it.
 */
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/section/section_internal.h"
#include "tests/support/sandbox.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"

using namespace zuvo::test;

namespace {

// The missing-file case of SectionAdd writes nothing here and expects no file, so contents must
// not survive from one test to the next.
constexpr const char kSmb[] = "/usr/zuvo/etc/smb.conf";

// Builds a hash from literal pairs; the caller owns it and releases it with ZUVLCSzHashFree.
ZUVLSZHASH *HashOf(const std::vector<std::pair<std::string, std::string>> &pairs)
{
    ZUVLSZHASH *h = ZUVLCSzHashAlloc(0);
    for (const auto &p : pairs) {
        // The setter takes the address of the pointer and so can replace it, which is why h is
        // returned only after the last insertion.
        ZUVLCSzHashSetValue(&h, p.first.c_str(), p.second.c_str());
    }
    return h;
}

// Returns the text left in the buffer and hands the call's own result back through pResult, which
// must not be null.
std::string Value(const char *file, const char *section, const char *key, int *pResult)
{
    // Starts as an empty string, so a call that writes nothing still leaves a terminated buffer to
    // return. The size matters to the test of long values: 63 characters and the terminator fit.
    char buf[64] = "";
    *pResult = ZUVLCFileGetSectionValue(file, section, key, buf, sizeof buf);
    return buf;
}

} // namespace

struct HeaderCase {
    const char *name;
    std::string line;
    int isHeader;
    int namesGlobal;
    // GoogleTest finds this by argument-dependent lookup and prints the case name in place of a
    // dump of the object.
    friend void PrintTo(const HeaderCase &c, std::ostream *os) { *os << c.name; }
};

class SectionHeader : public testing::TestWithParam<HeaderCase> {};

// Being a header and naming "global" are checked apart, because a line can be a header of some
// other section.
TEST_P(SectionHeader, IsRecognisedAndNamedExactly)
{
    const auto &c = GetParam();
    // Counts the line break but not the terminator: "[global]\n" gives 9.
    int len = static_cast<int>(c.line.size());
    EXPECT_EQ(ZUVLCFileIsSectionLine(c.line.c_str(), len), c.isHeader);
    EXPECT_EQ(ZUVLCFileMatchSection(c.line.c_str(), len, "global"), c.namesGlobal);
}

// Blanks and line ends may follow the closing bracket, but nothing may stand before the opening
// one. The name is compared byte for byte, so "[ global ]" is a header with a different name. The
// lambda's result becomes part of the test name, so case names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, SectionHeader,
    testing::Values(HeaderCase{"Plain", "[global]\n", 1, 1}, HeaderCase{"TrailingBlanks", "[global]  \t\n", 1, 1},
                    HeaderCase{"CrLf", "[global]\r\n", 1, 1}, HeaderCase{"NoNewline", "[global]", 1, 1},
                    HeaderCase{"BlanksInsideBrackets", "[ global ]\n", 1, 0},
                    HeaderCase{"OtherName", "[globals]\n", 1, 0}, HeaderCase{"NameIsCaseSensitive", "[Global]\n", 1, 0},
                    HeaderCase{"TextAfterTheBracket", "[global] x\n", 0, 0},
                    HeaderCase{"NoClosingBracket", "[global\n", 0, 0}, HeaderCase{"LeadingBlank", " [global]\n", 0, 0},
                    HeaderCase{"Empty", "", 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SectionHeader, MatchRefusesNullArguments)
{
    // A null argument gives -1, which keeps it distinct from 0, the answer for a line that does
    // not match.
    EXPECT_EQ(ZUVLCFileMatchSection(nullptr, 3, "a"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVLCFileMatchSection("[a]", 3, nullptr), -1);
}

TEST(SectionEnum, ListsEveryHeaderInFileOrderAsWritten)
{
    WriteFile(kSmb, "x=1\n[a]\nk=v\n[ b ]  \r\n[c]\n[not a header\n");
    ZUVLSZLIST *list = ZUVLCSzListAlloc(0);
    // An entry already in the list shows that enumeration appends: the expected 4 is this one plus
    // the three headers, and the names start at index 1.
    ZUVLCSzListPush(&list, "before");
    ASSERT_EQ(ZUVLCFileEnumSection(kSmb, &list), 4);
    EXPECT_STREQ(ZUVLCSzListGet(list, 1), "a");
    EXPECT_STREQ(ZUVLCSzListGet(list, 2), " b ");
    EXPECT_STREQ(ZUVLCSzListGet(list, 3), "c");

    // A name of 1100 characters must make the enumeration fail rather than yield a shortened name.
    WriteFile(kSmb, "[" + std::string(1100, 'n') + "]\n");
    EXPECT_EQ(ZUVLCFileEnumSection(kSmb, &list), -1);
    EXPECT_EQ(ZUVLCFileEnumSection("/etc/missing.conf", &list), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
    ZUVLCSzListFree(list);
}

TEST(SectionRead, ReadsTheFirstSectionOfTheNameWithoutItsComments)
{
    // Only the path line should be found: k=out precedes the header, and later=1 belongs to a
    // second [s], which is not read. Blanks around the key and the quotes around the value are
    // stripped.
    WriteFile(kSmb, "k=out\n[s]\n path = \"/volume1/a b\"\n; guest account = nobody\n#x=1\nnoequals\n=nokey\n"
                    "[t]\nk=t\n[s]\nlater=1\n");
    ZUVLSZHASH *h = ZUVLCSzHashAlloc(0);
    EXPECT_EQ(ZUVLCFileGetSection(kSmb, "s", &h), 1);
    EXPECT_STREQ(ZUVLCSzHashGetValue(h, "path"), "/volume1/a b");
    EXPECT_EQ(ZUVLCSzHashGetValue(h, "later"), nullptr);
    EXPECT_EQ(ZUVLCSzHashGetValue(h, "; guest account"), nullptr);
    ZUVLCSzHashRemoveAll(h);
    // Cleared so that the check below proves an absent section sets no error; for this call 0 is
    // an answer, not a failure.
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCFileGetSection(kSmb, "absent", &h), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0);
    EXPECT_EQ(ZUVLCFileGetSection("/etc/missing.conf", "s", &h), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
    ZUVLCSzHashFree(h);
}

TEST(SectionRead, GetSectionValueTellsAnEmptySectionFromAMissingKey)
{
    WriteFile(kSmb, "[empty]\n# only a comment\n[s]\nk = v\nlong=" + std::string(100, 'x') + "\n");
    int r = 0;
    EXPECT_EQ(Value(kSmb, "s", "k", &r), "v");
    EXPECT_EQ(r, 0);
    // A section holding only comments and one that does not exist both give 0x2200. 0x2000 is kept
    // for a section that has pairs but lacks the key.
    Value(kSmb, "empty", "k", &r);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x2200);
    Value(kSmb, "absent", "k", &r);
    EXPECT_EQ(ZUVLCErrGet(), 0x2200);
    Value(kSmb, "s", "other", &r);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x2000);
    // A value cut to the buffer would look like a real one.
    EXPECT_EQ(Value(kSmb, "s", "long", &r), std::string(63, 'x'));
    // The cut text is still in the buffer, so a caller must look at the result before using the
    // value.
    EXPECT_EQ(r, -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0100);

    char buf[4];
    EXPECT_EQ(ZUVLCFileGetSectionValue(kSmb, "s", "k", buf, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    // The log line is matched to the letter, and its line number must equal the one stored with
    // the error, so both have to come from the same call.
    EXPECT_TRUE(SyslogHas("file_get_section_value.cpp:" + std::to_string(ZUVLCErrGetLine()) +
                          " Invaild Argument (0 < cbValue)=[0]\n"));
    EXPECT_EQ(ZUVLCFileGetSectionValue(kSmb, nullptr, "k", buf, 4), -1);
    EXPECT_TRUE(SyslogHas("file_get_section_value.cpp:" + std::to_string(ZUVLCErrGetLine()) +
                          " Invaild Argument (((void *)0) != szSection)=[0]\n"));
}

// The value of a key is the one the section's pairs leave in a hash: the last line of the key, comment lines
// not counted, the body ending at any line that starts with '['.
TEST(SectionRead, GetSectionValueAnswersAsTheHashOfTheSection)
{
    // In the first [s], k=1 is overridden by the later quoted 2, while k=stray lies beyond "[abc"
    // and k=second sits in a repeated section. For q only the quotes go; the blanks inside them
    // stay.
    WriteFile(kSmb, "[s]\nk=1\n k = \"2\" \r\n#k=3\n;k=4\n=noval\nnoequals\nq = \" quoted \"\ne=\n[abc\nk=stray\n"
                    "[t]\nk=t\n[s]\nk=second\n[empty]\n#k=1\n");
    int r = 0;
    EXPECT_EQ(Value(kSmb, "s", "k", &r), "2");
    EXPECT_EQ(Value(kSmb, "s", "q", &r), " quoted ");
    for (const char *section : {"s", "t", "abc", "empty", "absent"}) {
        ZUVLSZHASH *h = ZUVLCSzHashAlloc(0);
        // Zero is accepted because "abc" and "absent" name no header; their hash stays empty and
        // every key is then expected to fail.
        ASSERT_GE(ZUVLCFileGetSection(kSmb, section, &h), 0);
        for (const char *key : {"k", "q", "e", "#k", ";k", "noequals", "", "=noval", "noval"}) {
            SCOPED_TRACE(std::string(section) + "/" + key);
            const char *expected = ZUVLCSzHashGetValue(h, key);
            std::string got = Value(kSmb, section, key, &r);
            if (expected != nullptr) {
                EXPECT_EQ(r, 0);
                EXPECT_EQ(got, expected);
            } else {
                EXPECT_EQ(r, -1);
                // An empty hash stands for a section without pairs. Asking "t" for q gives 0x2000,
                // since k=t is there; asking "empty" for k gives 0x2200, since its only line is a
                // comment.
                EXPECT_EQ(ZUVLCErrGet(), h->nItems == 0 ? 0x2200 : 0x2000);
            }
        }
        ZUVLCSzHashFree(h);
    }
}

// A reader of a file's text already read finds the section a reader of the file's lines finds, and the same
// pairs: headers are whole lines that start with '[', wherever else a bracket stands.
TEST(SectionRead, TheTextOfAFileGivesTheSectionItsLinesGive)
{
    using namespace zuvo::core;
    // Must stay an array: its size, less the terminator, is used to build the string, because
    // building from the pointer alone would stop at the first embedded NUL.
    static const char kNul[] = "[s]\nk\0=x\nv=a\0b\n[t]\nk=t\n";
    const std::string texts[] = {
        "[s]\nk=1\n k = \"2\" \r\n#k=3\n;k=4\n=noval\nnoequals\ne=\n[abc\nk=stray\n[t]\nk=t\n[s]\nk=second\n",
        "k=out\nx=[s]\n[t]\nv=[s]\n[s]\nk=in\n",
        "[s] \t\r\nk=1\n[[t]]\nk=2\n[t]\nk=3",
        "k=none\n [s]\nk=indented\n",
        std::string(kNul, sizeof kNul - 1),
        "",
        "[s]",
        "\n\n[t]\n\n[s]\n\nk=last",
    };
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    for (const std::string &text : texts) {
        WriteFile(kSmb, text);
        // "[t]" is the name inside the header "[[t]]", distinct from plain "t".
        for (const char *section : {"s", "t", "[t]", "abc", "absent"}) {
            SCOPED_TRACE(text + " / " + section);
            Pairs fromLines;
            Pairs fromText;
            const auto into = [](Pairs &pairs) {
                return [&pairs](std::string_view key, std::string_view value) {
                    // The views are copied into strings here, so the collected pairs do not depend
                    // on the reader's buffer after the callback returns.
                    pairs.emplace_back(key, value);
                    return file::Step::kNext;
                };
            };
            // Success is 0 even when the section is absent; both lists are then empty and compare
            // equal.
            ASSERT_EQ(0, section::ForEachPairOfSection(kSmb, section, into(fromLines)));
            ASSERT_EQ(0, section::ForEachPairOfSectionInText(text, section, into(fromText)));
            EXPECT_EQ(fromLines, fromText);
        }
    }
    // A failed pair ends both.
    int calls = 0;
    EXPECT_EQ(-1, section::ForEachPairOfSectionInText("[s]\na=1\nb=2\n", "s", [&](std::string_view, std::string_view) {
        ++calls;
        return file::Step::kFail;
    }));
    // Only a=1 is delivered; kFail stops the walk before b=2.
    EXPECT_EQ(1, calls);
}

// One rewrite and the whole file expected after it. The set flag chooses between setting and
// removing, and a null newName keeps the header's name.
struct ModifyCase {
    const char *name;
    const char *section;
    const char *newName;
    bool set;
    std::string after;
    friend void PrintTo(const ModifyCase &c, std::ostream *os) { *os << c.name; }
};

class SectionRewrite : public testing::TestWithParam<ModifyCase> {};

// The body of [s] mixes a pair, a comment, an empty line and a second pair, so each case shows
// which of them survive.
constexpr const char kSections[] = "; top comment\n[global]\nworkgroup=W\n\n[s]\nk=1\n# keep me\n\nold=x\n[t]\nk=t\n";

TEST_P(SectionRewrite, ReplacesOnlyTheSectionAndKeepsItsComments)
{
    const auto &c = GetParam();
    WriteFile(kSmb, kSections);
    ZUVLSZHASH *h = HashOf({{"k", "2"}});
    int r =
        c.set ? ZUVLCFileSetSection(kSmb, c.section, c.newName, h, nullptr) : ZUVLCFileRemoveSection(kSmb, c.section);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(ReadFile(kSmb), c.after);
    // A finished rewrite must leave no temporary file beside the target.
    EXPECT_TRUE(TemporaryFilesIn("/usr/zuvo/etc").empty());
    ZUVLCSzHashFree(h);
}

// For [s], k=1, the empty line and old=x disappear, and "# keep me" follows the new pair. The
// empty line before [s] stays because it belongs to [global].
INSTANTIATE_TEST_SUITE_P(
    Cases, SectionRewrite,
    testing::Values(ModifyCase{"SetWritesThePairsThenTheComments", "s", nullptr, true,
                               "; top comment\n[global]\nworkgroup=W\n\n[s]\nk=2\n# keep me\n[t]\nk=t\n"},
                    ModifyCase{"RenameWritesTheNewHeaderInPlace", "s", "renamed", true,
                               "; top comment\n[global]\nworkgroup=W\n\n[renamed]\nk=2\n# keep me\n[t]\nk=t\n"},
                    ModifyCase{"RemoveKeepsOnlyTheComments", "s", nullptr, false,
                               "; top comment\n[global]\nworkgroup=W\n\n# keep me\n[t]\nk=t\n"},
                    ModifyCase{"LastSectionRunsToTheEnd", "t", nullptr, true,
                               "; top comment\n[global]\nworkgroup=W\n\n[s]\nk=1\n# keep me\n\nold=x\n[t]\nk=2\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SectionRewrite, AbsentSectionIsNotAddedAndTheFileNotTouched)
{
    WriteFile(kSmb, kSections);
    ZUVLSZHASH *h = HashOf({{"k", "2"}});
    // Zero with 0x2000 means there was nothing to replace; -1 is kept for refused arguments and
    // files that cannot be read.
    EXPECT_EQ(ZUVLCFileSetSection(kSmb, "absent", nullptr, h, nullptr), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x2000);
    EXPECT_EQ(ZUVLCFileRemoveSection(kSmb, "absent"), 0);
    EXPECT_EQ(ReadFile(kSmb), kSections);
    EXPECT_EQ(ZUVLCFileSetSection(kSmb, "s", nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVLCFileRemoveSection("/etc/missing.conf", "s"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
    ZUVLCSzHashFree(h);
}

// Rewriting touches every section of the name, whereas reading stops at the first, so k=3 in the
// second [s] is replaced as well.
TEST(SectionRewrite, SectionThatAppearsTwiceGetsThePairsTwice)
{
    WriteFile(kSmb, "[s]\nk=1\n[t]\n[s]\nk=3\n");
    ZUVLSZHASH *h = HashOf({{"k", "2"}});
    EXPECT_EQ(ZUVLCFileSetSection(kSmb, "s", nullptr, h, nullptr), 1);
    EXPECT_EQ(ReadFile(kSmb), "[s]\nk=2\n[t]\n[s]\nk=2\n");
    ZUVLCSzHashFree(h);
}

TEST(SectionRewrite, StrayBracketLineEndsTheBodyForReadingAndRewritingAlike)
{
    // "[abc" is no header, yet it ends the body of [s], so after=2 belongs to no section that can
    // be read by name.
    WriteFile(kSmb, "[s]\nk=1\n[abc\nafter=2\n[t]\n");
    ZUVLSZHASH *h = ZUVLCSzHashAlloc(0);
    EXPECT_EQ(ZUVLCFileGetSection(kSmb, "s", &h), 1);
    EXPECT_EQ(ZUVLCSzHashGetValue(h, "after"), nullptr);
    ZUVLCSzHashSetValue(&h, "k", "5");
    EXPECT_EQ(ZUVLCFileSetSection(kSmb, "s", nullptr, h, nullptr), 1);
    // What the read did not see is not dropped by the rewrite.
    EXPECT_EQ(ReadFile(kSmb), "[s]\nk=5\n[abc\nafter=2\n[t]\n");
    ZUVLCSzHashFree(h);
}

TEST(SectionRewrite, SetSectionValueTwiceGivesTheSameFile)
{
    WriteFile(kSmb, "[global]\n; guest account = nobody\n# map = x\nworkgroup = W\n[homes]\nk=1\n");
    ASSERT_EQ(ZUVLCFileSetSectionValue(kSmb, "global", "workgroup", "ZUVO", "%s=%s\n"), 0);
    std::string once = ReadFile(kSmb);
    // The first call moves the pair above the comments; repeating it proves that the new order is
    // stable and that comments are neither doubled nor turned into pairs.
    ASSERT_EQ(ZUVLCFileSetSectionValue(kSmb, "global", "workgroup", "ZUVO", "%s=%s\n"), 0);
    EXPECT_EQ(ReadFile(kSmb), once);
    EXPECT_EQ(once, "[global]\nworkgroup=ZUVO\n; guest account = nobody\n# map = x\n[homes]\nk=1\n");

    WriteFile(kSmb, "[empty]\n[s]\nk=1\n");
    // A value can be set only in a section that already has pairs; an empty section is refused
    // like an absent one, and the file stays as it was.
    EXPECT_EQ(ZUVLCFileSetSectionValue(kSmb, "empty", "k", "v", "%s=%s\n"), -1);
    EXPECT_EQ(ZUVLCFileSetSectionValue(kSmb, "absent", "k", "v", "%s=%s\n"), -1);
    EXPECT_EQ(ZUVLCFileSetSectionValue(kSmb, "s", "k", "v", nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ReadFile(kSmb), "[empty]\n[s]\nk=1\n");
}

TEST(SectionRewrite, RefusesNamesAndPairsWithLineBreaks)
{
    WriteFile(kSmb, kSections);
    // Written as it stands, this value would put "[evil]" on a line of its own, where it would
    // read as a header. The name "x]\n[y" below would likewise split one header into two.
    ZUVLSZHASH *bad = HashOf({{"k", "1\n[evil]"}});
    EXPECT_EQ(ZUVLCFileSetSection(kSmb, "s", nullptr, bad, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVLCFileAddSection(kSmb, "new", bad, nullptr), -1);
    ZUVLSZHASH *good = HashOf({{"k", "1"}});
    EXPECT_EQ(ZUVLCFileSetSection(kSmb, "s", "x]\n[y", good, nullptr), -1);
    EXPECT_EQ(ZUVLCFileAddSection(kSmb, "x\n", good, nullptr), -1);
    EXPECT_EQ(ReadFile(kSmb), kSections);
    ZUVLCSzHashFree(bad);
    ZUVLCSzHashFree(good);
}

// The result is 1 when the section is appended and 0 when one of that name already exists.
struct AddCase {
    const char *name;
    const char *before; // NULL: no file
    int result;
    std::string after;
    friend void PrintTo(const AddCase &c, std::ostream *os) { *os << c.name; }
};

class SectionAdd : public testing::TestWithParam<AddCase> {};

TEST_P(SectionAdd, AppendsTheSectionOnItsOwnLine)
{
    const auto &c = GetParam();
    // Needed for the case without a file, where WriteFile is not called but the directory must
    // exist for the new file.
    MakeDirs("/usr/zuvo/etc");
    if (c.before != nullptr) {
        WriteFile(kSmb, c.before);
    }
    ZUVLSZHASH *h = HashOf({{"k", "v"}});
    // The format supplies the blanks around the equals sign and the line end, which gives "k = v".
    EXPECT_EQ(ZUVLCFileAddSection(kSmb, "new", h, "%s = %s\n"), c.result);
    EXPECT_EQ(ReadFile(kSmb), c.after);
    ZUVLCSzHashFree(h);
}

// A line break goes before the header unless the file already ends with one, so a missing or empty
// file begins with an empty line while "[a]\nx=1\n" gains none. When the section exists, not even
// the open last line is ended.
INSTANTIATE_TEST_SUITE_P(Cases, SectionAdd,
                         testing::Values(AddCase{"MissingFileStartsWithAnEmptyLine", nullptr, 1, "\n[new]\nk = v\n"},
                                         AddCase{"EmptyFileStartsWithAnEmptyLine", "", 1, "\n[new]\nk = v\n"},
                                         AddCase{"OpenLastLineIsEndedFirst", "[a]\nx=1", 1, "[a]\nx=1\n[new]\nk = v\n"},
                                         AddCase{"FollowsTheLastLine", "[a]\nx=1\n", 1, "[a]\nx=1\n[new]\nk = v\n"},
                                         AddCase{"ExistingSectionIsLeftAlone", "[new]\nx=1", 0, "[new]\nx=1"}),
                         [](const auto &info) { return std::string(info.param.name); });
