#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "platform/race_point.h"
#include "tests/support/fileindex_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvocore/stat.h"
#include "zuvoshares/ea.h"

using namespace zuvo::test;

namespace {

constexpr int kFat = 1;
constexpr int kExt = 2;
constexpr int kHfs = 6;
constexpr char kFindexQueue[] = "/volume1/@eaDir/s/ZUVO@file_index_queue";
constexpr char kMediaQueue[] = "/var/spool/zuvo_indexing_queue";

void Put32(std::string *s, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        s->push_back(static_cast<char>((v >> shift) & 0xFF));
    }
}

uint32_t Get32(const std::string &s, size_t at)
{
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

struct Desc {
    uint32_t id;
    std::string data;
};

// An AppleDouble file of the given version with its entries laid out one after the other.
std::string AppleDouble(const std::vector<Desc> &entries, uint32_t version = 0x00020000)
{
    std::string out;
    Put32(&out, 0x00051607);
    Put32(&out, version);
    out += "Mac OS X        ";
    out.push_back(0);
    out.push_back(static_cast<char>(entries.size()));
    uint32_t offset = 26 + 12 * static_cast<uint32_t>(entries.size());
    for (const Desc &d : entries) {
        Put32(&out, d.id);
        Put32(&out, offset);
        Put32(&out, static_cast<uint32_t>(d.data.size()));
        offset += static_cast<uint32_t>(d.data.size());
    }
    for (const Desc &d : entries) {
        out += d.data;
    }
    return out;
}

const std::string kFinder = std::string("TEXTttxt") + std::string(24, '\0');

// Adds one attribute to the EA stream file of path.
void AddAttribute(const std::string &path, const char *name, const std::string &value)
{
    int fd = ZUVOEAOpen(ZUVO_EA_TYPE_FLAT, path.c_str(), ZUVO_EA_STREAM_NAME, O_RDWR | O_CREAT);
    ASSERT_GE(fd, 0);
    ZUVOEASTREAM *s = ZUVOEASOpen(fd, ZUVO_EAS_LOCK_WRITE);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(ZUVOEASWrite(s, name, value.data(), static_cast<int>(value.size()), 0, 0),
              static_cast<int>(value.size()));
    ZUVOEASClose(s);
    ::close(fd);
}

// The value of an attribute kept in a stream-format file (an EA stream file or an AppleDouble file).
std::string AttributeOf(const std::string &file, const char *name)
{
    int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) {
        return "<no file>";
    }
    ZUVOEASTREAM *s = ZUVOEASOpen(fd, ZUVO_EAS_LOCK_READ);
    std::string value = "<no stream>";
    if (s != nullptr) {
        int i = ZUVOEASSearch(s, name);
        value = "<absent>";
        if (i >= 0) {
            value.assign(s->pEntries[i].length, '\0');
            EXPECT_EQ(::pread(fd, value.data(), value.size(), s->pEntries[i].offset),
                      static_cast<ssize_t>(value.size()));
        }
        ZUVOEASClose(s);
    }
    ::close(fd);
    return value;
}

// The two entries of a converted file, Finder information first; with attributes written into it, the
// Finder entry grows by their table and the fork moves behind it.
void ExpectTwoEntries(const std::string &file, const std::string &fork, bool plain = true)
{
    std::string ad = ReadFile(file);
    ASSERT_GE(ad.size(), 84u);
    EXPECT_EQ(ad[25], 2);
    EXPECT_EQ(Get32(ad, 26), 9u);
    EXPECT_EQ(Get32(ad, 30), 50u);
    EXPECT_EQ(Get32(ad, 38), 2u);
    if (plain) {
        EXPECT_EQ(Get32(ad, 34), 32u);
        EXPECT_EQ(Get32(ad, 42), 82u);
    }
    EXPECT_EQ(Get32(ad, 46), fork.size());
    EXPECT_EQ(ad.substr(50, 8), "TEXTttxt");
    EXPECT_EQ(ad.substr(Get32(ad, 42), fork.size()), fork);
}

class EaCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        zuvo::platform::SetSleepScale(1);
        LayOutShareModel(ModelSmbConf() + "[s]\n\tpath=/volume1/s\n\tfileindex=yes\n\tmediaindex=yes\n");
        SetIndexSupport(true, true);
        InstallTool("/usr/zuvo/bin/zuvoacltool");
        MakeDirs("/volume1/@eaDir/s");
        MakeDirs("/var/spool");
        MakeDirs("/volume1/s");
        MakeDirs("/volume1/usb");
    }
    // A file on the "ext" side with a resource side file and one attribute.
    static void ExtFileWithMetadata(const std::string &path)
    {
        WriteFile(path, "data");
        std::string dir = path.substr(0, path.rfind('/'));
        std::string name = path.substr(path.rfind('/') + 1);
        WriteFile(dir + "/@eaDir/" + name + "@ZuvoResource", AppleDouble({{9, kFinder}, {2, "FORKDATA"}}));
        AddAttribute(path, "user.tag", "0123456789");
    }
};

std::string QueueOf(const char *path)
{
    return Exists(path) ? ReadFile(path) : "";
}

TEST_F(EaCopy, ExtToFatCopyAndMove)
{
    for (int move : {0, 1}) {
        SCOPED_TRACE(move);
        RemoveTree("/volume1/usb");
        RemoveTree("/volume1/s/@eaDir");
        MakeDirs("/volume1/usb");
        ExtFileWithMetadata("/volume1/s/a");
        WriteFile("/volume1/usb/a", "data");
        EXPECT_EQ(ZUVOEACopy("/volume1/s/a", "/volume1/usb/a", move, 0, kExt, kFat, 0, 0), 0);
        ExpectTwoEntries("/volume1/usb/._a", "FORKDATA", false);
        EXPECT_EQ(AttributeOf("/volume1/usb/._a", "user.tag"), "0123456789");
        EXPECT_EQ(Exists("/volume1/s/@eaDir/a@ZuvoResource"), move == 0);
        EXPECT_EQ(Exists("/volume1/s/@eaDir/a@ZuvoEAStream"), move == 0);
    }
    EXPECT_FALSE(Exists("/volume1/s/@eaDir")) << "the emptied metadata folder goes with the last side file";
}

