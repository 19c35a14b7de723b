/*
 * Checks how a 12-byte SMART attribute entry is turned into one signed number and its decimal
 * text. The table pairs a format name and attribute id with the bytes of an entry; the first test
 * builds the entry, runs the parser and compares both results. The format picks the bytes and
 * their order, then certain ids narrow the number. The second test covers null arguments.
 */
#include <array>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "tests/support/sandbox.h"
#include "zuvostorage/smart.h"

using namespace zuvo::test;

namespace {

struct FormatCase {
    const char *what;
    unsigned char id;
    const char *format;
    std::array<unsigned char, 6> raw; // raw byte 0 first
    unsigned char value, worst, reserved;
    long long expected;
};

// Raw byte 5 is the highest of the raw bytes. For raw64 the bytes 1 to 6 become 0x060504030201,
// followed by worst 99 (0x63) and value 100 (0x64). Id 5 keeps the low 16 bits, 0x0201 = 513. Id
// 194 takes raw byte 0 itself, 0x28 = 40, although raw64 would put value lowest.
const FormatCase kFormatCases[] = {
    {"raw64 puts worst and value under the raw bytes",
     1,
     "raw64",
     {1, 2, 3, 4, 5, 6},
     100,
     99,
     0x77,
     0x0605040302016364LL},
    {"hex64 takes the same order", 1, "hex64", {1, 2, 3, 4, 5, 6}, 100, 99, 0x77, 0x0605040302016364LL},
    {"an unknown format gives the six raw bytes", 1, "raw48", {1, 2, 3, 4, 5, 6}, 100, 99, 0x77, 0x060504030201LL},
    {"the reserved byte leads msec24hour32", 1, "msec24hour32", {1, 2, 3, 4, 5, 6}, 100, 99, 0x77, 0x77060504030201LL},
    {"power-on hours keep raw bytes 3 to 0", 9, "msec24hour32", {1, 2, 3, 4, 5, 6}, 100, 99, 0x77, 0x04030201LL},
    {"reallocated sectors keep 16 bits", 5, "raw48", {1, 2, 3, 4, 5, 6}, 100, 99, 0x77, 513},
    {"spin-up time keeps 16 bits", 3, "", {0xFF, 0xFF, 3, 4, 5, 6}, 100, 99, 0x77, 0xFFFF},
    {"the low 16 bits of raw64 are worst then value", 196, "raw64", {1, 2, 3, 4, 5, 6}, 100, 99, 0x77, 0x6364},
    {"temperatures keep only raw byte 0", 194, "raw64", {0x28, 0x00, 0x0F, 0x00, 0x2D, 0x00}, 100, 99, 0x77, 40},
    {"the airflow temperature too", 190, "msec24hour32", {0x1E, 0x11, 0x22, 0x33, 0x44, 0x55}, 1, 2, 3, 30},
    {"a full top byte prints as the signed value", 1, "raw64", {0, 0, 0, 0, 0, 0x80}, 0, 0, 0, LLONG_MIN},
};

TEST(SmartRawValueFormat, BytesAreTakenInTheOrderTheFormatNames)
{
    for (const FormatCase &c : kFormatCases) {
        SCOPED_TRACE(c.what);
        // The entry holds the id, two flag bytes, value, worst, six raw bytes from offset 5 and
        // the reserved byte at offset 11.
        unsigned char entry[12] = {c.id, 0x0F, 0x00, c.value, c.worst};
        std::memcpy(entry + 5, c.raw.data(), c.raw.size());
        entry[11] = c.reserved;
        // The text never goes past the 21 characters that callers hold.
        char text[32];
        // The longest text is that of LLONG_MIN, 20 characters plus the terminator, so bytes 21 to
        // 31 must keep their filler.
        std::memset(text, '#', sizeof text);
        EXPECT_EQ(SmartAttribRawValueFormatParse(text, entry, c.format), c.expected);
        EXPECT_STREQ(text, std::to_string(c.expected).c_str());
        for (size_t i = 21; i < sizeof text; ++i) {
            ASSERT_EQ(text[i], '#') << i;
        }
    }
}

TEST(SmartRawValueFormat, MissingArgumentsAreRefused)
{
    unsigned char entry[12] = {1, 0, 0, 100, 100, 1, 2, 3, 4, 5, 6, 0};
    char text[21] = "untouched";
    EXPECT_EQ(SmartAttribRawValueFormatParse(nullptr, entry, "raw64"), -1);
    EXPECT_EQ(SmartAttribRawValueFormatParse(text, nullptr, "raw64"), -1);
    EXPECT_EQ(SmartAttribRawValueFormatParse(text, entry, nullptr), -1);
    EXPECT_STREQ(text, "untouched");
    int logged = 0;
    // Each refused call logs its own line, hence three matches; the comparison adds 1 for a text
    // that contains the message.
    for (const std::string &t : SyslogTexts()) {
        logged += t.find(" Invalid input !") != std::string::npos;
    }
    EXPECT_EQ(logged, 3);
}

} // namespace
