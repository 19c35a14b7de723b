/*
 * Checks how share names are judged: which are well formed, which have the at-sign form, which are
 * reserved and as what kind, and how the settings behind the reserved kinds are read. Two tables
 * pair an input with the exact result expected, and a parameterized test body runs once per row.
 * Answers about reserved names depend on the model's settings, so those tests write their keys
 * with SetDefaultsKey before the first call. A service's support answer is kept for the life of
 * the process, so a test that needs a different answer needs a process that has not asked about
 * that service yet.
 */
#include <gtest/gtest.h>
#include <string>

#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "zuvoshares/share.h"

using namespace zuvo::test;

namespace {

struct NameCase {
    const char *label;
    std::string name;
    // Compared for equality with the result, so a valid name must give exactly 1, not just any
    // nonzero value.
    int valid;
    // GoogleTest finds this through argument-dependent lookup and prints the label for a failed
    // row, which keeps control characters and bytes that are not UTF-8 out of the output.
    friend void PrintTo(const NameCase &c, std::ostream *os) { *os << c.label; }
};

// Counts copies of s, not bytes: 32 copies of a two-byte character make 64 bytes but 32
// characters. An n of zero or less gives an empty string.
std::string Repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

class ShareNameSyntax : public ::testing::TestWithParam<NameCase> {};

TEST_P(ShareNameSyntax, AcceptsOnlyWellFormedNames)
{
    EXPECT_EQ(BlZUVLIsShareName(GetParam().name.c_str()), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShareNameSyntax,
    ::testing::Values(NameCase{"Empty", "", 0}, NameCase{"Plain", "data-1", 1}, NameCase{"Blank", "my data", 1},
                      NameCase{"DotUnderscore", "a.b_c", 1}, NameCase{"LeadingMinus", "-data", 0},
                      NameCase{"LeadingBlank", " data", 0}, NameCase{"TrailingBlank", "data ", 0},
                      NameCase{"Slash", "a/b", 0}, NameCase{"Colon", "a:b", 0}, NameCase{"At", "a@b", 0},
                      NameCase{"Newline", "a\nb", 0}, NameCase{"Percent", "a%s", 0},
                      NameCase{"ThirtyTwoAscii", Repeat("a", 32), 1}, NameCase{"ThirtyThreeAscii", Repeat("a", 33), 0},
                      // Multi-byte characters count as one each.
                      NameCase{"ThirtyTwoMultiByte", Repeat("\xC3\xA9", 32), 1},
                      NameCase{"ThirtyThreeMultiByte", Repeat("\xC3\xA9", 33), 0},
                      NameCase{"FourByteChars", Repeat("\xF0\x9F\x98\x80", 32), 1},
                      // Not UTF-8: held to 32 bytes, so it still fits every key built from a name.
                      NameCase{"NotUtf8Short", "caf\xE9", 1}, NameCase{"NotUtf8Long", Repeat("\xE9", 33), 0},
                      NameCase{"NotUtf8Huge", Repeat("\xFF", 600), 0},
                      // Paths and removal commands are built from names.
                      NameCase{"Dot", ".", 0}, NameCase{"DotDot", "..", 0}, NameCase{"ThreeDots", "...", 1}));

TEST(ShareNameSyntax, NullIsInvalid)
{
    EXPECT_EQ(BlZUVLIsShareName(nullptr), 0);
}

TEST(ShareNameAtForm, TellsNamesEndingWithTheirLastAt)
{
    // A lone at sign is both the first and the last character, so it counts. The rows below fail
    // when either end is something else: "a@b@" starts with a letter, "@a@b" ends with one.
    EXPECT_EQ(ShareNameIsAtForm("@"), 1);
    EXPECT_EQ(ShareNameIsAtForm("@admins@"), 1);
    EXPECT_EQ(ShareNameIsAtForm("@admins"), 0);
    EXPECT_EQ(ShareNameIsAtForm("a@b@"), 0);
    EXPECT_EQ(ShareNameIsAtForm("@a@b"), 0);
    EXPECT_EQ(ShareNameIsAtForm(nullptr), 0);
}

struct ReservedCase {
    const char *label;
    const char *name;
    // The whole value is compared, so combined bits must all be present: 0x0A is 0x08 with 0x02,
    // and 0x12 is 0x10 with 0x02.
    int kind;
    friend void PrintTo(const ReservedCase &c, std::ostream *os) { *os << c.label; }
};

// A model with disks and web, photo and surveillance support, but neither media service nor iTunes.
class ShareReservedName : public ::testing::TestWithParam<ReservedCase> {
protected:
    // Runs before each table row. The netbkp and supportitunes keys are left unset on purpose of
    // the rows: NetBackup and music expect 0 here.
    void SetUp() override
    {
        // Without a disk count, even an ordinary name such as "data" would give 0x08 instead of 0.
        SetDefaultsKey("maxdisks", "4");
        SetDefaultsKey("supportweb", "yes");
        SetDefaultsKey("supportphoto", "YES");
        SetDefaultsKey("supportsurveillance", "yes");
        SetDefaultsKey("supportmediaservice", "no");
    }
};

TEST_P(ShareReservedName, GivesTheKindOfTheName)
{
    EXPECT_EQ(ShareIsReservedName(GetParam().name), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShareReservedName,
    ::testing::Values(ReservedCase{"UsbShare", "usbshare1-2", 0x0A}, ReservedCase{"UsbBackup", "usbbackup", 0x0A},
                      ReservedCase{"SataShare", "satashare1", 0x12}, ReservedCase{"SataBackup", "satabackup", 0x12},
                      ReservedCase{"Homes", "homes", 0x02}, ReservedCase{"Global", "global", 0x02},
                      ReservedCase{"GlobalOtherCase", "Global", 0}, ReservedCase{"Printers", "printers", 0x02},
                      ReservedCase{"AtInside", "a@b", 0x02}, ReservedCase{"AtForm", "@admins@", 0},
                      ReservedCase{"LostFound", "lost+found", 0x02}, ReservedCase{"DotDot", "..", 0x02},
                      ReservedCase{"WebSupported", "web", 0x01}, ReservedCase{"PhotoSupported", "photo", 0x01},
                      ReservedCase{"MusicWithoutMedia", "music", 0}, ReservedCase{"VideoWithoutMedia", "video", 0},
                      ReservedCase{"NetBackupWithoutKey", "NetBackup", 0},
                      ReservedCase{"Surveillance", "surveillance", 0x01}, ReservedCase{"WebOtherCase", "Web", 0},
                      ReservedCase{"Ordinary", "data", 0}));

// A plain TEST does not use the fixture of the same name, so its SetUp does not run and maxdisks
// stays unset.
TEST(ShareReservedName, EveryOtherNameIsAUsbNameOnAModelWithoutDisks)
{
    SetDefaultsKey("supportweb", "yes");
    for (const char *name : {"homes", "web", "data"}) {
        EXPECT_EQ(ShareIsReservedName(name), 0x08) << name;
    }
    EXPECT_EQ(ShareIsReservedName("usbshare1"), 0x0A) << "disk shares are told first";
    EXPECT_EQ(ShareIsReservedName(nullptr), -1);
}

TEST(ShareReservedName, MusicIsTheServiceShareWithMediaOrITunes)
{
    // Needed to get past the answer for a model without disks, which would be 0x08 for both names.
    SetDefaultsKey("maxdisks", "1");
    SetDefaultsKey("supportitunes", "yes");
    EXPECT_EQ(ShareIsReservedName("music"), 0x01);
    EXPECT_EQ(ShareIsReservedName("video"), 0);
}

TEST(ShareServiceSupport, IsReadOnceAndKeptForTheProcess)
{
    SetDefaultsKey("netbkp", "yes");
    EXPECT_EQ(ShareServiceSupportGet(ZUVO_SHARE_SERVICE_NETBKP), 1);
    // Changed only after the first query, so the 1 expected next can come only from the kept
    // answer.
    SetDefaultsKey("netbkp", "no");
    EXPECT_EQ(ShareServiceSupportGet(ZUVO_SHARE_SERVICE_NETBKP), 1);
    EXPECT_EQ(ShareServiceSupportGet(0x40), 0);
    EXPECT_EQ(ShareSupportKeyGet("netbkp"), 0) << "the key itself is read every time";
}

TEST(ShareSupportKey, ReadsYesIgnoringCaseOnly)
{
    SetDefaultsKey("a", "Yes");
    // The whole value has to match, so a value that merely begins with yes counts as no.
    SetDefaultsKey("b", "yes please");
    SetDefaultsKey("c", "no");
    EXPECT_EQ(ShareSupportKeyGet("a"), 1);
    EXPECT_EQ(ShareSupportKeyGet("b"), 0);
    EXPECT_EQ(ShareSupportKeyGet("c"), 0);
    EXPECT_EQ(ShareSupportKeyGet("missing"), 0);
    EXPECT_EQ(ShareSupportKeyGet(nullptr), 0);
}

} // namespace
