/*
 * Checks the Base64 encoder and decoder against fixed texts, buffer limits and null arguments, and
 * then feeds the output of one to the other. Encode wraps the encoder that writes to a caller's
 * buffer and checks the terminator at each use, while the decoder is called directly so that its
 * in-out byte count can be watched. Tables hold the ordinary inputs; separate tests cover room,
 * the results returned by pointer and round trips. Both coders report 1 for success and 0 for
 * failure, and a failed call can leave the first part of the result in the buffer.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "tests/support/sandbox.h"
#include "zuvocore/base64.h"
#include "zuvocore/err.h"

namespace {

std::string Encode(std::string_view in, int bStopAtNul = 0, size_t cbOut = 64, int *pResult = nullptr)
{
    // The buffer starts without a single NUL, so the one that memchr looks for below must have
    // been written by the encoder.
    std::string out(cbOut, 'x');
    int rc = ZUVOEncodingBase64Encode(in.data(), static_cast<int>(in.size()), out.data(), cbOut, bStopAtNul);
    if (pResult)
        *pResult = rc;
    EXPECT_TRUE(cbOut == 0 || std::memchr(out.data(), '\0', cbOut) != nullptr) << "result is not terminated";
    // Cuts the text at its first NUL; after a refused call this gives the whole groups that were
    // still written.
    return std::string(out.c_str());
}

struct EncodeCase {
    const char *name;
    // Built with an explicit length where the input holds a NUL, since a plain literal would end
    // there.
    std::string in;
    int bStopAtNul;
    const char *expected;
    // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const EncodeCase &c, std::ostream *os) { *os << c.name; }
};

class Base64Encode : public testing::TestWithParam<EncodeCase> {};

TEST_P(Base64Encode, GivesTheStandardPaddedText)
{
    const auto &c = GetParam();
    int rc = -1;
    EXPECT_EQ(Encode(c.in, c.bStopAtNul, 64, &rc), c.expected);
    EXPECT_EQ(rc, 1);
}

// The bytes fb ff bf split into the six-bit values 62 63 62 63, which read +/+/, and 00 10 83 into
// 0 1 2 3, which read ABCD. The suite made here is called Cases/Base64Encode, so it stays apart
// from the plain tests that use the same suite name. The lambda's names must be unique within it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Base64Encode,
    testing::Values(EncodeCase{"ThreeBytes", "abc", 0, "YWJj"}, EncodeCase{"TwoBytes", "ab", 0, "YWI="},
                    EncodeCase{"OneByte", "a", 0, "YQ=="}, EncodeCase{"Empty", "", 0, ""},
                    EncodeCase{"HighBitsAndAllSixBitValues", std::string("\xfb\xff\xbf\x00\x10\x83", 6), 0, "+/+/ABCD"},
                    EncodeCase{"NulInsideLastGroupIsEncoded", std::string("ab\0", 3), 1, "YWIA"},
                    EncodeCase{"NulStartingAGroupEndsTheText", std::string("abc\0", 4), 1, "YWJj"},
                    EncodeCase{"NulIsDataWithoutStop", std::string("abc\0", 4), 0, "YWJjAA=="}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Base64Encode, RefusesABufferWithoutRoomForTheWholeTextAndItsNul)
{
    int rc = -1;
    // "abc" needs 4 characters and the NUL.
    EXPECT_EQ(Encode("abc", 0, 5, &rc), "YWJj");
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(Encode("abc", 0, 4, &rc), "");
    EXPECT_EQ(rc, 0);
    // Six bytes need 8 characters and the NUL, so 8 is one short: the first group stays in the
    // buffer, terminated, and the result is 0.
    EXPECT_EQ(Encode("abcdef", 0, 8, &rc), "YWJj");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ZUVOEncodingBase64Encode(nullptr, 1, nullptr, 0, 0), 0);
    char out[8];
    EXPECT_EQ(ZUVOEncodingBase64Encode(nullptr, 1, out, sizeof out, 0), 0);
    EXPECT_EQ(ZUVOEncodingBase64Encode("a", 1, nullptr, 8, 0), 0);
}

TEST(Base64EncodeStatic, HoldsUpTo2301BytesAndRefusesWhatWouldOverrunOrBeCut)
{
    // 2301 bytes make 767 groups, or 3068 characters. From 2302 on a 768th group is needed, 3072
    // characters besides the NUL, and that is refused.
    for (int len : {2301, 2302, 2304, 2305, 3000}) {
        std::string in(static_cast<size_t>(len), 'z');
        char *out = ZUVOEncodingBase64EncodeBuf(in.data(), len);
        if (len <= 2301) {
            ASSERT_NE(out, nullptr) << len;
            EXPECT_EQ(std::strlen(out), static_cast<size_t>((len + 2) / 3 * 4)) << len;
        } else {
            EXPECT_EQ(out, nullptr) << len;
        }
    }
    EXPECT_EQ(ZUVOEncodingBase64EncodeBuf(nullptr, 3), nullptr);
}

TEST(Base64EncodeStatic, StrStopsAtTheNulAndBufEncodesIt)
{
    // The length counts the literal's NUL. Here it is the third byte of a group and is encoded;
    // after "abc" it would begin a new group, and there the Str form stops.
    EXPECT_STREQ(ZUVOEncodingBase64EncodeStr("ab", 3), "YWIA");
    EXPECT_STREQ(ZUVOEncodingBase64EncodeStr("abc", 4), "YWJj");
    EXPECT_STREQ(ZUVOEncodingBase64EncodeBuf("abc", 4), "YWJjAA==");
    EXPECT_STREQ(ZUVOEncodingBase64EncodeStatic("a", 1, 0), "YQ==");
    // None of the coders touches the error record.
    EXPECT_EQ(ZUVLCErrGet(), 0);
}

struct DecodeCase {
    const char *name;
    std::string in;
    // Capacity handed to the decoder, which replaces it with the number of bytes it wrote.
    int room;
    int expectedResult;
    std::string expectedOut;
    friend void PrintTo(const DecodeCase &c, std::ostream *os) { *os << c.name; }
};

class Base64Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Base64Decode, DecodesStrictlyAndCountsWhatItWrote)
{
    const auto &c = GetParam();
    std::string out(static_cast<size_t>(c.room) + 4, '\x7f');
    int cb = c.room;
    EXPECT_EQ(ZUVOEncodingBase64Decode(c.in.data(), static_cast<unsigned>(c.in.size()), out.data(), &cb),
              c.expectedResult);
    ASSERT_EQ(cb, static_cast<int>(c.expectedOut.size()));
    EXPECT_EQ(out.substr(0, static_cast<size_t>(cb)), c.expectedOut);
    // Nothing is written past the room given.
    EXPECT_EQ(out.substr(static_cast<size_t>(c.room)), std::string(4, '\x7f'));
}

// Failing cases still expect the bytes decoded before the fault. YW-j gives "a", because Y and W
// already hold its eight bits, and YWJ_ gives "ab". YWJjYQ is refused for its missing padding
// although all of "abca" came out.
INSTANTIATE_TEST_SUITE_P(
    Cases, Base64Decode,
    testing::Values(DecodeCase{"FullGroup", "YWJj", 3, 1, "abc"}, DecodeCase{"RoomTooSmall", "YWJj", 2, 0, "ab"},
                    DecodeCase{"OnePad", "YWI=", 2, 1, "ab"}, DecodeCase{"TwoPads", "YQ==", 1, 1, "a"},
                    DecodeCase{"Empty", "", 0, 1, ""},
                    DecodeCase{"AllSixBitValues", "+/+/ABCD", 6, 1, std::string("\xfb\xff\xbf\x00\x10\x83", 6)},
                    DecodeCase{"LineBreak", "YWJj\nYWJj", 6, 0, "abc"}, DecodeCase{"Blank", "YW Jj", 3, 0, "a"},
                    DecodeCase{"UrlSafeMinus", "YW-j", 3, 0, "a"}, DecodeCase{"UrlSafeUnderscore", "YWJ_", 3, 0, "ab"},
                    DecodeCase{"PaddingBeforeTheLastGroup", "YQ==YQ==", 6, 0, "a"},
                    DecodeCase{"LonePadInLastGroup", "YQ=j", 3, 0, "a"},
                    DecodeCase{"UnpaddedTwoCharacters", "YWJjYQ", 6, 0, "abca"},
                    DecodeCase{"UnpaddedThreeCharacters", "YWI", 3, 0, "ab"},
                    DecodeCase{"OneCharacterLeft", "YWJjY", 6, 0, "abc"},
                    DecodeCase{"EmbeddedNul", std::string("YW\0j", 4), 3, 0, "a"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Base64Decode, NullArgumentsFailWithoutTouchingTheCount)
{
    char out[4];
    int cb = 4;
    EXPECT_EQ(ZUVOEncodingBase64Decode(nullptr, 4, out, &cb), 0);
    EXPECT_EQ(ZUVOEncodingBase64Decode("YWJj", 4, nullptr, &cb), 0);
    EXPECT_EQ(cb, 4);
    EXPECT_EQ(ZUVOEncodingBase64Decode("YWJj", 4, out, nullptr), 0);
}

TEST(Base64RoundTrip, EveryLengthAndEveryByteComesBack)
{
    // 37 is odd, so 256 successive values of i pass through every byte value. The full 300 bytes
    // encode to 400 characters, which fit the 512 given below.
    std::string data;
    for (int i = 0; i < 300; ++i)
        data.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    for (size_t len = 0; len <= data.size(); ++len) {
        std::string text = Encode(std::string_view(data).substr(0, len), 0, 512);
        ASSERT_EQ(text.size(), (len + 2) / 3 * 4);
        std::string back(len + 1, '\0');
        int cb = static_cast<int>(back.size());
        ASSERT_EQ(ZUVOEncodingBase64Decode(text.data(), static_cast<unsigned>(text.size()), back.data(), &cb), 1);
        ASSERT_EQ(back.substr(0, static_cast<size_t>(cb)), data.substr(0, len)) << len;
    }
    // Adding 192 changes only bits above the low six, so the character must be the one for v
    // itself.
    for (int v = 0; v < 64; ++v) {
        EXPECT_EQ(ZUVLIBase64Char(v + 64 * 3), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[v]);
    }
}

} // namespace
