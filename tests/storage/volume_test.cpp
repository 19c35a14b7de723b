/*
 * Checks the two parsers that turn a path into a volume, mostly with rows of paths and expected
 * answers run through parameterised tests. ZUVOVolumePathParse gives number and kind and returns
 * 1, 0 or -1; ZUVOVolumeRootPathParse gives root path and kind and returns 0 or -1. They do not
 * accept the same paths: a bare "/volume" is known to the first alone, a snapshot path to the
 * second alone.
 */
#include <gtest/gtest.h>
#include <string>
#include <syslog.h>

#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvostorage/volume.h"

using namespace zuvo::test;

namespace {

// result is 1 for a known form and 0 for an unsupported one. number and kind are compared only
// when it is 1, so the zeros in the other rows carry no meaning.
struct PathCase {
    const char *name;
    const char *path;
    int result;
    int number;
    int kind;
    // gtest finds this by argument-dependent lookup and shows the row's name; it would otherwise
    // print the bytes of the struct.
    friend void PrintTo(const PathCase &c, std::ostream *os) { *os << c.name; }
};

class VolumePathParse : public ::testing::TestWithParam<PathCase> {};

TEST_P(VolumePathParse, GivesNumberAndKindOfKnownFormsOnly)
{
    const PathCase &c = GetParam();
    // No row expects -7, so finding it afterwards shows that the number was not written.
    VOLUME_ID id{-7, -7};
    EXPECT_EQ(ZUVOVolumePathParse(c.path, &id), c.result);
    if (c.result == 1) {
        EXPECT_EQ(id.number, c.number);
        EXPECT_EQ(id.kind, c.kind);
    } else {
        EXPECT_EQ(id.number, -7) << "nothing is filled for an unsupported path";
    }
}

// Plain and expansion-unit numbers must be followed by the end or a slash, so "/volume1x" is
// refused, while text after "USB" is not checked and "foo" reads as number 0. The row names become
// test names, which gtest wants unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, VolumePathParse,
    ::testing::Values(PathCase{"Internal", "/volume1", 1, 1, ZUVO_VOLUME_INTERNAL},
                      PathCase{"InternalSubPath", "/volume12/share/a", 1, 12, ZUVO_VOLUME_INTERNAL},
                      PathCase{"BareVolumeIsZero", "/volume", 1, 0, ZUVO_VOLUME_INTERNAL},
                      PathCase{"LetterAfterDigits", "/volume1x", 0, 0, 0},
                      PathCase{"SnapshotIsNoMountPath", "/volume1.snap_3", 0, 0, 0},
                      PathCase{"ExpansionUnit", "/volumeX2", 1, 2, ZUVO_VOLUME_EUNIT},
                      PathCase{"ExpansionUnitLetter", "/volumeX2a", 0, 0, 0},
                      PathCase{"Usb", "/volumeUSB3/usbshare1-1", 1, 3, ZUVO_VOLUME_USB},
                      PathCase{"UsbTextNotChecked", "/volumeUSBfoo", 1, 0, ZUVO_VOLUME_USB},
                      PathCase{"Sata", "/volumeSATA1/satashare", 1, 1, ZUVO_VOLUME_SATA},
                      PathCase{"HugeNumberIsClamped", "/volume99999999999999", 1, 2147483647, ZUVO_VOLUME_INTERNAL},
                      PathCase{"Elsewhere", "/mnt/x", 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VolumePathParseLog, UnsupportedPathIsLoggedAtDebug)
{
    VOLUME_ID id{};
    ASSERT_EQ(ZUVOVolumePathParse("/mnt/x", &id), 0);
    bool found = false;
    // Priority and text have to match in the same line; what stands before " NOT" is left open.
    for (const auto &line : SyslogLines()) {
        if (line.priority == LOG_DEBUG && line.text.find(" NOT supported volume path: /mnt/x") != std::string::npos) {
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST(VolumePathParseArgs, NullIsABadParameter)
{
    VOLUME_ID id{};
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOVolumePathParse(nullptr, &id), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOVolumePathParse("/volume1", nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    // Callers hand these functions whatever path they hold; a missing one is reported, not logged.
    EXPECT_FALSE(SyslogContains("Invaild Argument"));
}

// kind counts only where root is given, since the test returns before comparing it otherwise.
struct RootCase {
    const char *name;
    const char *path;
    const char *root;  // nullptr: on no volume
    int kind;
    friend void PrintTo(const RootCase &c, std::ostream *os) { *os << c.name; }
};

class VolumeRootPathParse : public ::testing::TestWithParam<RootCase> {};

TEST_P(VolumeRootPathParse, FindsTheRootOfTheVolumeThatHoldsThePath)
{
    const RootCase &c = GetParam();
    VOLUME_PATH_INFO info{};
    ZUVLCErrSet(0x1234);
    int rc = ZUVOVolumeRootPathParse(c.path, &info);
    if (c.root == nullptr) {
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(ZUVLCErrGet(), 0x1234) << "a path on no volume leaves the error record alone";
        return;
    }
    ASSERT_EQ(rc, 0);
    EXPECT_STREQ(info.szRootPath, c.root);
    EXPECT_EQ(info.kind, c.kind);
}

// The longest known root at the front of the path wins: "/volume1.snap_/x" lacks the snapshot's
// number and falls back to "/volume1". "/volume1abc" gives "/volume1" too, although the first
// parser refuses such text. A USB share with a disk number needs a partition as well, so
// "usbshare1" alone is on no volume.
INSTANTIATE_TEST_SUITE_P(
    Table, VolumeRootPathParse,
    ::testing::Values(
        RootCase{"InternalFile", "/volume2/photo/a.jpg", "/volume2", ZUVO_VOLUME_INTERNAL},
        RootCase{"Snapshot", "/volume1.snap_4/share/x", "/volume1.snap_4", ZUVO_VOLUME_INTERNAL},
        RootCase{"SnapshotWithoutNumber", "/volume1.snap_/x", "/volume1", ZUVO_VOLUME_INTERNAL},
        RootCase{"TextualMatch", "/volume1abc", "/volume1", ZUVO_VOLUME_INTERNAL},
        RootCase{"ExpansionUnit", "/volumeX3/share", "/volumeX3", ZUVO_VOLUME_EUNIT},
        RootCase{"UsbPartition", "/volumeUSB1/usbshare2-1/dir", "/volumeUSB1/usbshare2-1", ZUVO_VOLUME_USB},
        RootCase{"UsbWholeDisk", "/volumeUSB1/usbshare/dir", "/volumeUSB1/usbshare", ZUVO_VOLUME_USB},
        RootCase{"UsbShareWithoutPartition", "/volumeUSB1/usbshare1", nullptr, 0},
        RootCase{"SataPartition", "/volumeSATA2/satashare1-3/x", "/volumeSATA2/satashare1-3", ZUVO_VOLUME_SATA},
        RootCase{"SataWholeDisk", "/volumeSATA2/satashare", "/volumeSATA2/satashare", ZUVO_VOLUME_SATA},
        RootCase{"SataWithoutDiskNumber", "/volumeSATA/satashare1-2/x", "/volumeSATA/satashare1-2", ZUVO_VOLUME_SATA},
        RootCase{"SataBareShare", "/volumeSATA/satashare/x", "/volumeSATA/satashare", ZUVO_VOLUME_SATA},
        RootCase{"Elsewhere", "/tmp/x", nullptr, 0}, RootCase{"BareVolume", "/volume/x", nullptr, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VolumeRootPathParseBounds, NumbersBeyondIntAreClampedNotWrapped)
{
    VOLUME_PATH_INFO info{};
    std::string path = "/volumeUSB1/usbshare1-" + std::string(130, '9') + "/x";
    ASSERT_EQ(ZUVOVolumeRootPathParse(path.c_str(), &info), 0);
    // The root is rebuilt from the parsed number and not copied: 130 nines become 2147483647, so
    // the result need not be a beginning of the path given.
    EXPECT_STREQ(info.szRootPath, "/volumeUSB1/usbshare1-2147483647");
    EXPECT_EQ(info.kind, ZUVO_VOLUME_USB);
}

TEST(VolumeRootPathParseArgs, NullIsABadParameter)
{
    VOLUME_PATH_INFO info{};
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOVolumeRootPathParse(nullptr, &info), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_EQ(ZUVOVolumeRootPathParse("/volume1", nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_FALSE(SyslogContains("Invaild Argument"));
}

}  // namespace
