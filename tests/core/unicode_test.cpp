/*
 * Checks Unicode helpers for comparing, upper-casing and counting text, mostly through literal
 * inputs with known results. The ASCII upper-casing test instead computes its expected text with
 * ICU directly, so a shortcut cannot drift from the full algorithm. Failures are checked in two
 * steps: the return value first, then the code from ZUVLCErrGet, which has to be read before
 * another failing call replaces it. Bad arguments give 0x0D00 and malformed UTF-8 gives 0x8000.
 */
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unicode/ustring.h>

#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvocore/unicode.h"

// One row of the comparison table. The expected sign is for s1 against s2, and the test derives
// the swapped result from it, so a row is written in one direction only. The name becomes part of
// the test's name, so it must be unique and hold only letters, digits or underscores.
struct CaseCmpCase {
    const char *name;
    const char *s1;
    const char *s2;
    int expected;
    // GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its
    // raw bytes.
    friend void PrintTo(const CaseCmpCase &c, std::ostream *os) { *os << c.name; }
};

class UnicodeCaseCmp : public testing::TestWithParam<CaseCmpCase> {};

TEST_P(UnicodeCaseCmp, OrdersUpperCasedStringsWithTheRootCollator)
{
    const auto &c = GetParam();
    EXPECT_EQ(ZUVLCUnicodeUTF8StrCaseCmp(c.s1, c.s2), c.expected) << c.s1 << " vs " << c.s2;
    EXPECT_EQ(ZUVLCUnicodeUTF8StrCaseCmp(c.s2, c.s1), -c.expected) << c.s2 << " vs " << c.s1;
}

