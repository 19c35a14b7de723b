#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/race_point.h"
#include "tests/support/foreign_file.h"
#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvocore/szlist.h"
#include "zuvoshares/ea.h"

using namespace zuvo::test;

namespace {

constexpr char kAclTool[] = "/usr/zuvo/bin/zuvoacltool";

// Builds a side-file path with EAPath, or returns "<fail N>" with the error code in decimal. cb is
// both the memory allocated and the size told to EAPath, so a test can move the buffer limit.
std::string Ea(int type, const std::string &path, const char *stream, int cb = 4096)
{
    std::string buf(static_cast<size_t>(cb), '\0');
    if (EAPath(type, path.c_str(), stream, buf.data(), cb) != 0) {
        return "<fail " + std::to_string(ZUVLCErrGet()) + ">";
    }
    // Going through c_str() ends the string at the first NUL, so size() is the length of the path
    // and not cb.
    return buf.c_str();
}

std::string Dir(int type, const std::string &path)
{
    char buf[4096];
    return ZUVOEADirPath(type, path.c_str(), buf, sizeof buf) == 0 ? buf : "<fail>";
}

std::string Ad(const std::string &path)
{
    char buf[4096];
    return ZUVOEAADPath(path.c_str(), buf, sizeof buf) == 0 ? buf : "<fail>";
}

TEST(EaPath, LayoutsOfOnePath)
{
    // Type 1 joins file name and stream with '@' in one shared "@eaDir", while type 0 gives each
    // file its own folder there. A trailing slash is dropped first, so "/volume1/share/" and
    // "/volume1/share" land in the same place. The type 7 row leaves the file's name out
    // altogether.
    struct Case {
        int type;
        const char *path;
        const char *stream;
        const char *expected;
    } cases[] = {
        {1, "/volume1/share/dir/photo.jpg", "ZuvoEAStream", "/volume1/share/dir/@eaDir/photo.jpg@ZuvoEAStream"},
        {0, "/volume1/share/dir/photo.jpg", "ZuvoEAStream", "/volume1/share/dir/@eaDir/photo.jpg/ZuvoEAStream"},
        {0, "/volume1/share", "ZUVO@file_index_queue", "/volume1/@eaDir/share/ZUVO@file_index_queue"},
        {0, "/volume1/share/", "ZUVO@file_index_queue", "/volume1/@eaDir/share/ZUVO@file_index_queue"},
        {1, "/volume1/share/a/", "ZuvoResource", "/volume1/share/@eaDir/a@ZuvoResource"},
        {1, "a.txt", "ZuvoEAStream", "@eaDir/a.txt@ZuvoEAStream"},
        {7, "/volume1/s/a.txt", "thumb", "/volume1/s/@eaDir/thumb"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Ea(c.type, c.path, c.stream), c.expected) << c.path << " type " << c.type;
    }
    EXPECT_EQ(Dir(0, "/volume1/s/a.txt"), "/volume1/s/@eaDir/a.txt");
    // Flat side files have no folder of their own, so type 1 stops at "@eaDir".
    EXPECT_EQ(Dir(1, "/volume1/s/a.txt"), "/volume1/s/@eaDir");
    EXPECT_EQ(Dir(1, "a.txt"), "@eaDir");
    EXPECT_EQ(Ad("/volume1/s/a.txt"), "/volume1/s/._a.txt");
    EXPECT_EQ(Ad("a.txt"), "._a.txt");
    EXPECT_EQ(Ad("/volume1/s/dir/"), "/volume1/s/._dir");
}

TEST(EaPath, LongFlatNamesAreShortenedTo242Bytes)
{
    std::string dir = "/volume1/s/";
    std::string kept(242, 'k');
    // Exactly 242 bytes is the longest name that passes unchanged.
    EXPECT_EQ(Ea(1, dir + kept, "ZuvoEAStream"), dir + "@eaDir/" + kept + "@ZuvoEAStream");

    // 243 bytes ending ".jpeg": the bytes from index 241 are 'e','g' ('e' + 'g' = 204, 204 % 60 = 24 -> 'o').
    std::string jpeg = std::string(238, 'x') + ".jpeg";
    ASSERT_EQ(jpeg.size(), 243u);
    // The extension survives and one character stands for the bytes cut off: 236 + 1 + 5 = 242.
    std::string shortJpeg = std::string(236, 'x') + "o" + ".jpeg";
    EXPECT_EQ(Ea(1, dir + jpeg, "ZuvoEAStream"), dir + "@eaDir/" + shortJpeg + "@ZuvoEAStream");

    // 300 bytes without a '.' in the last six: 59 bytes of 'a' (97 * 59 = 5723, % 60 = 23 -> 'n').
    std::string plain(300, 'a');
    EXPECT_EQ(Ea(1, dir + plain, "ZuvoResource"), dir + "@eaDir/" + std::string(241, 'a') + "n@ZuvoResource");

    // Bytes from index 241 adding up to a multiple of 60 pick the table's first character.
    std::string sixty = std::string(241, 'z') + std::string(2, '\x1e');
    // Each '\x1e' is 30, so the two bytes give 60 and 60 % 60 = 0.
    EXPECT_EQ(Ea(1, dir + sixty, "S"), dir + "@eaDir/" + std::string(241, 'z') + "1@S");

    // The folder layout keeps the name whole.
    EXPECT_EQ(Ea(0, dir + plain, "S"), dir + "@eaDir/" + plain + "/S");
}

TEST(EaPath, ResultLimits)
{
    // Flat result = path + stream + 8 characters.
    std::string stream = "S";
    // The subtraction removes the 8 added characters, the stream and the leading "/v/": for 4095
    // that leaves 4095 - 8 - 1 - 3 = 4083 'n's. The calls below use type 0 because type 1 would
    // shorten such a name to 242 bytes and never reach the limit.
    auto pathOf = [&](size_t resultLen) { return "/v/" + std::string(resultLen - 8 - stream.size() - 3, 'n'); };
    std::string ok = Ea(0, pathOf(4095), "S");
    EXPECT_EQ(ok.size(), 4095u);
    errno = 0;
    // The 8192-byte buffer has room to spare, so this failure comes from the 4095-character limit
    // on the path itself.
    EXPECT_EQ(Ea(0, pathOf(4096), "S", 8192), "<fail " + std::to_string(0xC300) + ">");
    EXPECT_EQ(errno, ENAMETOOLONG);
    // A buffer of 4095 holds 4094 characters and the closing NUL; one character more is refused,
    // not cut.
    EXPECT_EQ(Ea(0, pathOf(4094), "S", 4095).size(), 4094u);
    EXPECT_EQ(Ea(0, pathOf(4095), "S", 4095), "<fail " + std::to_string(0xC300) + ">");

    char buf[4096];
    // The path is 4088 characters long, and 7 more for "/@eaDir" make 4095, the last length
    // accepted. The extra 'd' below tips it over.
    std::string dirPath = "/" + std::string(4095 - 7 - 1, 'd');
    EXPECT_EQ(ZUVOEADirPath(1, dirPath.c_str(), buf, sizeof buf), 0);
    dirPath += "d";
    errno = 0;
    EXPECT_EQ(ZUVOEADirPath(1, dirPath.c_str(), buf, sizeof buf), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xC300);
    EXPECT_EQ(errno, ENAMETOOLONG);

    errno = 0;
    EXPECT_EQ(ZUVOEADirPath(0, "", buf, sizeof buf), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(EAPath(1, "/a", nullptr, buf, sizeof buf), -1);
    EXPECT_EQ(EAPath(1, "/a", "S", buf, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);

    // With "._" in front, 253 bytes become 255, the usual longest file name on Linux; the next
    // byte is refused.
    std::string name253 = "/v/" + std::string(253, 'a');
    EXPECT_EQ(ZUVOEAADPath(name253.c_str(), buf, sizeof buf), 0);
    EXPECT_EQ(ZUVOEAADPath((name253 + "a").c_str(), buf, sizeof buf), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xC300);
    // A cut path would name another file, which the callers unlink or rename.
    char small[8];
    EXPECT_EQ(ZUVOEAADPath("/v/abcdef", small, sizeof small), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xC300);
    // "/v/._ab" is 7 characters, so with its NUL it fills the 8 bytes exactly, while "/v/._abcdef"
    // above would need 12.
    EXPECT_EQ(ZUVOEAADPath("/v/ab", small, sizeof small), 0);
    EXPECT_STREQ(small, "/v/._ab");
}

TEST(EaPath, AppleDoubleFamily)
{
    char buf[4096];
    EXPECT_EQ(ZUVOEAPathGet(1, "a.txt", "ZuvoEAStream", buf, sizeof buf, 1), 0);
    EXPECT_STREQ(buf, "._a.txt");
    // The "._" form exists only for type 1; type 0 is refused as a bad argument.
    EXPECT_EQ(EAAdoublePath(0, "a.txt", "S", buf, sizeof buf), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    // The last argument picks the layout: 1 gives the "._" name, and 2 is refused.
    EXPECT_EQ(ZUVOEAPathGet(1, "a.txt", "S", buf, sizeof buf, 2), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    errno = 0;
    EXPECT_EQ(ZUVOEAOpenByLayout(1, "/volume1/a", "S", O_RDONLY, 2), -1);
    EXPECT_EQ(errno, ENOENT);

    MakeDirs("/volume1/s");
    WriteFile("/volume1/s/._a", "ad");
    // The bare names below resolve against the working directory, so it has to be the share's
    // folder before the opens.
    ASSERT_EQ(chdir("/volume1/s"), 0);
    int fd = ZUVOEAOpenByLayout(1, "a", "ZuvoEAStream", O_RDWR | O_CREAT, 1);
    ASSERT_GE(fd, 0);
    close(fd);
    // O_CREAT does not bring a "._" file into being: "a" opened because its file was already
    // there, "b" fails and leaves nothing behind.
    EXPECT_EQ(ZUVOEAOpenByLayout(1, "b", "ZuvoEAStream", O_RDWR | O_CREAT, 1), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0700);
    EXPECT_FALSE(Exists("/volume1/s/._b"));
}

TEST(EaPath, HiddenFolders)
{
    // The match ignores case but needs the whole name, so "@eaDir2" and ".@eaDir" fail. An
    // absolute path is judged by its last part, yet the relative "dir/@eaDir" is not taken as
    // hidden.
    struct Case {
        const char *name;
        int expected;
    } cases[] = {
        {"/volume1/share/@EADIR", 1}, {"@tmp", 1},  {"@eaDir", 1}, {"@eaDir2", 0}, {".@eaDir", 0}, {"dir/@eaDir", 0},
        {"/volume1/@Tmp", 1},         {"eaDir", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ZUVOEAIsHiddenDir(c.name), c.expected) << c.name;
    }
    // Null gives -1, which is neither answer; a caller that only tests for non-zero would read it
    // as hidden.
    EXPECT_EQ(ZUVOEAIsHiddenDir(nullptr), -1);
    EXPECT_EQ(ZUVOEAIsHiddenDirName("@EaDir"), 1);
    EXPECT_EQ(ZUVOEAIsHiddenDirName("x@eaDir"), 0);
    EXPECT_EQ(ZUVOEAIsHiddenDirName(nullptr), -1);

    ZUVLSZLIST *list = ZUVLCSzListAlloc(0);
    ASSERT_EQ(ZUVLCSzListPush(&list, "first"), 0);
    // The names are appended: "first" keeps index 0 and the two hidden folders follow it.
    ASSERT_EQ(ZUVOEAHiddenDirEnum(&list), 0);
    ASSERT_EQ(list->nItem, 3);
    EXPECT_STREQ(ZUVLCSzListGet(list, 1), "@eaDir");
    EXPECT_STREQ(ZUVLCSzListGet(list, 2), "@tmp");
    ZUVLCSzListFree(list);
    EXPECT_EQ(ZUVOEAHiddenDirEnum(nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

TEST(EaMkdir, CreatesBothLevelsWithRulesOnce)
{
    // The tool is given the folder by its open descriptor: it tells which folder it reached.
    InstallScriptTool(kAclTool, "stat -L -c %i \"$2\" >> /tmp/acl.seen");
    MakeDirs("/volume1/s");
    // With this mask a plain mkdir asking for 0777 would yield 0755, so the mode checks below
    // prove that the mode is set apart from the mkdir.
    umask(022);
    ASSERT_EQ(ZUVOEAMkdir(1, "/volume1/s/@eaDir/a.txt"), 0);
    struct stat st;
    ASSERT_EQ(stat("/volume1/s/@eaDir", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    std::string inodes = std::to_string(st.st_ino) + "\n";
    ASSERT_EQ(stat("/volume1/s/@eaDir/a.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    inodes += std::to_string(st.st_ino) + "\n";
    // The outer folder's inode comes first, so this also fixes the order in which the two levels
    // get their rules.
    EXPECT_EQ(ReadFile("/tmp/acl.seen"), inodes);
    auto calls = ToolCalls(kAclTool);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args.at(0), "-set-eadir-acl");

    // An existing folder is success and gets no second run of the tool.
    EXPECT_EQ(EAMkdirOne("/volume1/s/@eaDir"), 0);
    EXPECT_EQ(ToolCalls(kAclTool).size(), 2u);

    EXPECT_EQ(ZUVOEAMkdir(1, "nodir"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    // Only "@eaDir" and the folder in it are made; a missing folder above them is an error.
    EXPECT_EQ(ZUVOEAMkdir(0, "/volume1/missing/@eaDir/x"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3C00);
    ClearSyslog();
    EXPECT_EQ(ZUVOEAMkdir(0, nullptr), -1);
    // The text is compared literally, spelling included, so a change to the log message must be
    // made here too.
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != szEADirPath)=[0]"));
}

namespace {

// Turns the folder just made into something else at the moment between its mkdir and its rules, as a user
// may in the "@eaDir" folder that every user writes.
void (*gSwap)(const char *path) = nullptr;

// The hook is called with the name of the point reached, so it acts only at the one between the
// mkdir and the rules.
void SwapMadeFolder(const char *point, const char *path)
{
    if (gSwap != nullptr && std::strcmp(point, zuvo::platform::kRaceEaMkdirMade) == 0) {
        gSwap(path);
    }
}

} // namespace

// Each row replaces the new folder in mid-call and expects EAMkdirOne to fail, the replacement to
// keep its mode and the ACL tool not to run.
TEST(EaMkdir, AFolderSwappedAfterItsMkdirGetsNoRules)
{
    InstallTool(kAclTool);
    MakeDirs("/volume1/s/@eaDir", 0777);
    WriteFile("/etc/victim", "root only", 0600);
    MakeDirs("/etc/victims", 0700);
    struct Case {
        const char *what;
        // A plain function pointer, so the rows' lambdas can capture nothing and get the folder's
        // path as their argument.
        void (*swap)(const char *path);
        const char *left; // what stands at the name afterwards, untouched
        mode_t mode;
    } cases[] = {
        {"a link to root's file", [](const char *p) { EXPECT_TRUE(rmdir(p) == 0 && symlink("/etc/victim", p) == 0); },
         "/etc/victim", 0600},
        {"a link to root's folder",
         [](const char *p) { EXPECT_TRUE(rmdir(p) == 0 && symlink("/etc/victims", p) == 0); }, "/etc/victims", 0700},
        {"a folder of another user",
         [](const char *p) {
             EXPECT_EQ(rmdir(p), 0);
             PlantForeignDir(p);
         },
         nullptr, 0777},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every row needs a fresh name: EAMkdirOne would find an earlier row's leftover standing
        // there and not reach the swap.
        const std::string path = "/volume1/s/@eaDir/f" + std::to_string(n++);
        if (c.left == nullptr && !HaveForeignDir()) {
            continue; // marked below, once the other rows ran
        }
        gSwap = c.swap;
        zuvo::platform::RacePointHookSet(SwapMadeFolder);
        EXPECT_EQ(EAMkdirOne(path.c_str()), -1);
        EXPECT_EQ(ZUVLCErrGet(), 0x3C00);
        zuvo::platform::RacePointHookSet(nullptr);
        struct stat st;
        // For the link rows this looks at the link's target, otherwise at the planted folder
        // itself.
        ASSERT_EQ(stat(c.left != nullptr ? c.left : path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        if (c.left != nullptr) {
            // lstat does not follow the link, so it shows what stands at the name itself.
            EXPECT_EQ(lstat(path.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the planted entry is left alone";
        } else {
            EXPECT_NE(st.st_uid, 0u);
            ::umount2(path.c_str(), MNT_DETACH);
        }
        EXPECT_TRUE(ToolCalls(kAclTool).empty());
    }
    EXPECT_EQ(ReadFile("/etc/victim"), "root only");
    SkipWithoutForeignDir();
}

// A link a user put where a metadata folder belongs, in a folder every user may write, is no folder: a side
// file created for the path is not made through it in a folder of root's.
TEST(EaOpen, LinkStandingForTheMetadataFolderIsNotCreatedThrough)
{
    InstallTool(kAclTool);
    MakeDirs("/etc/victims", 0700);
    WriteFile("/volume1/s/c.txt", "data");
    MakeDirs("/volume1/s/@eaDir", 0777);
    // Type 0 would create the side file inside "c.txt", so the link stands at the inner level here
    // and at "@eaDir" itself in the second half.
    ASSERT_EQ(symlink("/etc/victims", "/volume1/s/@eaDir/c.txt"), 0);
    EXPECT_EQ(ZUVOEAOpen(0, "/volume1/s/c.txt", "ZUVO@Thumb", O_RDWR | O_CREAT), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3C00);
    // The same for the "@eaDir" folder itself, in a folder of the share.
    WriteFile("/volume1/s/t/d.txt", "data");
    ASSERT_EQ(symlink("/etc/victims", "/volume1/s/t/@eaDir"), 0);
    EXPECT_EQ(ZUVOEAOpen(1, "/volume1/s/t/d.txt", "ZuvoEAStream", O_RDWR | O_CREAT), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3C00);
    EXPECT_EQ(ListDir("/etc/victims"), std::vector<std::string>{});
}

TEST(EaOpen, CreatesFolderAndSideFile)
{
    InstallTool("/usr/zuvo/bin/zuvoacltool");
    MakeDirs("/volume1/s");
    WriteFile("/volume1/s/a.txt", "data");
    // Without O_CREAT a missing side file is just a failure, and no "@eaDir" is made on the way.
    int fd = ZUVOEAOpen(1, "/volume1/s/a.txt", "ZuvoEAStream", O_RDWR);
    EXPECT_EQ(fd, -1);
    EXPECT_FALSE(Exists("/volume1/s/@eaDir"));
    fd = ZUVOEAOpen(1, "/volume1/s/a.txt", "ZuvoEAStream", O_RDWR | O_CREAT);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(Exists("/volume1/s/@eaDir/a.txt@ZuvoEAStream"));
    // For the share's own folder the metadata sits one level up, in the volume's "@eaDir". The
    // link planted in "/volume1/@eaDir/s" further down relies on this call having made that
    // folder.
    fd = ZUVOEAOpen(0, "/volume1/s", "ZUVO@file_index_queue", O_RDWR | O_CREAT);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(Exists("/volume1/@eaDir/s/ZUVO@file_index_queue"));

    // Links planted in the folder every user may write: neither followed to create nor to truncate.
    ASSERT_EQ(symlink("/volume1/planted", "/volume1/s/@eaDir/b.txt@ZuvoEAStream"), 0);
    WriteFile("/volume1/s/b.txt", "data");
    // The link's target does not exist, so an open that followed it would create
    // "/volume1/planted".
    EXPECT_EQ(ZUVOEAOpen(1, "/volume1/s/b.txt", "ZuvoEAStream", O_RDWR | O_CREAT), -1);
    EXPECT_FALSE(Exists("/volume1/planted"));
    WriteFile("/volume1/victim", "keep", 0600);
    ASSERT_EQ(symlink("/volume1/victim", "/volume1/@eaDir/s/ZUVO@.fileindexdb"), 0);
    // O_TRUNC through the link would empty the victim, so its unchanged text shows the open
    // stopped at the link.
    EXPECT_EQ(ZUVOEAOpen(0, "/volume1/s", "ZUVO@.fileindexdb", O_RDWR | O_CREAT | O_TRUNC), -1);
    EXPECT_EQ(ReadFile("/volume1/victim"), "keep");
}

} // namespace
