/*
 * Checks the functions that read and edit settings files by key, by line and by section. A test
 * writes a small file, makes one call, and compares the return value, the recorded error code and
 * the whole file afterwards; tables of cases cover the variations. Line edits also take a lock
 * file beside the edited one, and one test uses a second process to hold that lock. The last part
 * runs one table of nine rewriting operations twice: under write failures, where the old file must
 * survive, and without them, where owner and mode must carry over.
 */
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "core/file/file_internal.h"
#include "platform/race_point.h"
#include "tests/support/foreign_file.h"
#include "tests/support/sandbox.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"

using namespace zuvo::test;

namespace {

constexpr const char kConf[] = "/etc/test.conf";

// Returns the text only for a positive result. A failure or a missing value gives the empty
// string, so a row with result 0 expects an empty value, and the question mark in the buffer does
// not show.
std::string GetValue(const char *file, const char *key, int flags, int *pResult)
{
    char buf[256] = "?";
    *pResult = ZUVLCFileGetKeyValue(file, key, buf, sizeof buf, flags);
    return *pResult > 0 ? std::string(buf) : std::string();
}

// The caller owns the hash and has to free it, also after a function that empties it.
ZUVLSZHASH *HashOf(const std::vector<std::pair<std::string, std::string>> &pairs)
{
    ZUVLSZHASH *h = ZUVLCSzHashAlloc(0);
    for (const auto &p : pairs) {
        ZUVLCSzHashSetValue(&h, p.first.c_str(), p.second.c_str());
    }
    return h;
}

// Tells whether a file was replaced: a rewrite that renames a new file into place changes the
// inode number, while an untouched file keeps it. A path that cannot be examined gives 0.
ino_t InodeOf(const char *path)
{
    struct stat st {};
    stat(path, &st);
    return st.st_ino;
}

} // namespace

// ---- reading one key -------------------------------------------------------------------------------------

struct ReadCase {
    const char *name;
    std::string content;
    const char *key;
    int flags;
    // Size of the value with its ending NUL, or 0 when the key has no value.
    int result;
    std::string value;
    // Lets a failed case print its name instead of the raw bytes of the struct.
    friend void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }
};

class KeyValueRead : public testing::TestWithParam<ReadCase> {};

TEST_P(KeyValueRead, FollowsTheKeyAndValueRules)
{
    const auto &c = GetParam();
    WriteFile(kConf, c.content);
    // A number that no row expects, so a result that was not stored cannot pass.
    int result = -9;
    std::string value = GetValue(kConf, c.key, c.flags, &result);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(value, c.value);
    if (c.result == 0) {
        EXPECT_EQ(ZUVLCErrGet(), 0x2000);
    }
}

