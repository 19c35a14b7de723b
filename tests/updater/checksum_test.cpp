/*
 * Checks, from the outside in, how a directory is verified against its checksum list: whole lists
 * first, then the sample statistics of a single file, then the comparison with the checksum tool's
 * output. The list tests share a fixture that builds the files, then computes matching lines from
 * them. Failure cases take those good lines, damage either the text or a file, and expect a
 * particular result code. Because the lines are computed before the damage, a changed file no
 * longer matches its line.
 */
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/boot_fixture.h"
#include "tests/support/sandbox.h"
#include "updater/updater_lib/boot/checksum.h"
#include "zuvocore/err.h"

using namespace zuvo::test;

namespace {

// The sample table further down spells this path out in its literals, so both must change
// together.
constexpr const char kDir[] = "/tmp/part";

// A directory that holds a file of every kind the list can describe.
class ChecksumListTest : public testing::Test {
protected:
    void SetUp() override
    {
        InstallChecksumTool();
        MakeDirs(kDir);
        WriteFile(std::string(kDir) + "/zImage", PatternBytes(5000, 1));
        WriteFile(std::string(kDir) + "/rd.bin", PatternBytes(10, 2));
        WriteFile(std::string(kDir) + "/tiny", "ab");
        WriteFile(std::string(kDir) + "/empty", "");
        ASSERT_EQ(symlink("zImage", (std::string(kDir) + "/link").c_str()), 0);
        ASSERT_EQ(mkfifo((std::string(kDir) + "/fifo").c_str(), 0644), 0);
        // No device can be made in the sandbox's user namespace, but one can be bound in.
        WriteFile(std::string(kDir) + "/null", "");
        // A bind mount needs an existing target, hence the empty file just written. Afterwards the
        // path shows up as a character device.
        ASSERT_EQ(mount("/dev/null", (std::string(kDir) + "/null").c_str(), nullptr, MS_BIND, nullptr), 0);
        // Keep zImage first: one test expects the first tool call to be for it, and the
        // malformed-size case edits the first line assuming a size of 5000.
        lines_ = ChecksumLine(kDir, "zImage", 1234) + ChecksumLine(kDir, "rd.bin", 8) + ChecksumLine(kDir, "tiny", 0) +
                 ChecksumLine(kDir, "empty", 0) + ChecksumLine(kDir, "link", 3) + ChecksumLine(kDir, "fifo", 0) +
                 ChecksumLine(kDir, "null", 0);
    }
    void WriteList(const std::string &text) { WriteFile(std::string(kDir) + "/checksum.zuvo", text); }

