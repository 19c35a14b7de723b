/*
 * Tests the string helpers: trimming, splitting, replacing, lowering case, coding and escaping,
 * and buffers that grow while text is appended or printed. Table-driven suites run one test for
 * each case, named after the case, while the other tests take one buffer through a sequence of
 * calls. Checks pair the return value with the resulting text and often with the error code, which
 * is set to 0 beforehand so that an old code cannot satisfy them. Where a size limit matters, a
 * guard byte just behind the permitted area reveals a write past it.
 */
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvocore/str.h"
#include "zuvocore/szlist.h"

namespace {

using Items = std::vector<std::string>;

// Keeps the list order, which the split tests rely on, and copies each item so that the result
// outlives the list.
Items ItemsOf(const ZUVLSZLIST *pList)
{
    Items out;
    for (int i = 0; i < pList->nItem; ++i)
        out.emplace_back(ZUVLCSzListGet(pList, i));
    return out;
}

// Searches each line captured since the last clear, so a match may come from an earlier call in
// the same test.
bool SyslogContains(const std::string &text)
{
    for (const auto &line : zuvo::test::SyslogTexts())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

struct TrimCase {
    // The name also becomes part of the test name, so within a suite it has to be unique and made
    // of letters, digits or underscores.
    const char *name;
    const char *in;
    const char *out;
    // GoogleTest finds this through the argument type and prints the case name on failure instead
    // of the raw bytes of the struct.
    friend void PrintTo(const TrimCase &c, std::ostream *os) { *os << c.name; }
};
class StrTrimSpace : public testing::TestWithParam<TrimCase> {};

}  // namespace

TEST_P(StrTrimSpace, StripsBlanksThenOnePairOfQuotesInPlaceOrIntoDst)
{
    const auto &c = GetParam();
    std::string inPlace = c.in;
    // A null destination means in place. The return value is the length of the trimmed text, not
    // the number of characters removed.
    EXPECT_EQ(ZUVLCStrTrimSpace(inPlace.data(), nullptr), static_cast<int>(std::strlen(c.out)));
    EXPECT_STREQ(inPlace.c_str(), c.out);
    std::string src = c.in;
    // Trimming never lengthens the text, so the source size plus the NUL is enough. The filler
    // makes a missing NUL visible.
    std::vector<char> dst(src.size() + 1, 'x');
    EXPECT_EQ(ZUVLCStrTrimSpace(src.data(), dst.data()), static_cast<int>(std::strlen(c.out)));
    EXPECT_STREQ(dst.data(), c.out);
    EXPECT_EQ(src, c.in);
}

// Blanks go first, then one pair of quotes, and blanks are not stripped again: in the first case
// the tab and outer spaces go, then the quotes, and the space after the a stays. A lone quote
// stays because one character cannot serve as both ends of a pair.
INSTANTIATE_TEST_SUITE_P(Cases, StrTrimSpace,
                         testing::Values(TrimCase{"QuotedWithBlanksInside", "  \"a \"\t", "a "},
                                         TrimCase{"LoneQuoteStays", "\"", "\""},
                                         TrimCase{"TwoQuotesGiveEmpty", "\"\"", ""},
                                         TrimCase{"OnlyBlanks", " \t\r\n", ""}, TrimCase{"Empty", "", ""},
                                         TrimCase{"VerticalTabAndFormFeedAreNoBlanks", "\vx\f", "\vx\f"},
                                         TrimCase{"OnlyOnePairOfQuotes", " \"\"a\"\" ", "\"a\""},
                                         TrimCase{"QuoteOnOneSideOnly", "\"a ", "\"a"},
                                         TrimCase{"LineEnd", "key = v\r\n", "key = v"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StrTrimSpace, RefusesNullAndADestinationInsideTheSource)
{
    char text[] = "  abc  ";
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCStrTrimSpace(nullptr, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    ZUVLCErrSet(0);
    // Writing one byte into the source would overlap the text still being read, so it is refused
    // and the text stays whole. The source itself as destination, tried below, counts as in place.
    EXPECT_EQ(ZUVLCStrTrimSpace(text, text + 1), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_STREQ(text, "  abc  ");
    EXPECT_EQ(ZUVLCStrTrimSpace(text, text), 3);
    EXPECT_STREQ(text, "abc");
}

TEST(StrTokR, SkipsEmptyTokensAndEndsWithNull)
{
    // Leading, doubled, mixed and trailing delimiters are covered at once; none of them may
    // produce an empty token.
    char text[] = ",a,,b \t c,";
    char *cursor = text;
    std::vector<std::string> tokens;
    while (char *t = ZUVLCStrTokR(&cursor, ", \t"))
        tokens.emplace_back(t);
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "c"}));
    // Once the text is used up, further calls keep returning null.
    EXPECT_EQ(ZUVLCStrTokR(&cursor, ","), nullptr);
    EXPECT_EQ(ZUVLCStrTokR(nullptr, ","), nullptr);
    // The cursor is made valid again so that the null delimiter is the only reason left for a null
    // result.
    cursor = text;
    EXPECT_EQ(ZUVLCStrTokR(&cursor, nullptr), nullptr);
}

namespace {
struct SplitCase {
    const char *name;
    bool sep;  // ZUVLCStrSep, else ZUVLCStrTok
    const char *in;
    const char *delim;
    Items items;
    friend void PrintTo(const SplitCase &c, std::ostream *os) { *os << c.name; }
};
class StrSplit : public testing::TestWithParam<SplitCase> {};
}  // namespace

TEST_P(StrSplit, PushesTheTokensIntoTheList)
{
    const auto &c = GetParam();
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(0);
    // An item is already in the list, so the test can tell that tokens are appended and that the
    // returned count covers only the new ones.
    ASSERT_EQ(ZUVLCSzListPush(&pList, "before"), 0);
    int n = c.sep ? ZUVLCStrSep(c.in, c.delim, &pList) : ZUVLCStrTok(c.in, c.delim, &pList);
    EXPECT_EQ(n, static_cast<int>(c.items.size()));
    Items expected{"before"};
    expected.insert(expected.end(), c.items.begin(), c.items.end());
    EXPECT_EQ(ItemsOf(pList), expected);
    ZUVLCSzListFree(pList);
}

// For "a,,b" the skipping variant gives two items and the keeping one three. The keeping variant
// always yields one item more than there are delimiters, so ",," gives three empty items and an
// empty text gives one.
INSTANTIATE_TEST_SUITE_P(Cases, StrSplit,
                         testing::Values(SplitCase{"TokSkipsEmpty", false, "a,,b", ",", {"a", "b"}},
                                         SplitCase{"SepKeepsEmpty", true, "a,,b", ",", {"a", "", "b"}},
                                         SplitCase{"TokOfOnlyDelimiters", false, ",,,", ",", {}},
                                         SplitCase{"SepOfOnlyDelimiters", true, ",,", ",", {"", "", ""}},
                                         SplitCase{"TokOfEmpty", false, "", ",", {}},
                                         SplitCase{"SepOfEmpty", true, "", ",", {""}},
                                         SplitCase{"SeveralDelimiters", false, "eth0 eth1,\teth2", " ,\t",
                                                   {"eth0", "eth1", "eth2"}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StrSplit, RefusesMissingArgumentsAndAMissingList)
{
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(0);
    ZUVLSZLIST *pNull = nullptr;
    for (int sep = 0; sep < 2; ++sep) {
        // Both functions share a signature, so one pointer can run the same refusals on each.
        auto split = sep ? ZUVLCStrSep : ZUVLCStrTok;
        ZUVLCErrSet(0);
        EXPECT_EQ(split(nullptr, ",", &pList), -1);
        EXPECT_EQ(split("a", nullptr, &pList), -1);
        EXPECT_EQ(split("a", ",", nullptr), -1);
        // The address is valid but the list behind it is null. That is refused too; no list is
        // created on the caller's behalf.
        EXPECT_EQ(split("a", ",", &pNull), -1);
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    }
    // None of the refused calls pushed anything.
    EXPECT_EQ(pList->nItem, 0);
    ZUVLCSzListFree(pList);
}

namespace {
struct PairCase {
    const char *name;
    const char *line;
    int result;
    Items items;
    friend void PrintTo(const PairCase &c, std::ostream *os) { *os << c.name; }
};
class StrSepPair : public testing::TestWithParam<PairCase> {};
}  // namespace

TEST_P(StrSepPair, SplitsAtTheFirstEqualsSign)
{
    const auto &c = GetParam();
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(0);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCStrSepPair(c.line, &pList), c.result);
    // On failure the expected list is empty, so a key must not be pushed before the whole line is
    // known to be good.
    EXPECT_EQ(ItemsOf(pList), c.items);
    if (c.result < 0) {
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    }
    ZUVLCSzListFree(pList);
}

// Only the first equals sign separates, and each side is trimmed on its own: "k = v = w" gives "k"
// and "v = w". An empty value is valid, an empty key is not.
INSTANTIATE_TEST_SUITE_P(Cases, StrSepPair,
                         testing::Values(PairCase{"ValueKeepsFurtherEquals", "k = v = w", 0, {"k", "v = w"}},
                                         PairCase{"EmptyValue", "k=\n", 0, {"k", ""}},
                                         PairCase{"QuotesDropped", " \"k\" = \"a b\"\n", 0, {"k", "a b"}},
                                         PairCase{"NoEquals", "novalue", -1, {}},
                                         PairCase{"EmptyKey", "  = v", -1, {}}),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {
struct ReplaceCase {
    const char *name;
    const char *str;
    const char *find;
    const char *repl;
    // The size counts the terminating NUL, so 4 is exactly enough for "foo".
    int cbDst;
    int result;
    const char *out;  // the text after the call
    friend void PrintTo(const ReplaceCase &c, std::ostream *os) { *os << c.name; }
};
class StrReplace : public testing::TestWithParam<ReplaceCase> {};
}  // namespace

TEST_P(StrReplace, ReplacesTheFirstOccurrenceInPlaceOrIntoDst)
{
    const auto &c = GetParam();
    // In place: the buffer holds cbDst bytes, with a guard byte after them.
    std::vector<char> buf(static_cast<size_t>(c.cbDst) + 1 + std::strlen(c.str), '#');
    std::strcpy(buf.data(), c.str);
    // Set after the copy, at the first index the call may not touch. With "foo" and size 4, the
    // text and its NUL fill 0 to 3 and the guard sits at 4.
    buf[static_cast<size_t>(c.cbDst)] = '#';
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCStrReplace(buf.data(), c.find, c.repl, nullptr, c.cbDst), c.result);
    EXPECT_STREQ(buf.data(), c.result == 1 ? c.out : c.str);
    EXPECT_EQ(buf[static_cast<size_t>(c.cbDst)], '#');
    if (c.result < 0) {
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BUFFER_TOO_SMALL);
    }

    std::string src = c.str;
    std::vector<char> dst(static_cast<size_t>(c.cbDst) + 1, '#');
    // Starts out empty because results 0 and -1 must leave it so: when nothing is found, the
    // source is not copied across.
    dst[0] = '\0';
    EXPECT_EQ(ZUVLCStrReplace(src.data(), c.find, c.repl, dst.data(), c.cbDst), c.result);
    EXPECT_STREQ(dst.data(), c.result == 1 ? c.out : "");
    EXPECT_EQ(dst[static_cast<size_t>(c.cbDst)], '#');
    EXPECT_EQ(src, c.str);
}

// The space needed is text minus find plus replacement plus NUL. "a-b" with "--" needs 3 - 1 + 2 +
// 1 = 5, so 5 fits and 4 fails. The same sum rejects "abc" with "yy" at size 4, even though "x"
// does not occur in it.
INSTANTIATE_TEST_SUITE_P(Cases, StrReplace,
                         testing::Values(ReplaceCase{"FirstOnly", "foo", "o", "0", 4, 1, "f0o"},
                                         ReplaceCase{"Absent", "foo", "x", "y", 4, 0, ""},
                                         ReplaceCase{"EmptyFindInsertsAtStart", "abc", "", "X", 5, 1, "Xabc"},
                                         ReplaceCase{"LongerExactFit", "a-b", "-", "--", 5, 1, "a--b"},
                                         ReplaceCase{"LongerDoesNotFit", "a-b", "-", "--", 4, -1, ""},
                                         ReplaceCase{"SizeCheckedBeforeTheSearch", "abc", "x", "yy", 4, -1, ""},
                                         ReplaceCase{"FindLongerThanText", "ab", "abc", "", 3, 0, ""}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StrReplace, DeleteRemovesTheFirstOccurrenceAndNullArgumentsAreRefused)
{
    char text[32] = "hello world world";
    // Only the first of the two matches goes, and the rest of the text closes the gap.
    EXPECT_EQ(ZUVLCStrDelete(text, " world", nullptr, sizeof text), 1);
    EXPECT_STREQ(text, "hello world");
    char out[8];
    EXPECT_EQ(ZUVLCStrDelete(text, "hello ", out, sizeof out), 1);
    EXPECT_STREQ(out, "world");
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCStrReplace(nullptr, "a", "b", nullptr, 10), -1);
    EXPECT_EQ(ZUVLCStrReplace(text, nullptr, "b", nullptr, 10), -1);
    EXPECT_EQ(ZUVLCStrDelete(text, nullptr, nullptr, 10), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(StrCaseLower, LowersAsciiOnlyAndChecksTheDestinationSize)
{
    // The two escaped bytes are one non-ASCII letter in UTF-8 and must come through unchanged. The
    // text is 9 bytes long, so with its NUL it needs 10: size 10 works and 9 fails.
    char src[] = "MiXeD \xc3\x84Z";
    char dst[16];
    EXPECT_EQ(ZUVLCStrCaseLower(src, nullptr, dst, 10), dst);
    EXPECT_STREQ(dst, "mixed \xc3\x84z");
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCStrCaseLower(src, nullptr, dst, 9), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BUFFER_TOO_SMALL);
    // In place the text always fits, whatever size is passed.
    EXPECT_EQ(ZUVLCStrCaseLower(src, "unused", nullptr, 0), src);
    EXPECT_STREQ(src, "mixed \xc3\x84z");
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCStrCaseLower(nullptr, nullptr, dst, 16), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(StrDecodeColon, DecodesTheColonCodingAndStopsAtABadEscape)
{
    // In this coding ";," stands for a colon and ";;" for a semicolon. A semicolon followed by
    // anything else, or by the end, stops the decoding and keeps what came before, so "a;b" gives
    // "a". Pairs are read from the left: ";;;," becomes ";" and then ":".
    const struct {
        const char *in;
        const char *out;
    } cases[] = {{"a;,b;;c", "a:b;c"}, {"a;b", "a"}, {"end;", "end"}, {"", ""}, {";;;,", ";:"}};
    for (const auto &c : cases) {
        char dst[16];
        // Decoding never lengthens the text, so the input length plus one is always enough.
        EXPECT_EQ(ZUVLCStrDecodeColon(c.in, dst, static_cast<int>(std::strlen(c.in)) + 1),
                  static_cast<int>(std::strlen(c.out)))
            << c.in;
        EXPECT_STREQ(dst, c.out);
    }
    char dst[8] = "keep";
    ZUVLCErrSet(0);
    // Three characters and the NUL need 4 bytes. The call fails before writing, so the old text
    // survives.
    EXPECT_EQ(ZUVLCStrDecodeColon("abc", dst, 3), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BUFFER_TOO_SMALL);
    EXPECT_STREQ(dst, "keep");
    // Unlike trimming, decoding onto its own source is refused.
    EXPECT_EQ(ZUVLCStrDecodeColon(dst, dst, 8), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_EQ(ZUVLCStrDecodeColon(nullptr, dst, 8), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(StrBackslashEscape, FitsOnlyWhenTheBufferExceedsTwiceTheLength)
{
    // Each character becomes two, so three need 2 * 3 + 1 = 7 bytes. With 6, two pairs and the NUL
    // take 5 and the third pair no longer fits. With 2, not even one pair and its NUL fit, leaving
    // an empty text.
    const struct {
        const char *src;
        int cbDst;
        int result;
        const char *out;
    } cases[] = {
        {"abc", 7, 0, "\\a\\b\\c"},  // 2n + 1
        {"abc", 6, -1, "\\a\\b"},    // 2n: the part that fitted
        {"abc", 2, -1, ""},
        {"abc", 1, -1, ""},
        {"", 1, 0, ""},
    };
    for (const auto &c : cases) {
        std::vector<char> dst(static_cast<size_t>(c.cbDst) + 1, '#');
        EXPECT_EQ(ZUVLCStrBackslashEscape(c.src, dst.data(), c.cbDst), c.result) << c.src << " " << c.cbDst;
        EXPECT_STREQ(dst.data(), c.out) << c.src << " " << c.cbDst;
        EXPECT_EQ(dst[static_cast<size_t>(c.cbDst)], '#') << c.src << " " << c.cbDst;
    }
    // No room even for the NUL: nothing is written.
    char guard = '#';
    EXPECT_EQ(ZUVLCStrBackslashEscape("", &guard, 0), -1);
    EXPECT_EQ(ZUVLCStrBackslashEscape("a", &guard, -5), -1);
    EXPECT_EQ(guard, '#');
    EXPECT_EQ(ZUVLCStrBackslashEscape(nullptr, &guard, 1), -1);
}

TEST(StrCat, GrowsByAtLeast1024Bytes)
{
    char *buf = nullptr;
    int cb = 0;
    std::string big(1100, 'x');
    ASSERT_EQ(ZUVLCStrCat(&buf, &cb, big.c_str()), 0);
    // The text needs 1100 + 1 bytes, more than the minimum step of 1024, so the buffer gets
    // exactly that.
    EXPECT_EQ(cb, 1101);
    ASSERT_EQ(ZUVLCStrCat(&buf, &cb, "0123456789"), 0);
    // Only 1111 bytes are needed, but growth is at least 1024, hence 1101 + 1024 = 2125.
    EXPECT_EQ(cb, 2125);
    EXPECT_EQ(std::string(buf), big + "0123456789");
    // Nothing to append changes nothing.
    EXPECT_EQ(ZUVLCStrCat(&buf, &cb, ""), 0);
    EXPECT_EQ(ZUVLCStrCat(&buf, &cb, nullptr), 0);
    EXPECT_EQ(cb, 2125);
    std::free(buf);

    // Pointer and size describe one buffer and have to be reset together.
    buf = nullptr;
    cb = 0;
    ASSERT_EQ(ZUVLCStrCat(&buf, &cb, "a"), 0);
    EXPECT_EQ(cb, 1024);
    // 1 + 1022 characters and the NUL make 1024, the whole buffer, so growth must wait for the
    // next character.
    std::string rest(1022, 'b');
    ASSERT_EQ(ZUVLCStrCat(&buf, &cb, rest.c_str()), 0);  // exactly fills the buffer with its NUL
    EXPECT_EQ(cb, 1024);
    ASSERT_EQ(ZUVLCStrCat(&buf, &cb, "c"), 0);
    EXPECT_EQ(cb, 2048);
    EXPECT_EQ(std::string(buf), "a" + rest + "c");
    std::free(buf);

    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCStrCat(nullptr, &cb, "a"), -1);
    EXPECT_EQ(ZUVLCStrCat(&buf, nullptr, "a"), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(StrPrint, GetAndSetPrintTextsLongerThanTheFirstBuffer)
{
    // Longer than the 256 bytes a new buffer starts with, which forces a second attempt at
    // printing.
    std::string big(300, 'z');
    char *s = ZUVLCStrGet("%s-%d", big.c_str(), 42);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s), big + "-42");
    ZUVLCStrFree(s);
    s = ZUVLCStrGet("%d", 7);
    EXPECT_STREQ(s, "7");
    ZUVLCStrFree(s);
    ZUVLCStrFree(nullptr);

    int cbAlloc = 0;
    // Starts at a value no printed length can have, so the check proves that it was written.
    int cbOut = -1;
    char *buf = ZUVLCStrSet(nullptr, &cbAlloc, &cbOut, "%s", "short");
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(cbAlloc, 256);
    EXPECT_EQ(cbOut, 5);
    EXPECT_STREQ(buf, "short");
    // The new text has 301 characters and needs 302 bytes, and the buffer grows to just that.
    // Growth may move it, so only the returned pointer is valid afterwards.
    buf = ZUVLCStrSet(buf, &cbAlloc, &cbOut, "%s!", big.c_str());
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(cbAlloc, 302);
    EXPECT_EQ(cbOut, 301);
    EXPECT_EQ(std::string(buf), big + "!");
    char *same = buf;
    // The shorter text fits the existing block, which is neither moved nor shrunk. The output
    // length is optional and may be null.
    buf = ZUVLCStrSet(buf, &cbAlloc, nullptr, "%s", "again");
    EXPECT_EQ(buf, same);
    EXPECT_EQ(cbAlloc, 302);
    ZUVLCStrFree(buf);
    // Without a size to report, a new buffer is still printed into.
    buf = ZUVLCStrSet(nullptr, nullptr, nullptr, "%s", big.c_str());
    EXPECT_EQ(std::string(buf), big);
    ZUVLCStrFree(buf);
}

TEST(StrPrint, RefusedArgumentsAreLoggedAndLeaveTheBuffer)
{
    zuvo::test::ClearSyslog();
    // Through a pointer, so that the compiler's format check lets the NULL format through.
    char *(*get)(const char *, ...) = ZUVLCStrGet;
    ZUVLCErrSet(0);
    EXPECT_EQ(get(nullptr), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_TRUE(SyslogContains(" Invaild Argument (((void *)0) != format)=[0]"));

    // An existing buffer must come with a positive size. Zero, negative and missing sizes are
    // refused in turn, although zero is fine when the buffer itself is null.
    char *buf = static_cast<char *>(std::malloc(8));
    int cbAlloc = 0;
    EXPECT_EQ(ZUVLCStrSet(buf, &cbAlloc, nullptr, "%s", "x"), nullptr);
    EXPECT_TRUE(SyslogContains(" Invaild Argument (0 != *pcbAlloc)=[0]"));
    cbAlloc = -8;
    EXPECT_EQ(ZUVLCStrSet(buf, &cbAlloc, nullptr, "%s", "x"), nullptr);
    EXPECT_EQ(ZUVLCStrSet(buf, nullptr, nullptr, "%s", "x"), nullptr);
    EXPECT_TRUE(SyslogContains(" Invaild Argument (((void *)0) != pcbAlloc)=[0]"));
    // A refusal does not free the buffer; it still belongs to the caller.
    std::free(buf);
}

TEST(CheckAndRealloc, AllocatesZeroedGrowsAndKeeps)
{
    void *p = nullptr;
    size_t cb = 0;
    ASSERT_EQ(ZUVLCCheckAndRealloc(&p, &cb, 16), 0);
    EXPECT_EQ(cb, 16u);
    EXPECT_EQ(std::string(static_cast<char *>(p), 16), std::string(16, '\0'));
    std::memcpy(p, "0123456789abcdef", 16);
    void *before = p;
    // A request below the recorded size changes nothing: same block, and the size stays 16.
    EXPECT_EQ(ZUVLCCheckAndRealloc(&p, &cb, 8), 0);
    EXPECT_EQ(p, before);
    EXPECT_EQ(cb, 16u);
    ASSERT_EQ(ZUVLCCheckAndRealloc(&p, &cb, 4096), 0);
    EXPECT_EQ(cb, 4096u);
    EXPECT_EQ(std::string(static_cast<char *>(p), 16), "0123456789abcdef");

    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCCheckAndRealloc(&p, &cb, 0), -1);
    EXPECT_EQ(ZUVLCCheckAndRealloc(&p, nullptr, 8), -1);
    // A block that exists but is recorded as having size 0 is contradictory and gets refused,
    // while a null pointer with size 0 is the normal start.
    size_t zero = 0;
    EXPECT_EQ(ZUVLCCheckAndRealloc(&p, &zero, 8), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    // The refusals must neither free nor clear the pointer, since it is freed just below.
    EXPECT_NE(p, nullptr);
    std::free(p);

    // A null pointer makes this a plain allocation. After the last call, with size 0, nothing is
    // left to free.
    p = ZUVLCReallocf(nullptr, 10);
    ASSERT_NE(p, nullptr);
    p = ZUVLCReallocf(p, 20);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ZUVLCReallocf(p, 0), nullptr);  // frees p
}
