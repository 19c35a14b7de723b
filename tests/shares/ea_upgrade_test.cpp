/*
 * Checks the conversion of a data file's old side files, one file per attribute in a folder under
 * "@eaDir" or a "._" AppleDouble file, into flat side files next to that folder. A test lays out
 * the old form, runs ZUVOEAUpgrade for one stream name and compares the result: 0 for converted, 1
 * for a new form already there, 2 for nothing to convert, -1 for an error. The later tests install
 * a hook that swaps a symbolic link into the path at a named point of the conversion, then check
 * that the link's target is left alone.
 */
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/race_point.h"
#include "tests/support/sandbox.h"
#include "tests/support/shares_fixture.h"
#include "zuvocore/err.h"
#include "zuvocore/stat.h"
#include "zuvoshares/ea.h"

using namespace zuvo::test;

namespace {

constexpr char kFile[] = "/volume1/s/a.jpg";
constexpr char kOldDir[] = "/volume1/s/@eaDir/a.jpg";
constexpr char kStream[] = "/volume1/s/@eaDir/a.jpg@ZuvoEAStream";
constexpr char kResource[] = "/volume1/s/@eaDir/a.jpg@ZuvoResource";
constexpr char kAd[] = "/volume1/s/._a.jpg";

// Writes the value with its highest byte first, whatever the host's byte order: 0x00051607 becomes
// 00 05 16 07. The string is built from a list of four characters, so zero bytes are kept and do
// not end it.
std::string Be32(uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// An AppleDouble header with the given version and descriptors {id, offset, length}, padded to size bytes.
std::string AppleDouble(uint32_t version, std::vector<std::array<uint32_t, 3>> descs, size_t size)
{
    // The fixed part is 4 + 4 + 16 + 2 = 26 bytes and a descriptor takes 12, so two descriptors
    // end at 50 and three at 62. That is where the tests put their first entry.
    std::string b = Be32(0x00051607) + Be32(version) + std::string(16, ' ');
    b += static_cast<char>(descs.size() >> 8);
    b += static_cast<char>(descs.size());
    for (const auto &d : descs) {
        b += Be32(d[0]) + Be32(d[1]) + Be32(d[2]);
    }
    // Fills the entries with zeros, so flags that a test does not set read as clear. A size below
    // the end of the descriptors would cut them off; the callers pass 82 or 114.
    b.resize(size, '\0');
    return b;
}

// Reads one attribute out of a stream file through its entry table. The two marker texts keep a
// missing file and a missing attribute apart from an attribute that exists with an empty value,
// which comes back as "".
std::string StreamValue(const char *path, const char *name)
{
    int fd = open(path, O_RDONLY);
    if (fd < 0)
        return "<no file>";
    std::string value = "<absent>";
    if (ZUVOEASTREAM *s = ZUVOEASOpen(fd, ZUVO_EAS_LOCK_READ)) {
        int i = ZUVOEASSearch(s, name);
        if (i >= 0) {
            value.assign(s->pEntries[i].length, '\0');
            // The entry's offset counts from the start of the file, and pread takes it without
            // depending on where the table reading left the file position.
            pread(fd, value.data(), value.size(), s->pEntries[i].offset);
        }
        ZUVOEASClose(s);
    }
    close(fd);
    return value;
}

// Gives 0 when stat fails, which matches none of the modes expected here, so a lost file shows up
// as a failed comparison.
mode_t ModeOf(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 ? st.st_mode & 07777 : 0;
}

class EaUpgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        MountAttrVolume("/volume1", 4 << 20);
        WriteFile(kFile, "jpeg", 0644);
    }
};