    // Good lines for the untouched files, in the form CRC, size, name, position field, sample sum.
    std::string lines_;
};

TEST_F(ChecksumListTest, DirectoryMatchingItsListVerifiesWithAndWithoutTotals)
{
    WriteList(lines_);
    EXPECT_EQ(ZUVOBootChecksumVerify(kDir), 0);
    // The same list passes or fails depending on the second argument: 1 makes a closing totals
    // line mandatory.
    EXPECT_EQ(ZUVOChecksumListVerify(kDir, 1), 0x3800) << "the totals line was required";

    WriteList(lines_ + ChecksumTotals(lines_) + "lines after the totals are not read\n");
    EXPECT_EQ(ZUVOChecksumListVerify(kDir, 1), 0);
    EXPECT_EQ(ZUVOBootChecksumVerify(kDir), 0);

    // The appliance's tool is asked, with its option, for every file that has content.
    auto calls = ToolCalls("/usr/bin/cksum");
    // Must be fatal, since the next line reads the first element.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"-o", "3", std::string(kDir) + "/zImage"}));
    // The CRC output goes to a private file that does not outlive the verification.
    for (const auto &name : ListDir("/tmp")) {
        // Searching backwards from index 0 can match only at the start, so npos means the name
        // lacks this prefix.
        EXPECT_EQ(name.rfind("cksum.tmp", 0), std::string::npos) << name;
    }
}

TEST_F(ChecksumListTest, LastLineWithoutNewlineIsVerified)
{
    std::string list = lines_.substr(0, lines_.size() - 1);
    WriteList(list);
    EXPECT_EQ(ZUVOBootChecksumVerify(kDir), 0);

    // The line without its newline still counts: a wrong sum in it fails.
    std::string bad = ChecksumLine(kDir, "rd.bin", 8);
    // Cutting at the last blank drops the sample sum and the newline together, so the wrong sum 1
    // ends the list unterminated.
    bad = bad.substr(0, bad.rfind(' ')) + " 1";
    WriteList(ChecksumLine(kDir, "zImage", 0) + bad);
    EXPECT_EQ(ZUVOBootChecksumVerify(kDir), 0x3800);
}

// One way to spoil a list, with the result code it must give.
struct BadList {
    const char *name;
    // Turns the good lines into the list under test.
    std::string (*make)(const std::string &lines);
    int code;
    int totalsRequired = 0;
    friend void PrintTo(const BadList &c, std::ostream *os) { *os << c.name; }
};

// Keeps the newline. Without one, npos + 1 wraps to 0 and the result is empty.
std::string FirstLine(const std::string &lines)
{
    return lines.substr(0, lines.find('\n') + 1);
}

const BadList kBadLists[] = {
    {"ContentChangedOutsideTheSample",
     [](const std::string &lines) {
         std::string path = std::string(kDir) + "/zImage";
         std::string data = ReadFile(path);
         // The sample of zImage starts at 1234 and the size stays 5000, so only the CRC can reveal
         // a change at byte 100.
         data[100] ^= 0x55;
         WriteFile(path, data);
         return lines;
     },
     0x3800},
    {"SampledByteChanged",
     [](const std::string &lines) {
         std::string path = std::string(kDir) + "/rd.bin";
         std::string data = ReadFile(path);
         data[5] = static_cast<char>(data[5] + 1); // bytes 4 to 7 are the sample of position field 18
         WriteFile(path, data);
         return lines;
     },
     0x3800},
    {"ListedFileMissing", [](const std::string &lines) { return lines + "1 1 gone 1 1\n"; }, 0x2700},
    {"PositionFieldBelowSize", [](const std::string &lines) { return lines + ChecksumLine(kDir, "rd.bin", -3); },
     0x3200},
    {"EmptyLineBeforeTotals", [](const std::string &lines) { return lines + "\n" + ChecksumTotals(lines); }, 0x3800},
    {"OnlyATotalsLine", [](const std::string &) { return std::string("#Zuvocksum 0 0 0\n"); }, 0x3800},
    {"TotalsDiffer",
     [](const std::string &lines) {
         // Replacing the final newline with "1" and a newline adds a digit to the last total, so
         // 42 would become 421.
         std::string totals = ChecksumTotals(lines);
         return lines + totals.substr(0, totals.size() - 1) + "1\n";
     },
     0x3800},
    {"TotalsKeywordWrong",
     [](const std::string &lines) { return lines + "#Zuvosum" + ChecksumTotals(lines).substr(10); }, 0x3800},
    {"TotalsLineMissingAToken", [](const std::string &lines) { return lines + "#Zuvocksum 1 2\n"; }, 0x3800},
    {"LineMissingAField", [](const std::string &lines) { return lines + "1 2 zImage 3\n"; }, 0x3800},
    {"SizeFieldNotANumber",
     [](const std::string &lines) {
         // The number 5000 is the true size of zImage, so the trailing x alone makes the field
         // wrong. The CRC before it and everything from the blank before the name are kept.
         std::string line = FirstLine(lines);
         size_t blank = line.find(' ');
         return line.substr(0, blank) + " 5000x" + line.substr(line.find(' ', blank + 1));
     },
     0x3800},
    {"CrcWithLeadingZero", [](const std::string &lines) { return "0" + lines; }, 0x3800},
    {"SampleBeyondTheEnd", [](const std::string &lines) { return lines + ChecksumLine(kDir, "rd.bin", 100); }, 0x0A00},
    {"CrcToolFails", // the tool cannot read a directory
     [](const std::string &lines) {
         MakeDirs(std::string(kDir) + "/sub");
         return lines + "1 1 sub 1 1\n";
     },
     0x8100},
    {"TotalsRequiredButAbsent", [](const std::string &lines) { return lines; }, 0x3800, 1},
};

// The fixture already derives from testing::Test, so the parameter comes in through the interface
// class instead of TestWithParam.
class ChecksumListFailure : public ChecksumListTest, public testing::WithParamInterface<BadList> {};

TEST_P(ChecksumListFailure, EndsWithItsCode)
{
    const BadList &c = GetParam();
    WriteList(c.make(lines_));
    // Plants a recognisable error first, so that a verifier that overwrote or cleared it while
    // failing would be noticed below.
    ZUVLCErrSetEx(0x1200, "caller.cpp", 7);
    EXPECT_EQ(ZUVOChecksumListVerify(kDir, c.totalsRequired), c.code);
    // The verifier answers through its result only.
    EXPECT_EQ(ZUVLCErrGet(), 0x1200);
    EXPECT_EQ(ZUVLCErrGetLine(), 7);
}

INSTANTIATE_TEST_SUITE_P(Lists, ChecksumListFailure, testing::ValuesIn(kBadLists),
                         [](const testing::TestParamInfo<BadList> &i) { return std::string(i.param.name); });

// An existing directory without a list gives a different code from a null or empty directory name.
TEST(ChecksumListVerify, MissingListOrDirectory)
{
    MakeDirs(kDir);
    EXPECT_EQ(ZUVOChecksumListVerify(kDir, 0), 0x0900);
    EXPECT_EQ(ZUVOBootChecksumVerify(nullptr), 0x3100);
    EXPECT_EQ(ZUVOBootChecksumVerify(""), 0x3100);
}

struct Sample {
    const char *name;
    const char *file;
    // Goes in through the position argument and holds file size plus wanted offset: 11 for a file
    // of 10 bytes means offset 1.
    int field;
    int position;
    int sum;
    int size;
    friend void PrintTo(const Sample &c, std::ostream *os) { *os << c.name; }
};

class ChecksumFileStatTest : public testing::TestWithParam<Sample> {};

TEST_P(ChecksumFileStatTest, GivesSamplePositionSumAndSize)
{
    MakeDirs(kDir);
    WriteFile(std::string(kDir) + "/ten", "\x01\x02\x03\x04\x05\x06\x07\x08\x09\xff");
    WriteFile(std::string(kDir) + "/three", "\x10\x20\x30");
    WriteFile(std::string(kDir) + "/six", "\x01\x02\x03\x04\x05\x06");
    WriteFile(std::string(kDir) + "/empty", "");
    // The target does not exist, which shows that the link itself is examined: its size is the
    // target's length, 10.
    ASSERT_EQ(symlink("0123456789", (std::string(kDir) + "/link").c_str()), 0);
    ASSERT_EQ(mkfifo((std::string(kDir) + "/fifo").c_str(), 0644), 0);

    const Sample &c = GetParam();
    // The position argument carries the field in and the resolved offset out. No case expects -1,
    // so a sum or size left unwritten fails.
    int position = c.field, sum = -1, size = -1;
    ASSERT_EQ(ChecksumFileStat(c.file, &position, &sum, &size), 0);
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(sum, c.sum);
    EXPECT_EQ(size, c.size);
}

// Four bytes are summed. Field 18 on 10 bytes gives offset 8, too near the end, and moves back to
// 4. Field 9 on 6 bytes gives 3, where going back four would be negative, so 6 - 4 = 2 is used.
// Files under four bytes are summed from 0.
const Sample kSamples[] = {
    {"FourBytesAtPosition", "/tmp/part/ten", 11, 1, 2 + 3 + 4 + 5, 10},
    {"MovedBackByFourNearTheEnd", "/tmp/part/ten", 18, 4, 5 + 6 + 7 + 8, 10},
    {"MovedToSizeMinusFour", "/tmp/part/six", 9, 2, 3 + 4 + 5 + 6, 6},
    {"ShortFileSummedWhole", "/tmp/part/three", 4, 0, 0x10 + 0x20 + 0x30, 3},
    {"EmptyFile", "/tmp/part/empty", 0, 0, 2767, 0},
    {"LinkSumIsPosition", "/tmp/part/link", 13, 3, 3, 10},
    {"Fifo", "/tmp/part/fifo", 0, 51, 1824, 0},
    {"CharacterDevice", "/dev/null", 0, 130, 1814, 0},
};

INSTANTIATE_TEST_SUITE_P(Files, ChecksumFileStatTest, testing::ValuesIn(kSamples),
                         [](const testing::TestParamInfo<Sample> &i) { return std::string(i.param.name); });

TEST(ChecksumFileStat, NegativeFieldSamplesARandomPositionInsideTheFile)
{
    MakeDirs(kDir);
    std::string data = PatternBytes(64, 9);
    WriteFile(std::string(kDir) + "/f", data);
    for (int i = 0; i < 20; ++i) {
        // Set anew each round, because the call replaces the negative field with the position it
        // chose.
        int position = -1, sum = 0, size = 0;
        ASSERT_EQ(ChecksumFileStat("/tmp/part/f", &position, &sum, &size), 0);
        ASSERT_GE(position, 0);
        // The last offset with four bytes left is 64 - 4 = 60. Being fatal, these bounds also keep
        // the loop below inside the data.
        ASSERT_LE(position, 60);
        int expected = 0;
        for (int k = position; k < position + 4; ++k) {
            // Where char is signed, bytes from 0x80 up would otherwise be added as negative
            // numbers.
            expected += static_cast<unsigned char>(data[k]);
        }
        EXPECT_EQ(sum, expected);
    }
    int position = 0, sum = 0, size = 0;
    EXPECT_EQ(ChecksumFileStat("/tmp/part/none", &position, &sum, &size), 0x2700);
}

// Numerically equal values such as 0123 and 123 must differ here. A result with fewer than two
// tokens counts as a mismatch, while a missing result file has its own code.
TEST(ChecksumResultCompare, ComparesTheToolsFirstTwoTokensAsText)
{
    zuvo::updater::checksum::SetResultFile("/tmp/out");
    WriteFile("/tmp/out", "123 10 /tmp/part/x\n");
    EXPECT_EQ(ChecksumResultCompare("123", "10"), 0);
    EXPECT_EQ(ChecksumResultCompare("0123", "10"), 0x3800);
    EXPECT_EQ(ChecksumResultCompare("123", "010"), 0x3800);
    WriteFile("/tmp/out", "123\n");
    EXPECT_EQ(ChecksumResultCompare("123", "10"), 0x3800);
    WriteFile("/tmp/out", "");
    EXPECT_EQ(ChecksumResultCompare("123", "10"), 0x3800);
    unlink("/tmp/out");
    EXPECT_EQ(ChecksumResultCompare("123", "10"), 0x0900);
    // The result path outlives this test, so it is reset for whatever runs next. The checks above
    // are non-fatal, so this line is reached even when one fails.
    zuvo::updater::checksum::SetResultFile(nullptr);
}

} // namespace