// The NUL is counted: "1" gives 2 and "  v w " gives 7. That also separates an empty value, result
// 1, from no value, result 0: blanks after the equals sign give 1 and a bare "k=" gives 0. Without
// flags the first line of the key decides even if it has no value; flag 1 goes on to the last line
// that has one.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyValueRead,
    testing::Values(ReadCase{"FirstLineWinsAndCommentsAreSkipped", "a=1\n# a=2\na=3\n", "a", 0, 2, "1"},
                    ReadCase{"FlagOneTakesTheLastLine", "a=1\n# a=2\na=3\n", "a", 1, 2, "3"},
                    ReadCase{"QuotesAndOuterBlanksAreTrimmed", "k =  \"  v w \"  \r\n", "k", 0, 7, "  v w "},
                    ReadCase{"NothingAfterTheEqualsSignIsNoValue", "k=\n", "k", 0, 0, ""},
                    ReadCase{"BlanksAfterTheEqualsSignAreTheEmptyValue", "k=  \t\n", "k", 0, 1, ""},
                    ReadCase{"LeadingBlankStillNamesTheKey", "  a=1\n", "a", 0, 2, "1"},
                    ReadCase{"BlankBeforeHashIsNoComment", " #a=1\n", "#a", 0, 2, "1"},
                    ReadCase{"SemicolonLineIsAComment", ";a=1\n", "a", 0, 0, ""},
                    ReadCase{"LineStartingWithEqualsNamesTheNextPiece", "=x=1\n", "x", 0, 2, "1"},
                    ReadCase{"FirstKeyLineWithoutValueEndsTheSearch", "k=\nk=v\n", "k", 0, 0, ""},
                    ReadCase{"FlagOneKeepsTheLastValueSeen", "k=v\nk=\n", "k", 1, 2, "v"},
                    ReadCase{"KeysKeepLetterCase", "Key=1\n", "key", 0, 0, ""},
                    ReadCase{"LastLineWithoutNewline", "a=1\nb=2", "b", 0, 2, "2"},
                    ReadCase{"ValueKeepsLaterEqualsSigns", "a=b=c\n", "a", 0, 4, "b=c"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(KeyValueRead, ReportsSizeNeededBufferTooSmallAndMissingFile)
{
    WriteFile(kConf, "name=abcdef\n");
    // A null buffer of size 0 asks for the size needed: six letters and the NUL make 7.
    EXPECT_EQ(ZUVLCFileGetKeyValue(kConf, "name", nullptr, 0, 0), 7);
    char small[4] = "";
    // Four bytes cannot hold the seven needed; the call fails instead of cutting the value.
    EXPECT_EQ(ZUVLCFileGetKeyValue(kConf, "name", small, sizeof small, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0100);
    EXPECT_EQ(ZUVLCFileGetKeyValue("/etc/missing.conf", "name", small, sizeof small, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
    EXPECT_EQ(ZUVLCFileGetKeyValue(kConf, nullptr, small, sizeof small, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVLCFileGetKeyValue(kConf, "name", small, sizeof small, -1), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

TEST(KeyValueCheck, ComparesIgnoringCaseAndFallsBackToTheDefault)
{
    WriteFile(kConf, "on=YeS\noff=no\nempty=\n");
    EXPECT_EQ(ZUVLCFileCheckKeyValue(kConf, "on", "yes", 0), 1);
    EXPECT_EQ(ZUVLCFileCheckKeyValue(kConf, "off", "yes", 1), 0);
    // An empty value and an absent key both give the caller's default, 7 here. A file that cannot
    // be opened gives 0 whatever the default is.
    EXPECT_EQ(ZUVLCFileCheckKeyValue(kConf, "empty", "yes", 7), 7);
    EXPECT_EQ(ZUVLCFileCheckKeyValue(kConf, "absent", "yes", 7), 7);
    EXPECT_EQ(ZUVLCFileCheckKeyValue("/etc/missing.conf", "on", "yes", 7), 0);
    bool logged = false;
    // Searches all lines rather than the last one, so that other messages around the expected one
    // do not matter.
    for (const auto &l : SyslogLines()) {
        logged |= l.priority == LOG_DEBUG && l.text.rfind("file_check_key_value.cpp:", 0) == 0 &&
                  l.text.find(" ZUVLCFileGetKeyValue(/etc/missing.conf) failed [0x0900 ") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

// ---- reading many keys and lines ---------------------------------------------------------------------------

TEST(KeyFileRead, GetKeysTakesEveryPairOrTheFirstLineOfEachListedKey)
{
    // Three distinct keys count, although a stands there twice and its later value wins. The
    // comment, the line without a separator and the line without a key are skipped; the last of
    // these must not make 9 a key. The value of c is split at the first colon and keeps the
    // second.
    WriteFile(kConf, "a: 1\n#b: 2\nb: 3\nnosep\n: 9\na: 4\nc: x: y\n");
    ZUVLSZHASH *all = ZUVLCSzHashAlloc(0);
    EXPECT_EQ(ZUVLCFileGetKeys(kConf, nullptr, &all, ":"), 3);
    EXPECT_STREQ(ZUVLCSzHashGetValue(all, "a"), "4");
    EXPECT_STREQ(ZUVLCSzHashGetValue(all, "b"), "3");
    EXPECT_STREQ(ZUVLCSzHashGetValue(all, "c"), "x: y");
    EXPECT_STREQ(ZUVLCSzHashGetValue(all, "9"), nullptr);
    ZUVLCSzHashFree(all);

    ZUVLSZLIST *keys = ZUVLCSzListAlloc(0);
    // With a list of keys the first line counts instead: a is 1 here, where reading all pairs gave
    // 4. The absent key is left out of the result, which is 1, without being an error.
    ZUVLCSzListPush(&keys, "a");
    ZUVLCSzListPush(&keys, "missing");
    ZUVLSZHASH *some = ZUVLCSzHashAlloc(0);
    EXPECT_EQ(ZUVLCFileGetKeys(kConf, keys, &some, ":"), 1);
    EXPECT_STREQ(ZUVLCSzHashGetValue(some, "a"), "1");
    EXPECT_EQ(keys->nItem, 2); // the caller's list is not consumed
    ZUVLCSzHashFree(some);
    ZUVLCSzListFree(keys);
}

TEST(KeyFileRead, GetPairSplitsAtTheFirstEqualsSignAndSkipsOtherLines)
{
    // Two keys remain, a and c. The later line replaces the quoted value of a, and c keeps the
    // second equals sign as part of its value.
    WriteFile(kConf, "a = \"1\"\n#b=2\nnoequals\n=nokey\nc==3\na=5\n");
    ZUVLSZHASH *h = ZUVLCSzHashAlloc(0);
    EXPECT_EQ(ZUVLCFileGetPair(kConf, &h), 2);
    EXPECT_STREQ(ZUVLCSzHashGetValue(h, "a"), "5");
    EXPECT_STREQ(ZUVLCSzHashGetValue(h, "c"), "=3");
    // The failed call leaves the hash with the caller, who still frees it.
    EXPECT_EQ(ZUVLCFileGetPair("/etc/missing.conf", &h), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
    ZUVLCSzHashFree(h);
}

TEST(KeyFileRead, GetLineCopiesTheMatchingLineWithoutItsNewline)
{
    WriteFile(kConf, "# server old\nserver a\nserver bb\n");
    char buf[16];
    // The commented line is passed over although it contains the text. "server a" has 8
    // characters, and the NUL makes 9; flag 1 takes the last match, "server bb", with 10.
    EXPECT_EQ(ZUVLCFileGetLine(kConf, "server", buf, sizeof buf, 0), 9);
    EXPECT_STREQ(buf, "server a");
    EXPECT_EQ(ZUVLCFileGetLine(kConf, "server", buf, sizeof buf, 1), 10);
    EXPECT_STREQ(buf, "server bb");
    EXPECT_EQ(ZUVLCFileGetLine(kConf, "client", buf, sizeof buf, 0), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x2000);
    // One byte short of the ten needed, so the line is refused and not cut.
    EXPECT_EQ(ZUVLCFileGetLine(kConf, "server", buf, 9, 1), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0100);
    EXPECT_EQ(ZUVLCFileGetLine("/etc/missing.conf", "server", buf, sizeof buf, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
}

TEST(KeyFileRead, ReadLinesSplitsLongLinesIn1023BytePieces)
{
    // The long line is 1501 bytes with its newline. The first piece takes 1023, and the second the
    // remaining 477 letters and the newline. A piece without a newline is therefore either part of
    // a longer line or the open end of the file.
    std::string longLine(1500, 'x');
    WriteFile(kConf, "one\n" + longLine + "\nlast");
    ZUVLSZLIST *list = ZUVLCSzListAlloc(0);
    ASSERT_EQ(ZUVLCFileReadLines(kConf, &list), 0);
    ASSERT_EQ(list->nItem, 4);
    EXPECT_STREQ(ZUVLCSzListGet(list, 0), "one\n");
    EXPECT_EQ(std::string(ZUVLCSzListGet(list, 1)), std::string(1023, 'x'));
    EXPECT_EQ(std::string(ZUVLCSzListGet(list, 2)), std::string(477, 'x') + "\n");
    EXPECT_STREQ(ZUVLCSzListGet(list, 3), "last");
    EXPECT_EQ(ZUVLCFileReadLines("/etc/missing.conf", &list), -1);
    ZUVLCSzListFree(list);
}

// ---- setting one key -----------------------------------------------------------------------------------------

struct SetCase {
    const char *name;
    const char *before; // NULL: no file
    const char *key;
    const char *value;
    // Null selects the plain form, key=value and a newline.
    const char *fmt;
    std::string after;
    friend void PrintTo(const SetCase &c, std::ostream *os) { *os << c.name; }
};

class KeyValueSet : public testing::TestWithParam<SetCase> {};

TEST_P(KeyValueSet, RewritesOnlyTheKeysLines)
{
    const auto &c = GetParam();
    if (c.before != nullptr) {
        WriteFile(kConf, c.before);
    }
    EXPECT_EQ(ZUVLCFileSetKeyValue(kConf, c.key, c.value, c.fmt), 1);
    EXPECT_EQ(ReadFile(kConf), c.after);
    // A temporary file left in the directory would show that the rewrite did not finish its
    // cleanup.
    EXPECT_TRUE(TemporaryFilesIn("/etc").empty());
}

// The text before the equals sign is kept with its blank, so "x = 1" becomes "x =5", and later
// lines of the same key go away. A last line without a newline is ended before a new key is
// appended, or both would run together. The value goes in as data: its percent signs must not act
// as conversions.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyValueSet,
    testing::Values(SetCase{"KeepsTheKeyTextAndDropsLaterLines", "x = 1\nx=2\ny=3", "x", "5", nullptr, "x =5\ny=3"},
                    SetCase{"AppendsAfterEndingAnOpenLastLine", "x = 1\nx=2\ny=3", "z", "5", nullptr,
                            "x = 1\nx=2\ny=3\nz=5\n"},
                    SetCase{"KeepsCommentLinesOfTheKey", "#x=1\n;x=2\nx=3\n", "x", "9", nullptr, "#x=1\n;x=2\nx=9\n"},
                    SetCase{"WritesTheQuotedFormat", "a=\"1\"\n", "a", "two words", "%s=\"%s\"\n", "a=\"two words\"\n"},
                    SetCase{"LineStartingWithEqualsKeepsItsKey", "=x=1\ny=2\n", "x", "5", nullptr, "x=5\ny=2\n"},
                    SetCase{"LineWithoutEqualsSignGetsTheKey", "x\n", "x", "5", nullptr, "x=5\n"},
                    SetCase{"EmptyFileGetsTheLine", "", "k", "v", nullptr, "k=v\n"},
                    SetCase{"MissingFileIsCreatedWithTheLine", nullptr, "k", "v", "%s=\"%s\"\n", "k=\"v\"\n"},
                    SetCase{"PercentInTheValueIsPlainText", "k=1\n", "k", "100%s%n", nullptr, "k=100%s%n\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(KeyValueSet, KeepsLinesWithNulBytesWhole)
{
    // The length is given because a plain C string would end at the NUL: 4 bytes for the first
    // line, 3 + 1 + 5 for the second, 13 in all.
    std::string content("a=1\nodd\0line\n", 13);
    WriteFile(kConf, content);
    ASSERT_EQ(ZUVLCFileSetKeyValue(kConf, "a", "2", nullptr), 1);
    EXPECT_EQ(ReadFile(kConf), std::string("a=2\nodd\0line\n", 13));
}

TEST(KeyValueSet, RefusesLineBreaksAndForeignConversionsLeavingTheFile)
{
    WriteFile(kConf, "a=1\n");
    // A line break in a key or value would write a second setting. A format with another
    // conversion, or with more than two, would read arguments that were not passed.
    struct {
        const char *key;
        const char *value;
        const char *fmt;
    } bad[] = {
        {"a", "1\nsupportraid=yes", nullptr}, {"a\r", "1", nullptr}, {"a", "1", "%s=%d\n"}, {"a", "1", "%s=%s%s\n"}};
    for (const auto &b : bad) {
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVLCFileSetKeyValue(kConf, b.key, b.value, b.fmt), -1) << b.value;
        EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    }
    // Two rounds: first a null file and null key with a value, then a file and key with a null
    // value.
    for (const char *key : {static_cast<const char *>(nullptr), "a"}) {
        EXPECT_EQ(ZUVLCFileSetKeyValue(key ? kConf : nullptr, key, key ? nullptr : "1", nullptr), -1);
        EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    }
    // These refusals record their code without the log line that the argument check macro writes.
    EXPECT_FALSE(SyslogContains("Invaild Argument"));
    EXPECT_EQ(ReadFile(kConf), "a=1\n");

    // A directory cannot be opened for writing, which gives the code for a failed open and not the
    // one for a bad argument.
    MakeDirs("/etc/adir");
    EXPECT_EQ(ZUVLCFileSetKeyValue("/etc/adir", "a", "1", nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
}

// ---- setting and removing many keys ------------------------------------------------------------------------

TEST(KeySetMany, SetKeysRewritesFirstLinesAppendsTheRestAndConsumesBothHashes)
{
    WriteFile(kConf, "a=1\nb=2\na=3\n");
    ZUVLSZHASH *set = HashOf({{"a", "9"}, {"c", "7"}});
    ZUVLSZHASH *del = HashOf({{"b", ""}});
    // One line rewritten, one removed and one appended make 3. Only the first line of a is changed
    // and a=3 stays, whereas setting a single key drops the later lines.
    EXPECT_EQ(ZUVLCFileSetKeys(kConf, set, del, nullptr), 3);
    EXPECT_EQ(ReadFile(kConf), "a=9\na=3\nc=7\n");
    // The hashes come back empty but still allocated. A caller that needs the pairs afterwards
    // must keep its own copy.
    EXPECT_EQ(set->nItems, 0);
    EXPECT_EQ(del->nItems, 0);
    ZUVLCSzHashFree(set);
    ZUVLCSzHashFree(del);
}

TEST(KeySetMany, SetKeysTreatsBlankPrefixedCommentsAsCommentsAndEndsAnOpenLine)
{
    // Blanks before the hash sign still make a comment here, while the single-key read takes "
    // #a=1" as a line of the key "#a".
    WriteFile(kConf, "  #a=1\n\n;b=1\nx=0", 0600);
    ZUVLSZHASH *set = HashOf({{"a", "2"}, {"b", "2"}});
    EXPECT_EQ(ZUVLCFileSetKeys(kConf, set, nullptr, "%s=\"%s\"\n"), 2);
    std::string after = ReadFile(kConf);
    // The old text is 16 bytes, and the newline that ends x=0 makes 17.
    EXPECT_EQ(after.substr(0, 17), "  #a=1\n\n;b=1\nx=0\n");
    // The order in which a hash gives out its keys is not relied on, so each appended line is
    // looked for by itself.
    EXPECT_NE(after.find("a=\"2\"\n"), std::string::npos);
    EXPECT_NE(after.find("b=\"2\"\n"), std::string::npos);
    ZUVLCSzHashFree(set);
}

TEST(KeySetMany, SetKeysCreatesAMissingFileWithMode0644)
{
    // This mask would reduce the mode of a newly created file to 0600 at most, so 0644 has to be
    // set explicitly.
    umask(077);
    ZUVLSZHASH *set = HashOf({{"k", "v"}});
    EXPECT_EQ(ZUVLCFileSetKeys(kConf, set, nullptr, nullptr), 1);
    EXPECT_EQ(ReadFile(kConf), "k=v\n");
    struct stat st;
    ASSERT_EQ(stat(kConf, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ZUVLCSzHashFree(set);

    ZUVLSZHASH *bad = HashOf({{"k", "v\nx=1"}});
    EXPECT_EQ(ZUVLCFileSetKeys(kConf, bad, nullptr, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ReadFile(kConf), "k=v\n");
    ZUVLCSzHashFree(bad);
}

TEST(KeyRemove, RemovesEveryLineOfTheKeyAndLeavesAFileWithoutItUntouched)
{
    WriteFile(kConf, "a=1\n#a=2\n b = 3\na=4\n");
    EXPECT_EQ(ZUVLCFileRemoveKey(kConf, "a"), 2);
    EXPECT_EQ(ReadFile(kConf), "#a=2\n b = 3\n");

    // Removing an absent key must not even write an identical copy, which the inode number would
    // reveal.
    ino_t before = InodeOf(kConf);
    EXPECT_EQ(ZUVLCFileRemoveKey(kConf, "a"), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x2000);
    EXPECT_EQ(ReadFile(kConf), "#a=2\n b = 3\n");
    EXPECT_EQ(InodeOf(kConf), before);
    EXPECT_TRUE(TemporaryFilesIn("/etc").empty());

    EXPECT_EQ(ZUVLCFileRemoveKey("/etc/missing.conf", "a"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
}

// ---- line functions ------------------------------------------------------------------------------------------

struct MatchCase {
    const char *name;
    const char *line;
    const char *pattern;
    // 0 accepts the pattern anywhere, 2 at the start and 4 at the end of the line.
    int flags;
    int expected;
    friend void PrintTo(const MatchCase &c, std::ostream *os) { *os << c.name; }
};

class LineMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(LineMatch, AcceptsAsTheFlagsAsk)
{
    const auto &c = GetParam();
    EXPECT_EQ(ZUVLCFileLineMatch(c.line, c.pattern, c.flags), c.expected);
}

// The end test ignores the final newline and must not read before the start of a line that is
// shorter than the pattern. In 0x404 the added 0x400 compares in upper case: "Grüße r:" has to
// become "GRÜSSE R:", so one letter turns into two.
INSTANTIATE_TEST_SUITE_P(Cases, LineMatch,
                         testing::Values(MatchCase{"ContainsAnywhere", "a server b\n", "server", 0, 1},
                                         MatchCase{"CommentNeverMatches", "#server\n", "server", 0, 0},
                                         MatchCase{"SemicolonCommentNeverMatches", ";server\n", "server", 0, 0},
                                         MatchCase{"BeginRequiresTheStart", "a server\n", "server", 2, 0},
                                         MatchCase{"BeginMatches", "server a\n", "server", 2, 1},
                                         MatchCase{"EndBeforeTheNewline", "x R:\n", "R:", 4, 1},
                                         MatchCase{"EndWithoutNewline", "x R:", "R:", 4, 1},
                                         MatchCase{"EndRefusesTextAfterThePattern", "R: x\n", "R:", 4, 0},
                                         MatchCase{"EndLineShorterThanPattern", "R\n", "xR", 4, 0},
                                         MatchCase{"CaseDiffersWithoutFlag", "x r:\n", "R:", 4, 0},
                                         MatchCase{"UpperCasedWithFlag", "/Volume1/Grüße r:\n", "GRÜSSE R:", 0x404, 1},
                                         MatchCase{"NegativeFlagsAreRefused", "server\n", "server", -1, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LineKeyMatch, MatchesTheKeyOfNonCommentLines)
{
    // Blanks and equals signs before the key are skipped, and a line without an equals sign is a
    // key as a whole. The key must match in full, so "keys" does not pass for "key".
    EXPECT_EQ(ZUVLCFileLineKeyMatch(" key = v\n", "key"), 1);
    EXPECT_EQ(ZUVLCFileLineKeyMatch("==key=v\n", "key"), 1);
    EXPECT_EQ(ZUVLCFileLineKeyMatch("key\n", "key"), 1);
    EXPECT_EQ(ZUVLCFileLineKeyMatch("#key=v\n", "key"), 0);
    EXPECT_EQ(ZUVLCFileLineKeyMatch("keys=v\n", "key"), 0);
    // A null line gives 0 just as a line that does not match; the recorded code tells the two
    // apart.
    EXPECT_EQ(ZUVLCFileLineKeyMatch(nullptr, "key"), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

struct LineEditCase {
    const char *name;
    bool add;           // ZUVLCFileAddLine, else ZUVLCFileSetLine
    const char *before; // NULL: no file
    const char *pattern;
    const char *line;
    // 1 picks the last match instead of the first; 0x200 adds after the anchor, or at the end when
    // there is no anchor. They combine: 0x201 adds after the last match.
    int flags;
    int result;
    std::string after;
    friend void PrintTo(const LineEditCase &c, std::ostream *os) { *os << c.name; }
};

class LineEdit : public testing::TestWithParam<LineEditCase> {};

TEST_P(LineEdit, PutsTheLineInItsPlace)
{
    const auto &c = GetParam();
    if (c.before != nullptr) {
        WriteFile(kConf, c.before);
    }
    int r = c.add ? ZUVLCFileAddLine(kConf, c.pattern, c.line, c.flags)
                  : ZUVLCFileSetLine(kConf, c.pattern, c.line, c.flags);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(ReadFile(kConf), c.after);
    if (r == 0) {
        EXPECT_EQ(ZUVLCErrGet(), 0x2000);
    }
    EXPECT_TRUE(TemporaryFilesIn("/etc").empty());
}

// Each pattern fits two lines, so first and last match give different files. The open last line
// shows where a newline has to be added.
constexpr const char kLines[] = "a 1\nb 1\na 2\nb 2";

// An anchor that is absent from an existing file changes nothing and gives 0, but a missing file
// is created with the line and gives 1. A null line deletes the match. Replacing or following the
// open last line leaves a file that ends in a newline.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEdit,
    testing::Values(
        LineEditCase{"AddWithoutAnchorGoesFirst", true, kLines, nullptr, "new", 0, 1, "new\na 1\nb 1\na 2\nb 2"},
        LineEditCase{"AddAtTheEndEndsTheOpenLine", true, kLines, nullptr, "new", 0x200, 1, "a 1\nb 1\na 2\nb 2\nnew\n"},
        LineEditCase{"AddBeforeTheFirstAnchor", true, kLines, "b", "new", 0, 1, "a 1\nnew\nb 1\na 2\nb 2"},
        LineEditCase{"AddAfterTheFirstAnchor", true, kLines, "a", "new", 0x200, 1, "a 1\nnew\nb 1\na 2\nb 2"},
        LineEditCase{"AddBeforeTheLastAnchor", true, kLines, "a", "new", 1, 1, "a 1\nb 1\nnew\na 2\nb 2"},
        LineEditCase{"AddAfterTheLastLine", true, kLines, "b", "new", 0x201, 1, "a 1\nb 1\na 2\nb 2\nnew\n"},
        LineEditCase{"AddWithAbsentAnchorChangesNothing", true, kLines, "c", "new", 0, 0, kLines},
        LineEditCase{"AddCreatesAMissingFile", true, nullptr, "a", "new", 0, 1, "new\n"},
        LineEditCase{"SetReplacesTheFirstMatch", false, kLines, "b", "new", 0, 1, "a 1\nnew\na 2\nb 2"},
        LineEditCase{"SetReplacesTheLastMatch", false, kLines, "b", "new", 1, 1, "a 1\nb 1\na 2\nnew\n"},
        LineEditCase{"SetWithoutLineDropsTheMatch", false, kLines, "a", nullptr, 0, 1, "b 1\na 2\nb 2"},
        LineEditCase{"SetWithoutMatchChangesNothing", false, kLines, "c", "new", 0, 0, kLines},
        LineEditCase{"SetCreatesAMissingFile", false, nullptr, "a", "new", 0, 1, "new\n"},
        LineEditCase{"DeleteFromAMissingFileLeavesItEmpty", false, nullptr, "a", nullptr, 0, 1, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LineEdit, RefusesALineThatWouldBeSeveralLines)
{
    WriteFile(kConf, "a\n");
    // The second part would stand in the file as an entry of its own, so the whole call is refused
    // before anything is written.
    EXPECT_EQ(ZUVLCFileAddLine(kConf, nullptr, "x\n* * * * * root evil", 0x200), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVLCFileSetLine(kConf, "a", "x\ny", 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ReadFile(kConf), "a\n");
}

// The lock file beside a line file is used only when it is the caller's own regular file of one name: a link,
// a FIFO, a second name of another file or another user's file planted at its name is refused and left as it
// is, and the line file stays as it was.
TEST(LineEdit, RefusesALockFileThatIsNotItsOwn)
{
    const std::string lock = std::string(kConf) + ".lock";
    const char *target = "/etc/target";
    struct Case {
        const char *what;
        // Plants one kind of foreign object at the lock's name; the lambdas capture nothing and so
        // convert to this plain pointer.
        void (*plant)(const std::string &lock, const char *target);
    } cases[] = {
        {"link to a missing file", [](const std::string &l, const char *t) { ASSERT_EQ(symlink(t, l.c_str()), 0); }},
        {"link to a file",
         [](const std::string &l, const char *t) {
             WriteFile(t, "t\n");
             ASSERT_EQ(symlink(t, l.c_str()), 0);
         }},
        {"FIFO", [](const std::string &l, const char *) { ASSERT_EQ(mkfifo(l.c_str(), 0666), 0); }},
        {"second name of a file",
         [](const std::string &l, const char *t) {
             WriteFile(t, "t\n");
             ASSERT_EQ(link(t, l.c_str()), 0);
         }},
        {"another user's file", [](const std::string &l, const char *) { PlantForeignFile(l); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "another user's file" && !HaveForeignFile()) {
            continue; // marked below, once the other rows ran
        }
        WriteFile(kConf, "a\n");
        c.plant(lock, target);
        struct stat planted;
        // lstat looks at the link itself. Its inode number is compared after the edits, to show
        // that the planted object was neither removed nor replaced.
        ASSERT_EQ(lstat(lock.c_str(), &planted), 0);
        EXPECT_EQ(ZUVLCFileSetLine(kConf, "a", "b", 0), -1);
        EXPECT_EQ(ZUVLCErrGet(), 0x0900);
        // Both ways of editing must refuse the lock, not just the first.
        EXPECT_EQ(ZUVLCFileAddLine(kConf, nullptr, "c", 0x200), -1);
        EXPECT_EQ(ReadFile(kConf), "a\n");
        struct stat after;
        ASSERT_EQ(lstat(lock.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, planted.st_ino);
        // A target that exists must still read "t". For the link to a missing file this also
        // catches a target created through the link, since that would exist and be empty.
        EXPECT_EQ(Exists(target) ? ReadFile(target) : "", Exists(target) ? "t\n" : "");
        // A mount at this name has to go before unlink can remove it. For the other rows umount
        // fails, and its result is ignored.
        umount(lock.c_str());
        unlink(lock.c_str());
        unlink(target);
    }
    // With the name free again the same edit succeeds, so the refusals came from the planted
    // objects.
    ASSERT_FALSE(Exists(lock));
    EXPECT_EQ(ZUVLCFileSetLine(kConf, "a", "b", 0), 1);
    EXPECT_EQ(ReadFile(kConf), "b\n");
    SkipWithoutForeignFile();
}

// Every line edit removes the lock file beside its file as it lets the lock go, also one that finds no line or
// fails, and so does the outer lock of a caller that holds it across its look and the edit.
TEST(LineEdit, LeavesNoLockFileBehind)
{
    const std::string lock = std::string(kConf) + ".lock";
    WriteFile(kConf, "a\n");
    EXPECT_EQ(ZUVLCFileSetLine(kConf, "a", "b", 0), 1);
    EXPECT_FALSE(Exists(lock)) << "replaced";
    EXPECT_EQ(ZUVLCFileSetLine(kConf, "x", "y", 0), 0);
    EXPECT_FALSE(Exists(lock)) << "no line";
    EXPECT_EQ(ZUVLCFileAddLine(kConf, nullptr, "c", 0x200), 1);
    EXPECT_FALSE(Exists(lock)) << "appended";
    EXPECT_EQ(ZUVLCFileSetLine(kConf, "b", "b\nc", 0), -1);
    EXPECT_FALSE(Exists(lock)) << "refused";
    {
        // The edit inside takes the same lock again from the same process, so it must neither wait
        // for the outer lock nor remove its file. The file goes when the outer object ends with
        // this block.
        zuvo::core::file::LineFileLock outer;
        ASSERT_EQ(outer.Take(kConf), 0);
        EXPECT_EQ(ZUVLCFileSetLine(kConf, "b", "d", 0), 1);
        EXPECT_TRUE(Exists(lock)) << "still held by the outer lock";
    }
    EXPECT_FALSE(Exists(lock)) << "the outer lock let go";
    EXPECT_EQ(ReadFile(kConf), "d\nc\n");
}

namespace {

// Process that holds the lock in the test below, or -1 when there is none or it has ended.
pid_t gHolder = -1;
// Write end of the pipe on which the holder waits; closing it is the signal to let go.
int gHolderGo = -1;

// At the waiter's open of the lock file, the holder lets go (and so removes the file) and ends.
void HolderLetsGo(const char *point, const char *)
{
    // The waiter reaches this point again when it opens the next lock file. By then gHolder is -1,
    // so the hook acts once.
    if (std::string(point) != zuvo::core::file::kRaceLineLockOpened || gHolder <= 0) {
        return;
    }
    // Closing the last write end ends the holder's read, and waiting for its exit makes sure that
    // the lock file is gone before the waiter goes on.
    close(gHolderGo);
    waitpid(gHolder, nullptr, 0);
    gHolder = -1;
}

} // namespace

// A waiter that opens the lock file just before its holder removes it, as every holder does when it lets go,
// takes the file that then stands at the name and makes its edit.
TEST(LineEdit, AWaiterWhoseLockFileGoesAsItOpensItTakesTheNextOne)
{
    WriteFile(kConf, "a\n");
    // One pipe for each direction: held tells the test that the lock is taken, go tells the holder
    // to release it.
    int held[2];
    int go[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(go), 0);
    gHolder = fork();
    ASSERT_GE(gHolder, 0);
    if (gHolder == 0) {
        close(held[0]);
        // If the child kept this write end, its own read would not see the end of the pipe and
        // both processes would wait forever.
        close(go[1]);
        zuvo::core::file::LineFileLock lock;
        if (lock.Take(kConf) != 0) {
            // Ends without the byte, so the parent's read returns 0 and its assertion fails
            // instead of hanging. _exit also keeps the child from running the test program's exit
            // handlers.
            _exit(1);
        }
        char c = 'h';
        (void)!write(held[1], &c, 1);
        (void)!read(go[0], &c, 1);
        // Has to be explicit, because _exit runs no destructors.
        lock.Release();
        _exit(0);
    }
    // The parent gives up its own write end, or its read below could not notice a child that ended
    // early.
    close(held[1]);
    close(go[0]);
    gHolderGo = go[1];
    char c;
    ASSERT_EQ(read(held[0], &c, 1), 1) << "the holder took the lock";
    close(held[0]);
    ASSERT_TRUE(Exists(std::string(kConf) + ".lock"));
    // Set only now, when the lock is known to be held, and removed right after the one call it is
    // meant for.
    zuvo::platform::RacePointHookSet(HolderLetsGo);
    ZUVLCErrSet(0);
    const int r = ZUVLCFileSetLine(kConf, "a", "b", 0);
    zuvo::platform::RacePointHookSet(nullptr);
    // Without this check the test would also pass if the hook had not run and the race had not
    // happened.
    EXPECT_EQ(gHolder, -1) << "the holder let go at the open";
    EXPECT_EQ(r, 1) << std::hex << ZUVLCErrGet();
    EXPECT_EQ(ReadFile(kConf), "b\n");
    EXPECT_FALSE(Exists(std::string(kConf) + ".lock"));
}

struct FormatCase {
    const char *name;
    const char *fmt;
    int expected;
    friend void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.name; }
};

class KeyLineFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(KeyLineFormat, AcceptsKeyEqualsValueNewlineInOrder)
{
    const auto &c = GetParam();
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCFileCheckFormat(c.fmt), c.expected);
    // A refused format has its own code, 0x4000, while the same mistake passed to the key setter
    // ends as 0x0D00.
    EXPECT_EQ(ZUVLCErrGet(), c.expected ? 0 : 0x4000);
}

// Null is accepted because it selects the plain form. An equals sign counts only between the two
// conversions, and the format has to end in a newline so that the next line starts on its own.
INSTANTIATE_TEST_SUITE_P(Cases, KeyLineFormat,
                         testing::Values(FormatCase{"Null", nullptr, 1}, FormatCase{"Plain", "%s=%s\n", 1},
                                         FormatCase{"Quoted", "%s=\"%s\"\n", 1},
                                         FormatCase{"BlanksAroundEquals", "%s = %s\n", 1},
                                         FormatCase{"NoEqualsBetween", "%s %s\n", 0},
                                         FormatCase{"EqualsOnlyBefore", "=%s %s\n", 0},
                                         FormatCase{"NoFinalNewline", "%s=%s", 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the safe rewrite under real failures ---------------------------------------------------------------

namespace {

// A file big enough that no rewrite of it fits in what is left of a volume or under a file-size limit.
std::string BigConf()
{
    // Comes to nearly 50,000 bytes, about three times the 16 KiB limit used below. The sections at
    // the end give the section operations something to rename and remove, and the comment lines
    // are there to be carried along.
    std::string text = "# settings\n";
    for (int i = 0; i < 2000; ++i) {
        text += "key" + std::to_string(i) + "=value of key " + std::to_string(i) + "\n";
    }
    return text + "[s]\nk=1\n; note\n[t]\nk=2\n";
}

struct RewriteOp {
    const char *name;
    // Returns what the tested function returns: -1 for a failure, a positive number for a change
    // made.
    int (*run)(const char *file);
    friend void PrintTo(const RewriteOp &op, std::ostream *os) { *os << op.name; }
};

int SetSectionOp(const char *file)
{
    // Renames the section and changes its key in one call, and frees the hash whichever way that
    // ends.
    ZUVLSZHASH *h = HashOf({{"k", "changed"}});
    int r = ZUVLCFileSetSection(file, "s", "renamed", h, nullptr);
    ZUVLCSzHashFree(h);
    return r;
}

int SetKeysOp(const char *file)
{
    // Covers a rewritten, an appended and a removed key in one pass.
    ZUVLSZHASH *set = HashOf({{"key2", "x"}, {"fresh", "y"}});
    ZUVLSZHASH *del = HashOf({{"key3", ""}});
    int r = ZUVLCFileSetKeys(file, set, del, nullptr);
    ZUVLCSzHashFree(set);
    ZUVLCSzHashFree(del);
    return r;
}

int AddSectionOp(const char *file)
{
    // A short addition might still fit into the unused end of the file's last block on a full
    // volume; 8000 bytes do not fit into one of 4096.
    ZUVLSZHASH *h = HashOf({{"k", std::string(8000, 'v')}});
    int r = ZUVLCFileAddSection(file, "new", h, nullptr);
    ZUVLCSzHashFree(h);
    return r;
}

// Each operation has to find something to change in the big file, because the test without faults
// expects a positive result. The anchors include the equals sign, as "key5" alone would also match
// key50 and key500.
const RewriteOp kRewriteOps[] = {
    {"SetKeyValue", [](const char *f) { return ZUVLCFileSetKeyValue(f, "key1", "new", nullptr); }},
    {"SetKeys", SetKeysOp},
    {"RemoveKey", [](const char *f) { return ZUVLCFileRemoveKey(f, "key4"); }},
    {"AddLineBeforeAnchor", [](const char *f) { return ZUVLCFileAddLine(f, "key5=", "added", 0); }},
    {"AddLineAtTheEnd",
     [](const char *f) { return ZUVLCFileAddLine(f, nullptr, std::string(8000, 'a').c_str(), 0x200); }},
    {"SetLine", [](const char *f) { return ZUVLCFileSetLine(f, "key6=", "replaced", 0); }},
    {"SetSection", SetSectionOp},
    {"RemoveSection", [](const char *f) { return ZUVLCFileRemoveSection(f, "t"); }},
    {"AddSection", AddSectionOp},
};

enum class Fault { kFullVolume, kFileSizeLimit, kReadOnlyDirectory };

void PrintTo(Fault f, std::ostream *os);

// Also becomes part of the test name, where GoogleTest allows just letters, digits and
// underscores.
std::string FaultName(Fault f)
{
    switch (f) {
    case Fault::kFullVolume:
        return "FullVolume";
    case Fault::kFileSizeLimit:
        return "FileSizeLimit";
    case Fault::kReadOnlyDirectory:
        return "ReadOnlyDirectory";
    }
    return "?";
}

void PrintTo(Fault f, std::ostream *os)
{
    *os << FaultName(f);
}

} // namespace

class SafeRewriteFailure : public testing::TestWithParam<std::tuple<RewriteOp, Fault>> {};

TEST_P(SafeRewriteFailure, LeavesTheOldFileByteForByteAndNoTemporaryFile)
{
    // Named one by one: a lambda below takes op, and clang captures no structured binding.
    const auto &op = std::get<0>(GetParam());
    const auto fault = std::get<1>(GetParam());
    const std::string content = BigConf();
    const char *file = "/volume1/conf/settings.conf";
    int result = 0;
    switch (fault) {
    case Fault::kFullVolume:
        // The file was there before the volume filled up.
        MountFullVolume("/volume1/conf", {{"settings.conf", content}});
        // The mode differs from the usual 0644, so the check at the end notices a file that was
        // created anew.
        ASSERT_EQ(chmod(file, 0640), 0);
        result = op.run(file);
        break;
    case Fault::kFileSizeLimit:
        WriteFile(file, content, 0640);
        // The lambda turns the expected -1 into 0, and a 0 from the helper is turned back into -1.
        // Any other outcome becomes 1 and fails the check below.
        result = RunWithFileSizeLimit(16 * 1024, [&] { return op.run(file) == -1 ? 0 : 1; }) == 0 ? -1 : 1;
        break;
    case Fault::kReadOnlyDirectory:
        WriteFile(file, content, 0640);
        // Has to follow the writing of the file, which would no longer be possible in a read-only
        // directory.
        BindReadOnly("/volume1/conf");
        result = op.run(file);
        break;
    }
    EXPECT_EQ(result, -1);
    // Compared as a truth value, so that a failure does not print the big text twice.
    EXPECT_TRUE(ReadFile(file) == content) << "the old file was changed";
    EXPECT_TRUE(TemporaryFilesIn("/volume1/conf").empty());
    struct stat st;
    ASSERT_EQ(stat(file, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Nine operations with three faults each make 27 tests, with names such as SetKeys_FullVolume.
INSTANTIATE_TEST_SUITE_P(Cases, SafeRewriteFailure,
                         testing::Combine(testing::ValuesIn(kRewriteOps),
                                          testing::Values(Fault::kFullVolume, Fault::kFileSizeLimit,
                                                          Fault::kReadOnlyDirectory)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    FaultName(std::get<1>(info.param));
                         });

class SafeRewrite : public testing::TestWithParam<RewriteOp> {};

TEST_P(SafeRewrite, KeepsOwnerAndModeOfOldFile)
{
    const char *file = "/etc/settings.conf";
    // The sandbox maps only user and group 0, so the owner the test can give the file is 0:0.
    WriteFile(file, BigConf(), 0604);
    struct stat old;
    ASSERT_EQ(stat(file, &old), 0);
    // Stops here if the operation changed nothing, because owner and mode of an untouched file
    // would prove nothing.
    ASSERT_GT(GetParam().run(file), 0);
    EXPECT_NE(ReadFile(file), BigConf());
    struct stat st;
    ASSERT_EQ(stat(file, &st), 0);
    EXPECT_EQ(st.st_uid, old.st_uid);
    EXPECT_EQ(st.st_gid, old.st_gid);
    // 0604 is a mode that no default would produce, so it must have been taken over from the old
    // file.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_TRUE(TemporaryFilesIn("/etc").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeRewrite, testing::ValuesIn(kRewriteOps),
                         [](const auto &info) { return std::string(info.param.name); });