TEST_F(EaUpgrade, NothingToConvert)
{
    for (const char *stream : {"ZuvoEAStream", "ZuvoResource", "ZUVO:Thumb"}) {
        EXPECT_EQ(ZUVOEAUpgrade(kFile, stream), 2) << stream;
    }
    EXPECT_FALSE(Exists("/volume1/s/@eaDir"));
    // An unknown stream name is an error with its own code, not the 2 of a known stream that has
    // nothing to convert.
    EXPECT_EQ(ZUVOEAUpgrade(kFile, "Other"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

TEST_F(EaUpgrade, AttributeFilesBecomeOneStream)
{
    WriteFile(std::string(kOldDir) + "/com.apple.x", "X-value");
    // An empty attribute file must become an entry of length 0. Dropping it would make StreamValue
    // return "<absent>" below.
    WriteFile(std::string(kOldDir) + "/user.y", "");
    EXPECT_EQ(ZUVOEAUpgrade(kFile, "ZuvoEAStream"), 0);
    EXPECT_EQ(StreamValue(kStream, "com.apple.x"), "X-value");
    EXPECT_EQ(StreamValue(kStream, "user.y"), "");
    // Both entries went into the stream, so the emptied folder goes too. The next test shows that
    // it stays while something else is in it.
    EXPECT_FALSE(Exists(kOldDir));
    // Idempotent: the stream is there now.
    EXPECT_EQ(ZUVOEAUpgrade(kFile, "ZuvoEAStream"), 1);
}

TEST_F(EaUpgrade, FilesOfOtherServicesStay)
{
    WriteFile(std::string(kOldDir) + "/user.y", "y");
    WriteFile(std::string(kOldDir) + "/ZUVO@Thumb", "thumb");
    WriteFile(std::string(kOldDir) + "/odd:name", "other");
    EXPECT_EQ(ZUVOEAUpgrade(kFile, "ZuvoEAStream"), 0);
    EXPECT_EQ(StreamValue(kStream, "user.y"), "y");
    EXPECT_EQ(StreamValue(kStream, "ZUVO@Thumb"), "<absent>");
    // The converted "user.y" is gone and the two others remain. The expected names are in byte
    // order, 'Z' (0x5A) before 'o' (0x6F).
    EXPECT_EQ(ListDir(kOldDir), (std::vector<std::string>{"ZUVO@Thumb", "odd:name"}));
}

TEST_F(EaUpgrade, LinksInTheOldFolderAreNotFollowed)
{
    WriteFile("/volume1/secret", "do not copy");
    // symlink makes no parent folders, so the old folder has to exist first.
    MakeDirs(kOldDir);
    ASSERT_EQ(symlink("/volume1/secret", (std::string(kOldDir) + "/user.leak").c_str()), 0);
    WriteFile(std::string(kOldDir) + "/user.y", "y");
    EXPECT_EQ(ZUVOEAUpgrade(kFile, "ZuvoEAStream"), 0);
    EXPECT_EQ(StreamValue(kStream, "user.y"), "y");
    // The link is passed over without failing the conversion: its regular neighbour is still
    // converted and the result is 0.
    EXPECT_EQ(StreamValue(kStream, "user.leak"), "<absent>");
}

TEST_F(EaUpgrade, RecentAppleDoubleFileIsAdopted)
{
    // The first entry fills bytes 50 to 81 and the second is empty at 82, which is also the size
    // of the file.
    std::string ad = AppleDouble(0x00020000, {{9, 50, 32}, {2, 82, 0}}, 82);
    WriteFile(std::string(kOldDir) + "/user.old", "old");
    WriteFile(kAd, ad);
    // Both times are set by hand so that the choice rests on them and not on how quickly the files
    // were written. The AppleDouble file is the later one, 1600000000 against 1500000000.
    SetMtime(std::string(kOldDir) + "/user.old", 1500000000);
    SetMtime(kAd, 1600000000);
    EXPECT_EQ(ZUVOEAUpgrade(kFile, "ZuvoEAStream"), 0);
    EXPECT_EQ(ReadFile(kStream), ad);
    EXPECT_FALSE(Exists(kAd));
    // The stream was taken whole from the AppleDouble file, so the attribute file was not merged
    // into it and stays where it was.
    EXPECT_TRUE(Exists(std::string(kOldDir) + "/user.old"));
}

TEST_F(EaUpgrade, AppleDoubleFileChecks)
{
    std::string ad = AppleDouble(0x00020000, {{9, 50, 32}}, 82);
    WriteFile(kAd, ad);
    WriteFile("/volume1/s/._gone", ad);
    WriteFile("/volume1/s/._bad", "\x00\x05\x16\x08rest");
    // Gives "._bad" its data file, so that the answer for it cannot be the -4 of a missing one, as
    // with "._gone".
    WriteFile("/volume1/s/bad", "");
    EXPECT_EQ(ZUVOEACheckADFile(kAd), 0);
    EXPECT_EQ(ZUVOEACheckADFile("/volume1/s/._gone"), -4);
    EXPECT_EQ(ZUVOEACheckADFile("/volume1/s/._bad"), -3);
    EXPECT_EQ(ZUVOEACheckADFile("/volume1/s/._missing"), -3);
    EXPECT_EQ(ZUVOEACheckADFile(kFile), -2);
    EXPECT_EQ(ZUVOEACheckADFile(""), -1);
    // Planted by a user of the folder: a FIFO (which would block the open) and a link to another user's
    // AppleDouble file.
    ASSERT_EQ(mkfifo("/volume1/s/._pipe", 0666), 0);
    // With the data file present, the -3 can only come from the FIFO itself. The same is done for
    // the link below.
    WriteFile("/volume1/s/pipe", "");
    EXPECT_EQ(ZUVOEACheckADFile("/volume1/s/._pipe"), -3);
    MakeDirs("/volume1/other");
    WriteFile("/volume1/other/._secret", ad, 0600);
    ASSERT_EQ(symlink("/volume1/other/._secret", "/volume1/s/._linked"), 0);
    WriteFile("/volume1/s/linked", "");
    EXPECT_EQ(ZUVOEACheckADFile("/volume1/s/._linked"), -3);
    // Without its "._" this name is empty, and the folder that then remains as the path must not
    // count as the data file.
    EXPECT_EQ(EAADTargetExists("/volume1/s", "._"), 0);
    EXPECT_EQ(EAADTargetExists("/volume1/s", "._a.jpg"), 1);

    // A "._" file with another magic is not adopted: nothing to convert.
    WriteFile(kAd, "\x00\x05\x16\x08rest");
    EXPECT_EQ(ZUVOEAUpgrade(kFile, "ZuvoEAStream"), 2);
    EXPECT_TRUE(Exists(kAd));
}

TEST_F(EaUpgrade, ResourceForkCarriesMacStates)
{
    struct Case {
        const char *what;
        unsigned afpAttr;
        unsigned finderFlags;
        // The states either clear the write bits or add all three: 0644 with the read-only flag
        // becomes 0444, without it 0644 | 0222 = 0666, and 0600 becomes 0622. A file that has no
        // write bit at all is left as it is.
        mode_t before;
        mode_t after;
        bool hidden;
    } cases[] = {
        {"read-only", 0x0020, 0, 0644, 0444, false},
        {"writable", 0, 0, 0644, 0666, false},
        {"invisible by AFP", 0x0001, 0, 0644, 0666, true},
        {"invisible by Finder", 0, 0x4000, 0600, 0622, true},
        {"no write bits stays read-only", 0, 0, 0444, 0444, false},
    };
    for (const Case &c : cases) {
        // A new file for each round, so the mode set in the last one does not carry over. The
        // chmod then gives the exact bits, whatever the umask took from the creation mode.
        unlink(kFile);
        WriteFile(kFile, "jpeg", c.before);
        chmod(kFile, c.before);
        // Three descriptors end at 62; the entries follow at 62 to 93, 94 to 109 and 110 to 113,
        // which makes 114 bytes.
        std::string ad = AppleDouble(0x00020000, {{9, 62, 32}, {14, 94, 16}, {2, 110, 4}}, 114);
        // Both flag words are stored high byte first. The AFP value 0x0020 puts 0x20 into byte 97,
        // and the Finder value 0x4000 puts 0x40 into byte 70.
        ad[94 + 2] = static_cast<char>(c.afpAttr >> 8);
        ad[94 + 3] = static_cast<char>(c.afpAttr);
        ad[62 + 8] = static_cast<char>(c.finderFlags >> 8);
        ad[62 + 9] = static_cast<char>(c.finderFlags);
        WriteFile(std::string(kOldDir) + "/ZUVO:Resource", ad);
        EXPECT_EQ(ZUVOEAUpgrade(kFile, "ZuvoResource"), 0) << c.what;
        EXPECT_EQ(ReadFile(kResource), ad) << c.what;
        EXPECT_FALSE(Exists(kOldDir)) << c.what;
        EXPECT_EQ(ModeOf(kFile), c.after) << c.what;
        ZUVOSTAT st = {};
        ASSERT_EQ(ZUVLCFileStat(kFile, ZUVOST_FLAG_DOS_ATTR, &st), 0);
        EXPECT_EQ((st.st_dosattr & ZUVO_DOS_ATTR_HIDDEN) != 0, c.hidden) << c.what;
        EXPECT_EQ(ZUVOEAUpgrade(kFile, "ZuvoResource"), 1) << c.what;
        // A fork left here would make the next round return 1 before it converts anything.
        unlink(kResource);
    }
}

TEST_F(EaUpgrade, ResourceForkOfAnotherVersionStillMoves)
{
    WriteFile(std::string(kOldDir) + "/ZUVO:Resource", AppleDouble(0x00010000, {{9, 50, 32}}, 82));
    WriteFile(std::string(kOldDir) + "/ZUVO@Thumb", "t");
    // Cleared first, so that the 0x4000 below is known to come from this call, which reports it
    // although it returns 0.
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOEAUpgrade(kFile, "ZuvoResource"), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x4000);
    EXPECT_TRUE(Exists(kResource));
    // The fork moved but its states were not applied: the "writable" case above turns the same
    // 0644 into 0666.
    EXPECT_EQ(ModeOf(kFile), 0644u);
    EXPECT_TRUE(Exists(std::string(kOldDir) + "/ZUVO@Thumb"));
}

// A FIFO planted as the old fork is moved like any entry, but reading its states must not block.
TEST_F(EaUpgrade, ResourceForkThatIsAFifoDoesNotBlock)
{
    MakeDirs(kOldDir);
    ASSERT_EQ(mkfifo((std::string(kOldDir) + "/ZUVO:Resource").c_str(), 0666), 0);
    EXPECT_EQ(ZUVOEAUpgrade(kFile, "ZuvoResource"), 0);
    EXPECT_EQ(ModeOf(kFile), 0644u);
}

TEST_F(EaUpgrade, ColonNamesAndOpen)
{
    WriteFile(std::string(kOldDir) + "/ZUVO:Thumb", "thumb");
    EXPECT_EQ(ZUVOEAUpgrade(kFile, "ZUVO:Thumb"), 0);
    EXPECT_EQ(ReadFile(std::string(kOldDir) + "/ZUVO@Thumb"), "thumb");
    EXPECT_FALSE(Exists(std::string(kOldDir) + "/ZUVO:Thumb"));
    WriteFile(std::string(kOldDir) + "/ZUVO:Thumb", "again");
    // The new name is already taken, so the second old file is not converted over it.
    EXPECT_EQ(ZUVOEAUpgrade(kFile, "ZUVO:Thumb"), 1);

    // Opening a missing flat side file converts the old one first.
    WriteFile(std::string(kOldDir) + "/user.z", "zz");
    // Opened without O_CREAT, so the call can only succeed if the conversion has made the stream
    // by then.
    int fd = ZUVOEAOpen(1, kFile, "ZuvoEAStream", O_RDONLY);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(StreamValue(kStream, "user.z"), "zz");
}

} // namespace

namespace {

// Plants a link in place of the path a conversion is about to use, at the moment it uses it.
const char *gLinkTarget = nullptr;
const char *gLinkPoint = nullptr;

void PlantLink(const char *point, const char *path)
{
    // Other race points pass through this hook too and are ignored. The unlink may find nothing,
    // as when the path is a name about to be created, so its result is not checked.
    if (gLinkPoint != nullptr && std::strcmp(point, gLinkPoint) == 0) {
        unlink(path);
        EXPECT_EQ(symlink(gLinkTarget, path), 0) << path;
    }
}

// Keeps the hook installed for one scope. The point and target are set before the hook, so it
// never runs with old values, and both are kept as pointers, so the texts must outlive the object.
struct LinkPlanted {
    LinkPlanted(const char *point, const char *target)
    {
        gLinkPoint = point;
        gLinkTarget = target;
        zuvo::platform::RacePointHookSet(PlantLink);
    }
    ~LinkPlanted() { zuvo::platform::RacePointHookSet(nullptr); }
};

} // namespace

// "@eaDir" and the share are open to other users: a link swapped in for the data file while root carries the
// Mac states over gives its target neither write bits nor the hidden state.
TEST_F(EaUpgrade, DataFileSwappedForALinkKeepsTheLinkTargetAsItWas)
{
    WriteFile("/etc/victim", "root only", 0600);
    chmod("/etc/victim", 0600);
    std::string ad = AppleDouble(0x00020000, {{9, 62, 32}, {14, 94, 16}, {2, 110, 4}}, 114);
    ad[62 + 8] = 0x40; // invisible by Finder
    WriteFile(std::string(kOldDir) + "/ZUVO:Resource", ad);
    {
        LinkPlanted planted(zuvo::platform::kRaceEaResourceStates, "/etc/victim");
        EXPECT_EQ(ZUVOEAUpgrade(kFile, "ZuvoResource"), 0);
    }
    EXPECT_EQ(ReadFile(kResource), ad);
    // Following the link would have taken the target from 0600 to 0622 and hidden it, as the
    // "invisible by Finder" case does to a data file.
    EXPECT_EQ(ModeOf("/etc/victim"), 0600u);
    ZUVOSTAT st = {};
    ASSERT_EQ(ZUVLCFileStat("/etc/victim", ZUVOST_FLAG_DOS_ATTR, &st), 0);
    EXPECT_EQ(st.st_dosattr & ZUVO_DOS_ATTR_HIDDEN, 0u);
}

// A link to a folder of root's planted at the new name of a side file with ':' once it was found free takes
// nothing in: the side file replaces the link.
TEST_F(EaUpgrade, FolderLinkPlantedAtTheNewColonNameIsReplaced)
{
    MakeDirs("/etc/victims", 0700);
    WriteFile(std::string(kOldDir) + "/ZUVO:Thumb", "the user's text");
    {
        LinkPlanted planted(zuvo::platform::kRaceEaColonMove, "/etc/victims");
        EXPECT_EQ(ZUVOEAUpgrade(kFile, "ZUVO:Thumb"), 0);
    }
    EXPECT_EQ(ListDir("/etc/victims"), std::vector<std::string>{});
    struct stat st;
    // lstat looks at the name itself; stat would follow a link that was still there and describe
    // its target.
    ASSERT_EQ(lstat((std::string(kOldDir) + "/ZUVO@Thumb").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(std::string(kOldDir) + "/ZUVO@Thumb"), "the user's text");
}

// A link planted at the new stream's name just before it is made is not written through; the stream counts as
// existing and the old attribute files stay.
TEST_F(EaUpgrade, LinkPlantedAtTheNewStreamNameIsNotWrittenThrough)
{
    struct Case {
        const char *what;
        bool targetExists;
    } cases[] = {{"link to a file of root's", true}, {"link to a name not yet taken", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the first round left, including the link planted at the stream's name.
        // unlink removes a link and not its target.
        unlink("/etc/victim");
        unlink(kStream);
        if (c.targetExists) {
            WriteFile("/etc/victim", "root only", 0600);
        }
        WriteFile(std::string(kOldDir) + "/user.y", "value");
        {
            LinkPlanted planted(zuvo::platform::kRaceEaStreamCreate, "/etc/victim");
            EXPECT_EQ(ZUVOEAUpgrade(kFile, "ZuvoEAStream"), 1);
        }
        // In the second case the link dangles, and creating the stream through it would have made
        // this file.
        EXPECT_EQ(Exists("/etc/victim"), c.targetExists);
        if (c.targetExists) {
            EXPECT_EQ(ReadFile("/etc/victim"), "root only");
        }
        EXPECT_EQ(ReadFile(std::string(kOldDir) + "/user.y"), "value");
    }
}
