/*
 * Exercises the file status calls on files built through the sandbox helpers: existence and
 * directory checks, listing, touch, temporary files, stat records, creation times and time
 * setting. A test lays out files and links, makes the call, then compares the return value, the
 * code from ZUVLCErrGet and, where logging matters, the captured syslog lines. The error code and
 * the syslog capture outlive a single call, so tests clear them with ZUVLCErrSet and ClearSyslog
 * ahead of checks that depend on a fresh state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/stat/stat_internal.h"
#include "platform/stat.h"
#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvocore/stat.h"
#include "zuvocore/szlist.h"

using namespace zuvo::test;

namespace {

// The target is stored as plain text and need not exist, which lets tests build dangling and
// relative links. ASSERT_EQ returns only from this helper, so the calling test carries on after a
// failure here.
void Symlink(const std::string &target, const std::string &link)
{
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
}

struct ListFree {
    void operator()(ZUVLSZLIST *p) const { ZUVLCSzListFree(p); }
};
using List = std::unique_ptr<ZUVLSZLIST, ListFree>;

// Directory order is unspecified, so the items are sorted before comparison. The order is by byte
// value: '#' comes before 'U', which comes before 'a', and the expected lists must be written that
// way.
std::vector<std::string> Items(const ZUVLSZLIST *pList)
{
    std::vector<std::string> items;
    for (int i = 0; i < pList->nItem; i++) {
        items.emplace_back(ZUVLCSzListGet(pList, i));
    }
    std::sort(items.begin(), items.end());
    return items;
}

// A file system without creation times: the stand-in reads an explicit creation time of 0 as "none".
void ForgetCreateTime(const std::string &path)
{
    // The call takes three slots: access, modification, creation. Only slot 2 counts for the
    // creation flag, and it is zero here.
    struct timespec none[3] = {};
    ASSERT_EQ(ZUVLCFileUTime(path.c_str(), ZUVLC_UTIME_CREATE, none), 0);
}

} // namespace

TEST(FileExist, RegularFilesOnlyWithLinksFollowed)
{
    WriteFile("/tmp/t/file", "x");
    MakeDirs("/tmp/t/dir");
    Symlink("/tmp/t/file", "/tmp/t/to-file");
    Symlink("/tmp/t/gone", "/tmp/t/dangling");
    Symlink("/tmp/t/dir", "/tmp/t/to-dir");
    // The two expected values are never both 1. A link takes the answer of its target, so a
    // dangling one gets 0 from both calls, just like a missing path.
    struct Case {
        const char *path;
        int exist;
        int dir;
    } cases[] = {{"/tmp/t/file", 1, 0},   {"/tmp/t/to-file", 1, 0},  {"/tmp/t/dir", 0, 1},
                 {"/tmp/t/to-dir", 0, 1}, {"/tmp/t/dangling", 0, 0}, {"/tmp/t/missing", 0, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(ZUVLCFileExist(c.path), c.exist) << c.path;
        // Cleared first so that the check below can tell a plain "no" from a refused argument: a
        // missing path or a regular file gives 0 and records no error.
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVLCFileCheckDir(c.path), c.dir) << c.path;
        EXPECT_EQ(ZUVLCErrGet(), 0) << c.path;
    }
    EXPECT_EQ(ZUVLCFileExist(nullptr), 0);
}

TEST(FileCheckDir, RefusesRelativeRootAndNullPaths)
{
    // The root is refused although it is absolute. The cast gives nullptr the same type as the
    // literals, without which the list's element type could not be deduced.
    for (const char *path : {"/", "tmp", "t", static_cast<const char *>(nullptr)}) {
        ClearSyslog();
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVLCFileCheckDir(path), 0) << (path ? path : "NULL");
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
        auto texts = SyslogTexts();
        ASSERT_EQ(texts.size(), 1u);
        // The line number comes from the error record, so the test stays valid when the source
        // shifts, and it proves that the log line and the record name the same place.
        std::string suffix = " Parameters error. [0x0D00 file_check_dir.cpp:" + std::to_string(ZUVLCErrGetLine()) + "]";
        // rfind with position 0 can only match at the start, so this is a "begins with" test.
        EXPECT_EQ(texts[0].rfind("file_check_dir.cpp:", 0), 0u) << texts[0];
        EXPECT_TRUE(texts[0].ends_with(suffix)) << texts[0];
    }
    EXPECT_EQ(ZUVLCFileCheckDir("/tmp"), 1);
}

TEST(FileEnumDir, TakesTheAskedKindsAndPatterns)
{
    WriteFile("/etc/d/a.conf", "");
    WriteFile("/etc/d/c.txt", "");
    // This name ends in .conf, yet it is expected only in the listing without a pattern; the
    // pattern cases whose text it contains leave it out.
    WriteFile("/etc/d/#x.conf", "");
    WriteFile("/etc/d/Upper.CONF", "");
    MakeDirs("/etc/d/b.conf");
    Symlink("/etc/d/c.txt", "/etc/d/link.conf");
    // A link whose target is gone is neither a file nor a directory, so no case expects it.
    // link.conf counts as a file because its target is one.
    Symlink("/etc/d/none", "/etc/d/dangling.conf");
    // In the flags, 0x40 asks for directories and 0x80 for regular files; with neither, both kinds
    // are taken. Bit 4 ties the pattern to the end of the name and 2 to its beginning, without
    // them it may stand anywhere, and 0x400 ignores case. So 0x80 | 4 with ".conf" drops b.conf, a
    // directory, and Upper.CONF, whose case differs.
    struct Case {
        const char *name;
        const char *pattern;
        int flags;
        std::vector<std::string> expected;
    } cases[] = {
        {"files ending .conf", ".conf", 0x80 | 4, {"a.conf", "link.conf"}},
        {"directories", nullptr, 0x40, {"b.conf"}},
        {"both kinds without flags", nullptr, 0, {"#x.conf", "Upper.CONF", "a.conf", "b.conf", "c.txt", "link.conf"}},
        {"both kinds containing conf", "conf", 0x40 | 0x80, {"a.conf", "b.conf", "link.conf"}},
        {"beginning with", "a.", 2, {"a.conf"}},
        {"caseless ending", ".conf", 0x80 | 4 | 0x400, {"Upper.CONF", "a.conf", "link.conf"}},
    };
    for (const Case &c : cases) {
        List list(ZUVLCSzListAlloc(0));
        // The call receives the address of the pointer and may change it. The owner lets go
        // beforehand and takes back whatever p holds afterwards; otherwise it could free a stale
        // block.
        ZUVLSZLIST *p = list.release();
        int n = ZUVLCFileEnumDir("/etc/d", c.pattern, &p, c.flags);
        list.reset(p);
        EXPECT_EQ(n, static_cast<int>(c.expected.size())) << c.name;
        EXPECT_EQ(Items(list.get()), c.expected) << c.name;
    }

    // The count covers what the list held before.
    List list(ZUVLCSzListAlloc(0));
    ZUVLSZLIST *p = list.release();
    ZUVLCSzListPush(&p, "earlier");
    // One item pushed earlier plus the directory b.conf gives 2.
    EXPECT_EQ(ZUVLCFileEnumDir("/etc/d", nullptr, &p, 0x40), 2);
    list.reset(p);

    // The list owns the block again while p still points to it, so these failing calls have to
    // leave the pointer as it is. A directory that cannot be opened has its own code, distinct
    // from a bad argument.
    EXPECT_EQ(ZUVLCFileEnumDir("/etc/none", nullptr, &p, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
    // A value of -1 has every bit set and is refused as a bad parameter before it can select
    // anything.
    EXPECT_EQ(ZUVLCFileEnumDir("/etc/d", nullptr, &p, -1), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_EQ(ZUVLCFileEnumDir(nullptr, nullptr, &p, 0), -1);
    EXPECT_EQ(ZUVLCFileEnumDir("/etc/d", nullptr, nullptr, 0), -1);
}

TEST(FileTouch, CreatesEmptyKeepsExistingAndFailsOtherwise)
{
    EXPECT_EQ(ZUVLCFileTouch("/tmp/new"), 0);
    EXPECT_EQ(ReadFile("/tmp/new"), "");
    WriteFile("/tmp/kept", "content");
    EXPECT_EQ(ZUVLCFileTouch("/tmp/kept"), 0);
    EXPECT_EQ(ReadFile("/tmp/kept"), "content");

    MakeDirs("/tmp/a-dir");
    ClearSyslog();
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCFileTouch("/tmp/a-dir"), -1);
    // A failed open is reported through the return value and the syslog only; the error code stays
    // 0. A null path, further down, does record a code.
    EXPECT_EQ(ZUVLCErrGet(), 0);
    auto texts = SyslogTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(" file exist: /tmp/a-dir, errno=Is a directory"), std::string::npos) << texts[0];

    // A FIFO nobody reads fails at once instead of hanging the caller.
    ASSERT_EQ(mkfifo("/tmp/fifo", 0644), 0);
    EXPECT_EQ(ZUVLCFileTouch("/tmp/fifo"), -1);

    EXPECT_EQ(ZUVLCFileTouch(nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(FileTouch, NeverCreatesAFileThroughALinkThatPointsNowhere)
{
    // A link to a regular file counts as that file; a dangling one planted in /tmp must not make its target.
    WriteFile("/etc/real", "content");
    ASSERT_EQ(symlink("/etc/real", "/tmp/to-real"), 0);
    EXPECT_EQ(ZUVLCFileTouch("/tmp/to-real"), 0);
    EXPECT_EQ(ReadFile("/etc/real"), "content");

    ASSERT_EQ(symlink("/etc/planted", "/tmp/dangling"), 0);
    // The return value alone would not prove enough: the call could fail after creating the
    // target, so the target's absence is checked as well.
    EXPECT_EQ(ZUVLCFileTouch("/tmp/dangling"), -1);
    EXPECT_FALSE(Exists("/etc/planted"));
}

TEST(FileTempfileOpen, MakesAPrivateFileFromTheTemplate)
{
    WriteFile("/etc/smb.conf", "old");
    // A writable array is needed because the call replaces the X characters in place, and the
    // caller learns the real file name from it.
    char name[] = "/etc/smb.conf.XXXXXX";
    FILE *fp = ZUVLCFileTempfileOpen(name);
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(std::string(name).rfind("/etc/smb.conf.", 0), 0u);
    EXPECT_EQ(std::string(name).find("XXXXXX"), std::string::npos);
    EXPECT_EQ(std::fputs("new", fp), 1);
    // Closing flushes the buffered text; reading the file back before this could find it empty.
    EXPECT_EQ(std::fclose(fp), 0);
    EXPECT_EQ(ReadFile(name), "new");
    struct stat st {};
    ASSERT_EQ(stat(name, &st), 0);
    // The mask removes the file type bits, leaving read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The template must end in the X characters. One without them fails with the same code as a
    // template in a missing directory.
    char bad[] = "/etc/smb.conf.tmp";
    EXPECT_EQ(ZUVLCFileTempfileOpen(bad), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
    char noDir[] = "/etc/none/x.XXXXXX";
    EXPECT_EQ(ZUVLCFileTempfileOpen(noDir), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
    EXPECT_EQ(ZUVLCFileTempfileOpen(nullptr), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(FileStat, FillsOnlyWhatTheFlagsAsk)
{
    WriteFile("/tmp/f", "12345", 0640);
    struct stat host {};
    ASSERT_EQ(stat("/tmp/f", &host), 0);

    ZUVOSTAT st;
    // Filling the record with a known byte makes untouched fields recognisable: a 4-byte field
    // still reads 0x5A5A5A5A and an 8-byte one repeats the byte eight times.
    memset(&st, 0x5A, sizeof(st));
    ASSERT_EQ(ZUVLCFileStat("/tmp/f", ZUVOST_FLAG_STAT, &st), 0);
    EXPECT_EQ(st.st_size, 5);
    EXPECT_EQ(st.st_mode, host.st_mode);
    EXPECT_EQ(st.st_ino, host.st_ino);
    EXPECT_EQ(st.st_uid, host.st_uid);
    EXPECT_EQ(st.st_mtim.tv_sec, host.st_mtim.tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, host.st_mtim.tv_nsec);
    EXPECT_EQ(st.st_dosattr, 0x5A5A5A5Au) << "the attribute word was not asked for";

    memset(&st, 0x5A, sizeof(st));
    ASSERT_EQ(ZUVLCFileStat("/tmp/f", ZUVOST_FLAG_CREATE_TIME | ZUVOST_FLAG_DOS_ATTR, &st), 0);
    EXPECT_EQ(st.st_size, 0x5A5A5A5A5A5A5A5All) << "the stat fields were not asked for";
    EXPECT_EQ(st.st_dosattr, 0u);
    // The file was made just now: its creation time is the file system's birth time.
    EXPECT_LE(std::abs(st.st_crtim.tv_sec - host.st_mtim.tv_sec), 2);
}

TEST(FileStat, CreationTimeSetAndDosAttributesComeBack)
{
    WriteFile("/tmp/f", "x");
    // Slots are access, modification, creation. The values all differ, so a mix-up of slots or of
    // seconds and nanoseconds would show.
    struct timespec times[3] = {{1000, 1}, {2000, 2}, {1500000000, 123456789}};
    ASSERT_EQ(ZUVLCFileUTime("/tmp/f", ZUVLC_UTIME_ACCESS_MODIFY | ZUVLC_UTIME_CREATE, times), 0);
    int fd = open("/tmp/f", O_RDWR);
    ASSERT_GE(fd, 0);
    // The attributes are written after the creation time, so the checks below also prove that
    // storing them keeps the time set before.
    ASSERT_EQ(zuvo::platform::SetDosAttr(fd, ZUVO_DOS_ATTR_ARCHIVE | ZUVO_DOS_ATTR_HIDDEN), 0);

    ZUVOSTAT st{};
    ASSERT_EQ(ZUVLCFileFStat(fd, ZUVOST_FLAG_STAT | ZUVOST_FLAG_DOS_ATTR | ZUVOST_FLAG_CREATE_TIME, &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1000);
    EXPECT_EQ(st.st_atim.tv_nsec, 1);
    EXPECT_EQ(st.st_mtim.tv_sec, 2000);
    EXPECT_EQ(st.st_crtim.tv_sec, 1500000000);
    EXPECT_EQ(st.st_crtim.tv_nsec, 123456789);
    EXPECT_EQ(st.st_dosattr, static_cast<unsigned>(ZUVO_DOS_ATTR_ARCHIVE | ZUVO_DOS_ATTR_HIDDEN));
    close(fd);

    struct timespec created {};
    // With no record given, the call obtains the times itself; the 0 asks for an exact-case
    // lookup.
    ASSERT_EQ(ZUVLCFileCreateTimeGet("/tmp/f", nullptr, 0, &created), 0);
    EXPECT_EQ(created.tv_sec, 1500000000);
    EXPECT_EQ(created.tv_nsec, 123456789);
}

TEST(FileStat, CreationTimeFallsBackToTheEarliestTime)
{
    // The fallback takes the earlier of modification and change, then access if that is set and
    // earlier still. For access 100, modification 50 and change 70 the result is 50; for 0, 90 and
    // 80 it is 80, since an access time of 0 or -1 means unset.
    struct Case {
        const char *name;
        time_t access, modify, change;
        time_t expected;
    } cases[] = {
        {"modification earliest", 100, 50, 70, 50},
        {"access unset (0) is never chosen", 0, 90, 80, 80},
        {"access unset (-1) is never chosen", -1, 90, 80, 80},
        {"access earliest", 10, 90, 80, 10},
        {"tie goes to modification", 100, 60, 60, 60},
    };
    for (const Case &c : cases) {
        ZUVOSTAT st{};
        st.st_atim = {c.access, 0};
        st.st_mtim = {c.modify, 5};
        st.st_ctim = {c.change, 5};
        struct timespec t {};
        ZUVLIFileStatCreateTime(&st, &t);
        EXPECT_EQ(t.tv_sec, c.expected) << c.name;
    }

    // On a file without a creation time, through the calls.
    WriteFile("/tmp/old", "x");
    // The creation flag is not passed below, so the third slot is ignored. With access at 900,
    // modification at 50 and a recent change time, the fallback must give 50.
    struct timespec times[3] = {{900, 0}, {50, 0}, {0, 0}};
    ASSERT_EQ(ZUVLCFileUTime("/tmp/old", ZUVLC_UTIME_ACCESS_MODIFY, times), 0);
    ForgetCreateTime("/tmp/old");
    ZUVOSTAT st{};
    ASSERT_EQ(ZUVLCFileStat("/tmp/old", ZUVOST_FLAG_STAT | ZUVOST_FLAG_CREATE_TIME, &st), 0);
    EXPECT_EQ(st.st_crtim.tv_sec, 50);
    // Without flag 1 the times are fetched apart, and the caller's stat fields stay as they were.
    ZUVOSTAT bare{};
    ASSERT_EQ(ZUVLCFileLStat("/tmp/old", ZUVOST_FLAG_CREATE_TIME, &bare), 0);
    EXPECT_EQ(bare.st_crtim.tv_sec, 50);
    // The file holds one byte, so a size of 0 can only be the initial value: the times fetched
    // internally did not leak into the caller's record.
    EXPECT_EQ(bare.st_size, 0);
    EXPECT_EQ(bare.st_mtim.tv_sec, 0);

    struct timespec created {};
    ASSERT_EQ(ZUVLCFileCreateTimeGet("/tmp/old", nullptr, 0, &created), 0);
    EXPECT_EQ(created.tv_sec, 50);
    // The caller's own record decides when it gives one.
    ZUVOSTAT given{};
    // These times yield 300, while the file's own would yield 50, so the result shows which source
    // was used.
    given.st_atim = {300, 0};
    given.st_mtim = {400, 0};
    given.st_ctim = {500, 0};
    ASSERT_EQ(ZUVLCFileCreateTimeGet("/tmp/old", &given, 0, &created), 0);
    EXPECT_EQ(created.tv_sec, 300);
}

TEST(FileStat, LooksPathsUpWithoutCaseOnlyWhenAsked)
{
    WriteFile("/tmp/Share/Ärger/FoO.txt", "x");
    // The target is relative and resolves against the directory of the link, not the working
    // directory.
    Symlink("FoO.txt", "/tmp/Share/Ärger/LiNk");
    struct stat host {};
    ASSERT_EQ(stat("/tmp/Share/Ärger/FoO.txt", &host), 0);

    ZUVOSTAT st{};
    // Folding reaches beyond ASCII: "ärger" finds "Ärger". The next call shows that it covers each
    // path component, /TMP included.
    ASSERT_EQ(ZUVLCFileStatCaseless("/tmp/share/ärger/foo.TXT", ZUVOST_FLAG_STAT, &st), 0);
    EXPECT_EQ(st.st_ino, host.st_ino);
    ASSERT_EQ(ZUVLCFileLStatCaseless("/TMP/SHARE/ÄRGER/link", ZUVOST_FLAG_STAT, &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(ZUVLCFileLStat("/tmp/Share/Ärger/LiNk", ZUVOST_FLAG_STAT, &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(ZUVLCFileStat("/tmp/Share/Ärger/LiNk", ZUVOST_FLAG_STAT, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    struct timespec created {};
    EXPECT_EQ(ZUVLCFileCreateTimeGet("/tmp/share/ÄRGER/foo.txt", nullptr, 1, &created), 0);

    ZUVLCErrSet(0);
    // The path that just worked caselessly fails here, so the exact call does not fall back to a
    // caseless search.
    EXPECT_EQ(ZUVLCFileStat("/tmp/share/ärger/foo.TXT", ZUVOST_FLAG_STAT, &st), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_READ);
    EXPECT_EQ(ZUVLCFileCreateTimeGet("/tmp/share/ÄRGER/foo.txt", nullptr, 0, &created), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_READ);
    EXPECT_EQ(ZUVLCFileStatCaseless("/tmp/share/ärger/bar.txt", ZUVOST_FLAG_STAT, &st), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_READ);
}

TEST(FileStat, RefusesBadArgumentsWithTheirCheckLines)
{
    ClearSyslog();
    ZUVOSTAT st{};
    struct timespec t {};
    int fd = open("/tmp", O_RDONLY);
    // The calls run while the table is being initialised, and a braced list is evaluated from left
    // to right. That makes the syslog order equal the table order, and it is why the syslog has to
    // be cleared before this point.
    struct Case {
        const char *name;
        int result;
        int code;
        const char *text;
    } cases[] = {
        {"Stat NULL path", ZUVLCFileStat(nullptr, 1, &st), 0x0D00, "((void *)0) != szFilePath"},
        {"Stat NULL record", ZUVLCFileStat("/tmp", 1, nullptr), 0x0D00, "((void *)0) != pSt"},
        {"Stat caseless flag", ZUVLCFileStat("/tmp", 1 | ZUVOST_IS_CASELESS, &st), 0x0D00,
         "!(flags & ZUVOST_IS_CASELESS)"},
        {"LStat caseless flag", ZUVLCFileLStat("/tmp", 1 | ZUVOST_IS_CASELESS, &st), 0x0D00,
         "!(flags & ZUVOST_IS_CASELESS)"},
        {"StatCaseless NULL path", ZUVLCFileStatCaseless(nullptr, 1, &st), 0x0D00, "((void *)0) != szFilePath"},
        {"LStatCaseless NULL record", ZUVLCFileLStatCaseless("/tmp", 1, nullptr), 0x0D00, "((void *)0) != pSt"},
        {"FStat negative fd", ZUVLCFileFStat(-1, 1, &st), 0x0D00, "0 <= fd"},
        {"FStat NULL record", ZUVLCFileFStat(fd, 1, nullptr), 0x0D00, "NULL != pSt"},
        {"FStat caseless flag", ZUVLCFileFStat(fd, 1 | ZUVOST_IS_CASELESS, &st), 0xD900,
         "!(flags & ZUVOST_IS_CASELESS)"},
        {"CreateTimeGet NULL time", ZUVLCFileCreateTimeGet("/tmp", nullptr, 0, nullptr), 0x0D00, "NULL != pTimeSpec"},
        {"UTime creation without times", ZUVLCFileUTime("/tmp", ZUVLC_UTIME_CREATE, nullptr), 0x0D00,
         "((void *)0) != pTime"},
        {"UTime NULL path", ZUVLCFileUTime(nullptr, 1, &t), 0x0D00, "((void *)0) != szFilePath"},
    };
    // The descriptor must stay open until the table is built, because some cases pass it so that
    // only the argument under test is wrong.
    close(fd);
    // Each call above logged one check line, in order.
    auto texts = SyslogTexts();
    // A fatal check, since the loop below indexes texts by case number.
    ASSERT_EQ(texts.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case &c = cases[i];
        EXPECT_EQ(c.result, -1) << c.name;
        // The text is matched literally, spelling included. It quotes the failed condition
        // followed by its value, 0.
        EXPECT_NE(texts[i].find("Invaild Argument (" + std::string(c.text) + ")=[0]\n"), std::string::npos)
            << c.name << ": " << texts[i];
    }
    // The error record keeps only the latest code, so those set while the table was built are
    // overwritten. The caseless flag on a descriptor is repeated here to see its separate code.
    ZUVLCFileFStat(0, ZUVOST_IS_CASELESS, &st);
    EXPECT_EQ(ZUVLCErrGet(), 0xD900);
    ZUVLCFileUTime("/tmp", ZUVLC_UTIME_CREATE, nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

TEST(FileUTime, SetsTimesOfTheFileOrOfTheLinkItself)
{
    WriteFile("/tmp/target", "x");
    Symlink("/tmp/target", "/tmp/link");
    struct timespec times[3] = {{111, 0}, {222, 0}, {0, 0}};
    ASSERT_EQ(ZUVLCFileUTime("/tmp/link", ZUVLC_UTIME_ACCESS_MODIFY | ZUVLC_UTIME_NOFOLLOW, times), 0);
    struct stat st {};
    ASSERT_EQ(lstat("/tmp/link", &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 222);
    ASSERT_EQ(stat("/tmp/target", &st), 0);
    // This must precede the next call, which follows the link and gives the target that very time.
    EXPECT_NE(st.st_mtim.tv_sec, 222);

    ASSERT_EQ(ZUVLCFileUTime("/tmp/link", ZUVLC_UTIME_ACCESS_MODIFY, times), 0);
    ASSERT_EQ(stat("/tmp/target", &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 111);
    EXPECT_EQ(st.st_mtim.tv_sec, 222);

    // No times: now.
    ASSERT_EQ(ZUVLCFileUTime("/tmp/target", ZUVLC_UTIME_ACCESS_MODIFY, nullptr), 0);
    ASSERT_EQ(stat("/tmp/target", &st), 0);
    EXPECT_GT(st.st_mtim.tv_sec, 1000000000);
}

TEST(FileUTime, FailuresRecordTheirKindAndLogWhenAsked)
{
    struct timespec times[3] = {{1, 0}, {2, 0}, {3, 0}};
    ClearSyslog();
    // Without the log flag a failure leaves only the error code, and the syslog stays empty.
    EXPECT_EQ(ZUVLCFileUTime("/tmp/missing", ZUVLC_UTIME_ACCESS_MODIFY, times), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_SIGNAL_OR_TIMES);
    EXPECT_TRUE(SyslogTexts().empty());

    EXPECT_EQ(ZUVLCFileUTime("/tmp/missing", ZUVLC_UTIME_ACCESS_MODIFY | ZUVLC_UTIME_LOG, times), -1);
    auto texts = SyslogTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(" failed to __NR_utimensat [/tmp/missing], err: No such file or directory"),
              std::string::npos)
        << texts[0];

    ClearSyslog();
    // Setting the creation time takes a different path with its own log text, but records the same
    // error code.
    EXPECT_EQ(ZUVLCFileUTime("/tmp/missing", ZUVLC_UTIME_CREATE | ZUVLC_UTIME_LOG, times), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_SIGNAL_OR_TIMES);
    texts = SyslogTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(" failed to ZUVOUtime [/tmp/missing], err: No such file or directory"), std::string::npos)
        << texts[0];

    // A link cannot carry the attribute that holds a creation time of its own; the target's is set.
    WriteFile("/tmp/created", "x");
    Symlink("/tmp/created", "/tmp/to-created");
    ASSERT_EQ(ZUVLCFileUTime("/tmp/to-created", ZUVLC_UTIME_CREATE, times), 0);
    struct timespec created {};
    ASSERT_EQ(ZUVLCFileCreateTimeGet("/tmp/created", nullptr, 0, &created), 0);
    // The value is the third slot of times, read through the target's own path.
    EXPECT_EQ(created.tv_sec, 3);
}