TEST_F(EaCopy, ExtToFatWithoutResourceWritesNothing)
{
    WriteFile("/volume1/s/a", "data");
    AddAttribute("/volume1/s/a", "user.tag", "x");
    WriteFile("/volume1/usb/a", "data");
    EXPECT_EQ(ZUVOEACopy("/volume1/s/a", "/volume1/usb/a", 0, 0, kExt, kFat, 1, 1), 0);
    EXPECT_EQ(ListDir("/volume1/usb"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(QueueOf(kMediaQueue), "");
}

TEST_F(EaCopy, FatToExt)
{
    WriteFile("/volume1/usb/a", "data");
    WriteFile("/volume1/usb/._a", AppleDouble({{9, kFinder}, {2, "FORK"}}));
    AddAttribute("/volume1/s/tmp", "user.tag", "from fat");
    // A stream-format AppleDouble file: the attribute table lives behind the Finder information.
    ASSERT_EQ(::rename("/volume1/s/@eaDir/tmp@ZuvoEAStream", "/volume1/usb/._a"), 0);
    WriteFile("/volume1/s/b", "data");
    EXPECT_EQ(ZUVOEACopy("/volume1/usb/a", "/volume1/s/b", 1, 0, kFat, kExt, 0, 0), 0);
    std::string res = ReadFile("/volume1/s/@eaDir/b@ZuvoResource");
    EXPECT_EQ(res[25], 2);
    EXPECT_EQ(AttributeOf("/volume1/s/@eaDir/b@ZuvoEAStream", "user.tag"), "from fat");
    EXPECT_FALSE(Exists("/volume1/usb/._a")) << "a move takes the source's AppleDouble file away";
}

TEST_F(EaCopy, ConversionResults)
{
    const std::string blank = std::string(16, 'h') + "This resource fork intentionally left blank   " + "tail";
    struct Case {
        const char *name;
        std::string source;
        const char *dst;
        int mode;
        int result;
    };
    const Case cases[] = {
        {"icon", AppleDouble({{9, kFinder}, {2, "F"}}), "/volume1/usb/._ICON\r", 0, -32},
        {"colon", AppleDouble({{9, kFinder}, {2, "F"}}), "/volume1/usb/._a:b", 0, -33},
        {"colon as it is", AppleDouble({{9, kFinder}}), "/volume1/usb/._a:b", 3, -33},
        {"five entries", AppleDouble({{9, kFinder}, {2, "F"}, {3, "n"}, {4, "c"}, {5, "i"}}), "/volume1/usb/._c", 0,
         -5},
        {"version 1", AppleDouble({{9, kFinder}, {2, "F"}}, 0x00010000), "/volume1/usb/._d", 1, -1},
        {"version 3", AppleDouble({{9, kFinder}, {2, "F"}}, 0x00030000), "/volume1/usb/._e", 1, -1},
        {"placeholder fork", AppleDouble({{2, blank}, {9, kFinder}}), "/volume1/usb/._f", 1, 0},
        {"empty source", "", "/volume1/usb/._g", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("/volume1/s/src", c.source);
        EXPECT_EQ(EACopyAdoubleV2("/volume1/s/src", c.dst, c.mode), c.result);
        EXPECT_EQ(Exists(c.dst), std::string(c.name) == "placeholder fork");
    }
    std::string out = ReadFile("/volume1/usb/._f");
    EXPECT_EQ(Get32(out, 26), 2u) << "entries keep the source's order";
    EXPECT_EQ(Get32(out, 34), 0u) << "a placeholder fork arrives empty";
    EXPECT_EQ(Get32(out, 38), 9u);
    EXPECT_EQ(out.size(), 84u);
    struct stat st;
    ASSERT_EQ(::stat("/volume1/usb/._f", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    EXPECT_TRUE(SyslogContains("Apple double v1 doens't support now"));

    // A longer old file at the destination keeps no tail.
    WriteFile("/volume1/usb/._h", std::string(500, 'z'));
    WriteFile("/volume1/s/src", AppleDouble({{9, kFinder}, {2, "FORKDATA"}}));
    EXPECT_EQ(EACopyAdoubleV2("/volume1/s/src", "/volume1/usb/._h", 0), 0);
    ExpectTwoEntries("/volume1/usb/._h", "FORKDATA");
    EXPECT_EQ(ReadFile("/volume1/usb/._h").size(), 90u);
    // Through the whole copy the "._" name is made FAT-safe first, as the data file's own name is: the icon
    // file's metadata arrives beside the "Icon-" that the file copy writes.
    ExtFileWithMetadata("/volume1/s/Icon\r");
    EXPECT_EQ(ZUVOEACopy("/volume1/s/Icon\r", "/volume1/usb/Icon\r", 0, 0, kExt, kFat, 0, 0), 0);
    EXPECT_FALSE(Exists("/volume1/usb/._Icon\r"));
    EXPECT_TRUE(Exists("/volume1/usb/._Icon-"));
}

TEST_F(EaCopy, ExtToExtReplacesThePerFileFolder)
{
    ExtFileWithMetadata("/volume1/s/a");
    WriteFile("/volume1/s/@eaDir/a/ZUVO_THUMB", "thumb");
    WriteFile("/volume1/s/t/b", "data");
    WriteFile("/volume1/s/t/@eaDir/b/OLD", "old");
    EXPECT_EQ(ZUVOEACopy("/volume1/s/a", "/volume1/s/t/b", 0, 0, kExt, kExt, 0, 0), 0);
    EXPECT_EQ(ListDir("/volume1/s/t/@eaDir/b"), (std::vector<std::string>{"ZUVO_THUMB"}));
    EXPECT_EQ(AttributeOf("/volume1/s/t/@eaDir/b@ZuvoEAStream", "user.tag"), "0123456789");
    EXPECT_TRUE(Exists("/volume1/s/t/@eaDir/b@ZuvoResource"));
    EXPECT_TRUE(Exists("/volume1/s/@eaDir/a/ZUVO_THUMB"));

    // A move takes the source's side files and folder away.
    WriteFile("/volume1/s/t/c", "data");
    EXPECT_EQ(ZUVOEACopy("/volume1/s/a", "/volume1/s/t/c", 1, 0, kExt, kExt, 0, 0), 0);
    EXPECT_EQ(ListDir("/volume1/s/t/@eaDir/c"), (std::vector<std::string>{"ZUVO_THUMB"}));
    EXPECT_FALSE(Exists("/volume1/s/@eaDir"));
}

// A move whose metadata cannot arrive keeps it at the source, and the indexes hear of no deletion.
TEST_F(EaCopy, MoveWhoseMetadataCannotArriveKeepsIt)
{
    struct Case {
        const char *what;
        bool targetBlocked; // a file where the destination's metadata folder belongs
        bool mvFails;
    } cases[] = {{"destination folder cannot be made", true, false}, {"mv failing for an entry", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree("/volume1/s/t");
        unlink(kMediaQueue);
        unlink(kFindexQueue);
        WriteFile("/volume1/s/a", "data");
        WriteFile("/volume1/s/@eaDir/a/ZUVO_THUMB", "thumb");
        WriteFile("/volume1/s/t/b", "data");
        if (c.targetBlocked) {
            WriteFile("/volume1/s/t/@eaDir", "a file where the metadata folder belongs");
        }
        if (c.mvFails) {
            InstallScriptTool("/bin/mv", "exit 1");
        }
        EXPECT_EQ(ZUVOEACopy("/volume1/s/a", "/volume1/s/t/b", 1, 1, kExt, kExt, 1, 1), -1);
        EXPECT_EQ(ReadFile("/volume1/s/@eaDir/a/ZUVO_THUMB"), "thumb");
        EXPECT_EQ(QueueOf(kMediaQueue), "");
        EXPECT_EQ(QueueOf(kFindexQueue), "");
    }
}

// The source's attribute stream goes only once it was written into the FAT side's AppleDouble file.
TEST_F(EaCopy, MoveToFatKeepsAStreamThatWasNotConverted)
{
    ExtFileWithMetadata("/volume1/s/a");
    const std::string stream = "/volume1/s/@eaDir/a@ZuvoEAStream";
    WriteFile(stream, "not a stream file at all, so it cannot be converted");
    WriteFile("/volume1/usb/a", "data");
    ZUVOEACopy("/volume1/s/a", "/volume1/usb/a", 1, 0, kExt, kFat, 0, 0);
    EXPECT_EQ(ReadFile(stream), "not a stream file at all, so it cannot be converted");
}

TEST_F(EaCopy, PlantedLinksAndPipesAmongTheSideFiles)
{
    ExtFileWithMetadata("/volume1/s/a");
    WriteFile("/volume1/s/@eaDir/a/ZUVO_THUMB", "thumb");
    // Where the destination's metadata folder belongs stands a link into a folder the copy must not touch.
    WriteFile("/etc/victims/b/precious", "keep");
    WriteFile("/volume1/s/t/b", "data");
    ASSERT_EQ(::symlink("/etc/victims", "/volume1/s/t/@eaDir"), 0);
    EXPECT_EQ(ZUVOEACopy("/volume1/s/a", "/volume1/s/t/b", 0, 0, kExt, kExt, 0, 0), -1);
    EXPECT_EQ(ReadFile("/etc/victims/b/precious"), "keep");
    EXPECT_EQ(ListDir("/etc/victims"), (std::vector<std::string>{"b"}));

    // The "._" name on a FAT destination is a link to a file of someone else.
    WriteFile("/etc/victim", "precious");
    WriteFile("/volume1/usb/x", "data");
    ASSERT_EQ(::symlink("/etc/victim", "/volume1/usb/._x"), 0);
    WriteFile("/volume1/usb2/x", "data");
    WriteFile("/volume1/usb2/._x", AppleDouble({{9, kFinder}, {2, "F"}}));
    EXPECT_EQ(ZUVOEACopy("/volume1/usb2/x", "/volume1/usb/x", 0, 0, kFat, kFat, 0, 0), 0);
    EXPECT_EQ(ReadFile("/etc/victim"), "precious");
    EXPECT_EQ(ReadFile("/volume1/usb/._x"), AppleDouble({{9, kFinder}, {2, "F"}}));

    // A pipe as the source's "._" file is passed over rather than read (which would wait for ever).
    WriteFile("/volume1/usb2/y", "data");
    ASSERT_EQ(::mkfifo("/volume1/usb2/._y", 0666), 0);
    WriteFile("/volume1/s/y", "data");
    EXPECT_EQ(ZUVOEACopy("/volume1/usb2/y", "/volume1/s/y", 0, 0, kFat, kExt, 0, 0), 0);
    EXPECT_EQ(ZUVOEACopy("/volume1/usb2/y", "/volume1/usb/y", 0, 0, kFat, kFat, 0, 0), 0);
    EXPECT_FALSE(Exists("/volume1/usb/._y"));
    // And a source resource side file that is a link to a secret is not read into the copy.
    WriteFile("/etc/secret", AppleDouble({{9, kFinder}, {2, "SECRET"}}));
    WriteFile("/volume1/s/z", "data");
    MakeDirs("/volume1/s/@eaDir");
    ASSERT_EQ(::symlink("/etc/secret", "/volume1/s/@eaDir/z@ZuvoResource"), 0);
    WriteFile("/volume1/s/t/z", "data");
    ::unlink("/volume1/s/t/@eaDir");
    EXPECT_EQ(ZUVOEACopy("/volume1/s/z", "/volume1/s/t/z", 0, 0, kExt, kExt, 0, 0), 0);
    EXPECT_FALSE(Exists("/volume1/s/t/@eaDir/z@ZuvoResource"));
}

namespace {

// At the moment a side file's copy is about to be written, a user plants a link at its name in the folder
// every user writes: a symbolic one, or a second name of a file of root's on the same volume.
constexpr char kVictim[] = "/volume1/victim";
bool gHardLink = false;
std::vector<std::string> gPlanted;

void PlantAtCopyTarget(const char *point, const char *path)
{
    if (std::strcmp(point, zuvo::platform::kRaceEaSideCopy) != 0) {
        return;
    }
    ::unlink(path);
    EXPECT_EQ(gHardLink ? ::link(kVictim, path) : ::symlink(kVictim, path), 0) << path;
    gPlanted.emplace_back(path);
}

} // namespace

TEST_F(EaCopy, LinkPlantedAtASideFileBeingCopiedIsReplacedNotWrittenThrough)
{
    const std::string resource = AppleDouble({{9, kFinder}, {2, "FORKDATA"}});
    for (bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        RemoveTree("/volume1/s");
        RemoveTree("/volume1/usb");
        RemoveTree("/volume1/usb2");
        WriteFile(kVictim, "root only", 0600);
        ExtFileWithMetadata("/volume1/s/a");
        WriteFile("/volume1/s/@eaDir/a/ZUVO_THUMB", "thumb");
        WriteFile("/volume1/s/t/b", "data");
        WriteFile("/volume1/usb2/x", "data");
        WriteFile("/volume1/usb2/._x", resource);
        WriteFile("/volume1/usb/x", "data");
        gHardLink = hard;
        gPlanted.clear();
        zuvo::platform::RacePointHookSet(PlantAtCopyTarget);
        EXPECT_EQ(ZUVOEACopy("/volume1/s/a", "/volume1/s/t/b", 0, 0, kExt, kExt, 0, 0), 0);
        EXPECT_EQ(ZUVOEACopy("/volume1/usb2/x", "/volume1/usb/x", 0, 0, kFat, kFat, 0, 0), 0);
        zuvo::platform::RacePointHookSet(nullptr);

        EXPECT_EQ(gPlanted,
                  (std::vector<std::string>{"/volume1/s/t/@eaDir/b@ZuvoResource", "/volume1/s/t/@eaDir/b@ZuvoEAStream",
                                            "/volume1/s/t/@eaDir/b/ZUVO_THUMB", "/volume1/usb/._x"}));
        EXPECT_EQ(ReadFile(kVictim), "root only");
        struct stat st;
        ASSERT_EQ(::stat(kVictim, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_nlink, 1u) << "every planted name was replaced by the copy";
        EXPECT_EQ(ReadFile("/volume1/s/t/@eaDir/b@ZuvoResource"), resource);
        EXPECT_EQ(AttributeOf("/volume1/s/t/@eaDir/b@ZuvoEAStream", "user.tag"), "0123456789");
        EXPECT_EQ(ReadFile("/volume1/s/t/@eaDir/b/ZUVO_THUMB"), "thumb");
        EXPECT_EQ(ReadFile("/volume1/usb/._x"), resource);
        EXPECT_EQ(TemporaryFilesIn("/volume1/s/t/@eaDir"), std::vector<std::string>{});
    }
}

namespace {

// At the moment a per-file folder's entry is about to be moved to its name, a user puts there a link to a
// folder of root's.
void PlantFolderLinkAtMoveTarget(const char *point, const char *path)
{
    if (std::strcmp(point, zuvo::platform::kRaceEaSideCopy) == 0) {
        ::unlink(path);
        EXPECT_EQ(::symlink("/etc/victims", path), 0) << path;
    }
}

} // namespace

// The moved entry takes the planted link's place: it never lands inside the linked folder under a name the
// user chose.
TEST_F(EaCopy, FolderLinkPlantedAtAMovedEntryIsReplacedNotMovedInto)
{
    ExtFileWithMetadata("/volume1/s/a");
    WriteFile("/volume1/s/@eaDir/a/passwd", "the user's text");
    WriteFile("/volume1/s/t/b", "data");
    MakeDirs("/etc/victims", 0700);
    zuvo::platform::RacePointHookSet(PlantFolderLinkAtMoveTarget);
    EXPECT_EQ(ZUVOEACopy("/volume1/s/a", "/volume1/s/t/b", 1, 0, kExt, kExt, 0, 0), 0);
    zuvo::platform::RacePointHookSet(nullptr);
    EXPECT_EQ(ListDir("/etc/victims"), std::vector<std::string>{});
    struct stat st;
    ASSERT_EQ(::lstat("/volume1/s/t/@eaDir/b/passwd", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile("/volume1/s/t/@eaDir/b/passwd"), "the user's text");
    EXPECT_FALSE(Exists("/volume1/s/@eaDir/a"));
}

namespace {

// Once a per-file folder's entry has moved to its name, and before it is opened to all, a user puts something
// else at that name.
enum class Plant { Nothing, SymbolicLink, HardLink, Pipe };
Plant gPlant = Plant::Nothing;

void PlantAfterMove(const char *point, const char *path)
{
    if (std::strcmp(point, zuvo::platform::kRaceEaSideMoved) != 0 || gPlant == Plant::Nothing) {
        return;
    }
    ::unlink(path);
    const int rc = gPlant == Plant::SymbolicLink ? ::symlink(kVictim, path)
                   : gPlant == Plant::HardLink   ? ::link(kVictim, path)
                                                 : ::mkfifo(path, 0600);
    EXPECT_EQ(rc, 0) << path;
}

} // namespace

// A moved entry of a per-file folder is opened to all users; a file of root's never is, whether it was
// planted at the entry's new name after the move or was the entry itself (a second name in the user's folder).
TEST_F(EaCopy, OnlyTheMovedEntryItselfIsOpenedToAll)
{
    const struct {
        const char *name;
        Plant plant;
        bool secondName;
    } cases[] = {
        {"the entry moved", Plant::Nothing, false},
        {"a symbolic link planted after the move", Plant::SymbolicLink, false},
        {"a second name planted after the move", Plant::HardLink, false},
        {"a pipe planted after the move", Plant::Pipe, false},
        {"the entry a second name of root's file", Plant::Nothing, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree("/volume1/s");
        WriteFile(kVictim, "root only", 0600);
        ExtFileWithMetadata("/volume1/s/a");
        if (c.secondName) {
            MakeDirs("/volume1/s/@eaDir/a");
            ASSERT_EQ(::link(kVictim, "/volume1/s/@eaDir/a/thumb"), 0);
        } else {
            WriteFile("/volume1/s/@eaDir/a/thumb", "thumb", 0600);
        }
        WriteFile("/volume1/s/t/b", "data");
        gPlant = c.plant;
        zuvo::platform::RacePointHookSet(PlantAfterMove);
        EXPECT_EQ(ZUVOEACopy("/volume1/s/a", "/volume1/s/t/b", 1, 0, kExt, kExt, 0, 0), 0);
        zuvo::platform::RacePointHookSet(nullptr);
        struct stat st;
        ASSERT_EQ(::stat(kVictim, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(ReadFile(kVictim), "root only");
        if (c.plant == Plant::Nothing && !c.secondName) {
            ASSERT_EQ(::lstat("/volume1/s/t/@eaDir/b/thumb", &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0777u);
            EXPECT_EQ(ReadFile("/volume1/s/t/@eaDir/b/thumb"), "thumb");
        }
    }
}

TEST_F(EaCopy, HfsAttributesBecomeSideFiles)
{
    WriteFile("/volume1/s/h", "data");
    ASSERT_EQ(::setxattr("/volume1/s/h", "user.color", "red", 3, 0), 0);
    WriteFile("/volume1/s/e", "data");
    EXPECT_EQ(ZUVOEACopy("/volume1/s/h", "/volume1/s/e", 0, 0, kHfs, kExt, 0, 0), 0);
    EXPECT_EQ(AttributeOf("/volume1/s/@eaDir/e@ZuvoEAStream", "user.color"), "red");
    EXPECT_FALSE(Exists("/volume1/s/@eaDir/e@ZuvoResource")) << "no Finder information, no fork: no side file";

    // And back: the stream's attributes are set on the file.
    WriteFile("/volume1/s/back", "data");
    EXPECT_EQ(EACopyEAStream("/volume1/s/e", "/volume1/s/back", 1), 0);
    char value[8] = {};
    EXPECT_EQ(::getxattr("/volume1/s/back", "user.color", value, sizeof(value)), 3);
    EXPECT_STREQ(value, "red");
    EXPECT_FALSE(Exists("/volume1/s/@eaDir/e@ZuvoEAStream"));

    // A resource side file of this system's own two-entry form gives its fork to the HFS+ file. (This host
    // keeps no "com.apple." attributes, so the Finder information that follows fails here.)
    MakeDirs("/.standin/rsrc");
    ExtFileWithMetadata("/volume1/s/r");
    WriteFile("/volume1/s/onhfs", "data");
    EXPECT_EQ(EACopyEAStream("/volume1/s/r", "/volume1/s/onhfs", 0), -1);
    char fork[16] = {};
    EXPECT_EQ(ZUVOEAXattrGet("/volume1/s/onhfs", ZUVO_EA_RESOURCE_FORK_XATTR, fork, sizeof(fork)), 8);
    EXPECT_STREQ(fork, "FORKDATA");
    char tag[16] = {};
    EXPECT_EQ(::getxattr("/volume1/s/onhfs", "user.tag", tag, sizeof(tag)), 10);
}

TEST_F(EaCopy, MoveKeepsTheAppleDoubleFileThatDidNotArrive)
{
    WriteFile("/volume1/usb2/x", "data");
    WriteFile("/volume1/usb2/._x", AppleDouble({{9, kFinder}, {2, "F"}}));
    // The destination's folder is gone, so the copy of the "._" file fails: the move must not delete it.
    ZUVOEACopy("/volume1/usb2/x", "/volume1/usb/gone/x", 1, 0, kFat, kFat, 0, 0);
    EXPECT_EQ(ReadFile("/volume1/usb2/._x"), AppleDouble({{9, kFinder}, {2, "F"}}));

    // Between ext volumes: a side file the copy tool could not write (a folder stands in its way) stays too.
    ExtFileWithMetadata("/volume1/s/a");
    WriteFile("/volume1/t/b", "data");
    MakeDirs("/volume1/t/@eaDir/b@ZuvoResource/a@ZuvoResource");
    EXPECT_EQ(EACopyFile("/volume1/s/a", "/volume1/t/b", "ZuvoResource", 1), -1);
    EXPECT_TRUE(Exists("/volume1/s/@eaDir/a@ZuvoResource"));
}

TEST_F(EaCopy, ForkLengthBeyondTheResourceSideFileIsAShortRead)
{
    // A fork that claims nearly 4 GiB in a file of a few bytes: the copy must not take memory for it (a small
    // machine has none to give) before it finds the file too short.
    std::string side = AppleDouble({{9, std::string(32, '\0')}, {2, "FORK"}});
    Put32(&side, 0);
    side.replace(26 + 12 + 8, 4, "\xFF\xFF\xFF\xF0", 4);
    MakeDirs("/volume1/s/@eaDir");
    WriteFile("/volume1/s/@eaDir/big@ZuvoResource", side);
    WriteFile("/volume1/s/big", "data");
    WriteFile("/volume1/s/onhfs", "data");
    struct rusage before = {};
    ASSERT_EQ(::getrusage(RUSAGE_SELF, &before), 0);
    ZUVLCErrSet(0);
    EXPECT_EQ(EACopyEAStream("/volume1/s/big", "/volume1/s/onhfs", 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_READ);
    struct rusage after = {};
    ASSERT_EQ(::getrusage(RUSAGE_SELF, &after), 0);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L * 1024) << "kilobytes taken for the fork";
}

TEST_F(EaCopy, IndexEventsAndArchiveBit)
{
    WriteFile("/volume1/s/a", "data");
    WriteFile("/volume1/s/b", "data");
    EXPECT_EQ(ZUVOEACopy("/volume1/s/a", "/volume1/s/b", 0, 0, -1, -1, 1, 1), 0);
    EXPECT_NE(QueueOf(kFindexQueue).find("b"), std::string::npos);
    EXPECT_NE(QueueOf(kMediaQueue).find("/volume1/s/b"), std::string::npos);
    ZUVOSTAT st = {};
    ASSERT_EQ(ZUVLCFileStat("/volume1/s/b", ZUVOST_FLAG_DOS_ATTR, &st), 0);
    EXPECT_NE(st.st_dosattr & ZUVO_DOS_ATTR_ARCHIVE, 0u);
    EXPECT_EQ(ZUVOEACopy("/volume1/s/a", "no-slash", 0, 0, kExt, -1, 0, 0), -1);
    EXPECT_TRUE(SyslogContains("Failed to strrchr '/' of no-slash"));

    // A side-file name too long to exist ends the copy with success.
    std::string longName = "/volume1/s/" + std::string(254, 'n');
    WriteFile(longName, "data");
    EXPECT_EQ(ZUVOEACopy(longName.c_str(), "/volume1/usb/x", 0, 0, kFat, kFat, 0, 0), 0);
    EXPECT_TRUE(SyslogContains("filename too long"));
}

} // namespace

// A copy that leaves both file systems to be found out (code -1) converts for the one that holds the
// destination: "/.standin/fstype" makes a folder of the sandbox report FAT, NTFS or HFS+.
TEST_F(EaCopy, FileSystemsFoundOutPickTheConversion)
{
    struct Case {
        const char *type;
        bool appleDouble;
    } cases[] = {{"vfat", true}, {"ntfs", true}, {"hfsplus", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        RemoveTree("/volume1/usb");
        RemoveTree("/volume1/s/@eaDir");
        MakeDirs("/volume1/usb");
        WriteFile("/.standin/fstype", std::string("/volume1/usb ") + c.type + "\n");
        ExtFileWithMetadata("/volume1/s/a");
        WriteFile("/volume1/usb/a", "data");
        ZUVOEACopy("/volume1/s/a", "/volume1/usb/a", 0, 0, -1, -1, 0, 0);
        EXPECT_EQ(Exists("/volume1/usb/._a"), c.appleDouble);
        EXPECT_FALSE(Exists("/volume1/usb/@eaDir")) << "no ext side files on that volume";
    }
    unlink("/.standin/fstype");
}