INSTANTIATE_TEST_SUITE_P(Cases, UnicodeCaseCmp,
                         testing::Values(CaseCmpCase{"SharpSExpandsToSS", "straße", "STRASSE", 0},
                                         CaseCmpCase{"AsciiOrder", "abc", "ABD", -1},
                                         CaseCmpCase{"Umlaut", "Öffentlich", "öffentlich", 0},
                                         CaseCmpCase{"AsciiCase", "public", "Public", 0},
                                         CaseCmpCase{"BothEmpty", "", "", 0}, CaseCmpCase{"EmptyFirst", "", "a", -1},
                                         CaseCmpCase{"DotlessIIsNotTurkish", "ıd", "ID", 0},
                                         CaseCmpCase{"Cjk", "共有", "共有", 0},
                                         CaseCmpCase{"AccentsStillCount", "résumé", "RESUME", 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(UnicodeCaseCmp, FailsOnNullArgumentsAndInvalidUtf8)
{
    // Failure is -2 because -1 is already a valid answer, "less than".
    EXPECT_EQ(ZUVLCUnicodeUTF8StrCaseCmp(nullptr, "a"), -2);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVLCUnicodeUTF8StrCaseCmp("a", nullptr), -2);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVLCUnicodeUTF8StrCaseCmp("a", "\xff"), -2);
    EXPECT_EQ(ZUVLCErrGet(), 0x8000);
    // 0xC3 opens a two-byte sequence, so here the text ends in the middle of a character.
    EXPECT_EQ(ZUVLCUnicodeUTF8StrCaseCmp("\xc3", "a"), -2);
    EXPECT_EQ(ZUVLCErrGet(), 0x8000);
}

TEST(UnicodeUpper, ResultThatDoesNotFitLeavesTheBufferEmptyAndTellsTheLength)
{
    char buf[16];
    // The filler proves that an empty string seen later was written by the call.
    std::memset(buf, 'x', sizeof buf);
    // "STRASSE" takes 7 bytes plus a terminator, so 7 is too small and 8 fits. Both calls return
    // 7, so a caller detects a misfit by a result not below the buffer size.
    EXPECT_EQ(ZUVLCUnicodeUTF8StrUpper("straße", buf, 7), 7);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(ZUVLCUnicodeUTF8StrUpper("straße", buf, 8), 7);
    EXPECT_STREQ(buf, "STRASSE");
    // Upper-casing can need more bytes than the source: "ŉ" (2 bytes) becomes "ʼN" (3 bytes).
    EXPECT_EQ(ZUVLCUnicodeUTF8StrUpper("\xc5\x89", buf, 3), 3);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(ZUVLCUnicodeUTF8StrUpper("\xc5\x89", buf, 4), 3);
    EXPECT_STREQ(buf, "\xca\xbcN");
    EXPECT_EQ(ZUVLCUnicodeUTF8StrUpper("ıstanbul", buf, sizeof buf), 8);
    EXPECT_STREQ(buf, "ISTANBUL");
    // A null buffer with size 0 only asks for the length; null with a positive size is an error.
    EXPECT_EQ(ZUVLCUnicodeUTF8StrUpper("straße", nullptr, 0), 7);
}

// ASCII texts take a short way: each character must come out as the locale's full upper-casing gives it.
TEST(UnicodeUpper, AsciiTextsAsTheFullUpperCasing)
{
    std::string every;
    // Starts at 1 because a zero byte would end the C string.
    for (int c = 1; c < 0x80; ++c) {
        every += static_cast<char>(c);
    }
    for (const std::string &text : {every, std::string("public"), std::string("Team-1 @ops_x")}) {
        // Widening byte by byte is a valid conversion only because ASCII values equal their UTF-16
        // units.
        std::u16string wide(text.begin(), text.end());
        UChar upper[256];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t units = u_strToUpper(upper, 256, reinterpret_cast<const UChar *>(wide.c_str()), -1, "", &status);
        ASSERT_TRUE(U_SUCCESS(status));
        std::string expected;
        for (int32_t i = 0; i < units; ++i) {
            ASSERT_LT(upper[i], 0x80);
            expected += static_cast<char>(upper[i]);
        }
        char buf[256];
        EXPECT_EQ(ZUVLCUnicodeUTF8StrUpper(text.c_str(), buf, sizeof buf), static_cast<int>(expected.size()));
        EXPECT_EQ(std::string(buf), expected);
        // Exactly as long as the room: no room for the end, nothing kept.
        EXPECT_EQ(ZUVLCUnicodeUTF8StrUpper(text.c_str(), buf, static_cast<int>(text.size())),
                  static_cast<int>(text.size()));
        // The buffer still held the full result of the call before, so this shows it was cleared.
        EXPECT_STREQ(buf, "");
    }
}

TEST(UnicodeUpper, EmptyAndBadArguments)
{
    char buf[4] = "abc";
    EXPECT_EQ(ZUVLCUnicodeUTF8StrUpper("", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(ZUVLCUnicodeUTF8StrUpper(nullptr, buf, sizeof buf), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVLCUnicodeUTF8StrUpper("a", buf, -1), -1);
    EXPECT_EQ(ZUVLCUnicodeUTF8StrUpper("a", nullptr, 4), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVLCUnicodeUTF8StrUpper("\xff", buf, sizeof buf), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x8000);
}

TEST(UnicodeUpper, Utf16BufferGrowsOnceWhenTheResultNeedsMoreRoom)
{
    UChar src[8];
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(src, 8, nullptr, "straße", -1, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    // Exactly the result's length leaves no room for its terminator, so the buffer must grow too.
    for (int cch : {1, 7, 8}) {
        // The size counts UTF-16 units, not bytes. The call takes the pointer's address and may
        // replace the block, so only the updated dst may be freed.
        UChar *dst = static_cast<UChar *>(std::malloc(sizeof(UChar) * cch));
        ASSERT_EQ(ZUVLCUnicodeUTF16StrUpper(src, &dst, cch), 7) << cch;
        char utf8[16];
        // ICU functions do nothing when handed a status that already holds a failure.
        status = U_ZERO_ERROR;
        u_strToUTF8(utf8, sizeof utf8, nullptr, dst, -1, &status);
        EXPECT_STREQ(utf8, "STRASSE") << cch;
        std::free(dst);
    }
    UChar *dst = nullptr;
    EXPECT_EQ(ZUVLCUnicodeUTF16StrUpper(src, &dst, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVLCUnicodeUTF16StrUpper(nullptr, &dst, 4), -1);
    EXPECT_EQ(ZUVLCUnicodeUTF16StrUpper(src, nullptr, 4), -1);
}

TEST(UnicodeCount, CountsCodePointsAndRejectsBadUtf8)
{
    EXPECT_EQ(ZUVLCUnicodeUTF8StrCountChar("日本"), 2);
    EXPECT_EQ(ZUVLCUnicodeUTF8StrCountChar(""), 0);
    // The four-byte sequence is one code point, so the count is 2, not 5 bytes or 3 UTF-16 units.
    EXPECT_EQ(ZUVLCUnicodeUTF8StrCountChar("a\xf0\x9f\x98\x80"), 2);
    EXPECT_EQ(ZUVLCUnicodeUTF8StrCountChar("\xff"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x8000);
    EXPECT_EQ(ZUVLCUnicodeUTF8StrCountChar(nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

TEST(UnicodeLocale, RootLocaleIsSupportedAndTheCollatorIsOpenedOnce)
{
    const char *locale = "unset";
    EXPECT_EQ(ZUVLIUnicodeGetLocale("ignored", &locale), 1);
    EXPECT_STREQ(locale, "");
    UCollator *first = ZUVLIUnicodeOpenCollator();
    ASSERT_NE(first, nullptr);
    // The same pointer comes back, so callers share one collator.
    EXPECT_EQ(ZUVLIUnicodeOpenCollator(), first);
}
