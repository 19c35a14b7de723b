/*
 * Covers the share cache, a database in /tmp built from smb.conf, from parsing the sections up to
 * several processes sharing one file. A build writes a temporary file that takes the place of the
 * live one, so the tests compare inode numbers to tell a rebuild from a reuse.
 * ZUVOShareDBCheckAndRebuild answers 0 for a current handle and 1 after it was exchanged, and it
 * takes the handle by address for that reason. Share records are found by upper-cased name, and
 * reserved sections such as [global] are kept as lists of lines beside them. The last group forks
 * children to check the flag on replaced files and the smb lock.
 */
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/domain_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "tests/support/shares_fixture.h"
#include "tests/support/waits_during.h"
#include "zuvocore/bdb.h"
#include "zuvocore/err.h"
#include "zuvocore/lock.h"
#include "zuvocore/szlist.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/sharedb.h"

using namespace zuvo::test;

namespace {

// The live file. The tests truncate, overwrite or remove it directly to see how the next open
// copes.
constexpr char kLive[] = "/tmp/.db.zuvoshare.3827";

// The null check matters: closing a null handle sets the error code 0x0D00, which would replace
// the code of a failed open. Because p is public and passed by address, the destructor closes the
// handle that is current at the end.
struct Box {
    ZUVOSHAREDB *p = nullptr;
    Box() = default;
    explicit Box(ZUVOSHAREDB *db) : p(db) {}
    ~Box()
    {
        if (p != nullptr)
            ZUVOShareDBClose(p);
    }
};

// Frees the record that p holds when the scope ends. Tests reuse one Share for several gets and
// read its fields right after each.
struct Share {
    ZUVOSHARE *p = nullptr;
    ~Share() { ZUVOShareFree(p); }
};

// The enumerations take the list by address, so the destructor frees whatever list p points to at
// the end. Items() copies the strings, and its result outlives the list.
struct List {
    ZUVLSZLIST *p = ZUVLCSzListAlloc(1024);
    ~List() { ZUVLCSzListFree(p); }
    std::vector<std::string> Items() const
    {
        std::vector<std::string> items;
        for (int i = 0; i < p->nItem; ++i)
            items.push_back(ZUVLCSzListGet(p, i));
        return items;
    }
};

// The lines stored for a reserved section ("#" + its upper-cased name), or {"<absent>"}.
std::vector<std::string> ReservedLines(ZUVOSHAREDB *db, const std::string &upper)
{
    const std::string key = "#" + upper;
    void *data = nullptr;
    size_t cb = 0;
    // The length is size() + 1 because the stored key includes its terminating zero, which c_str()
    // supplies.
    if (ZUVLCBdbGet(db->pDb, key.c_str(), static_cast<int>(key.size() + 1), &data, &cb) != 0) {
        ZUVLCBdbFree(data);
        return {"<absent>"};
    }
    ZUVLSZLIST *list = ZUVLCListDBUnpack(data, static_cast<int>(cb));
    ZUVLCBdbFree(data);
    std::vector<std::string> lines;
    // A list that cannot be unpacked gives an empty vector, which stays distinct from the
    // {"<absent>"} of a missing record.
    for (int i = 0; list != nullptr && i < list->nItem; ++i)
        lines.push_back(ZUVLCSzListGet(list, i));
    ZUVLCSzListFree(list);
    return lines;
}

// The record borrows its strings instead of copying them: the casts only fit literals into
// non-const fields. Do not put such a record into a Share, whose destructor would free it, and
// keep the strings alive as long as it is in use.
ZUVOSHARE Template(const char *name, const char *path)
{
    ZUVOSHARE s{};
    s.szName = const_cast<char *>(name);
    s.szPath = const_cast<char *>(path);
    s.fType = ZUVO_SHARE_TYPE_READ;
    s.fBrowseable = 1;
    s.lenEncKey = 32;
    return s;
}

TEST(ShareCache, BuildsTheModelFromSmbConf)
{
    LayOutShareModel();
    Box db(ZUVOShareDBOpenDefault());
    ASSERT_NE(db.p, nullptr) << std::hex << ZUVLCErrGet();
    // The names come sorted without regard to case, which puts Docs between crypt and homes.
    EXPECT_EQ(CachedShareNames(), (std::vector<std::string>{"crypt", "Docs", "homes", "homesick", "music", "photo",
                                                            "satashare", "usbshare1-1", "vault"}));
    // The first item is the section name, followed by its lines without their indentation.
    // Comments and the empty line are kept, so that a later write-back can reproduce them.
    EXPECT_EQ(ReservedLines(db.p, "GLOBAL"), (std::vector<std::string>{"global", "security=user", "workgroup=WORKGROUP",
                                                                       "; a comment of [global]", ""}));
    EXPECT_EQ(ReservedLines(db.p, "PRINTERS"),
              (std::vector<std::string>{"printers", "path=/var/spool/samba", "printable=yes"}));

    Share s;
    // The caller may pass the name in another case; the record still gives the spelling of the
    // file.
    ASSERT_EQ(ZUVOShareDBGet(db.p, "MUSIC", &s.p), 0);
    EXPECT_STREQ(s.p->szName, "music");
    EXPECT_STREQ(s.p->szComment, "Music") << "the comment line above it is skipped, not the share";
    EXPECT_STREQ(s.p->szReadList, "alice");
    ASSERT_EQ(ZUVOShareDBGet(db.p, "vault", &s.p), 0);
    EXPECT_EQ(s.p->flags & ZUVO_SHARE_ENC_MASK, 3u);
    EXPECT_EQ(s.p->lenEncKey, 16);
    ASSERT_EQ(ZUVOShareDBGet(db.p, "Docs", &s.p), 0);
    EXPECT_STREQ(s.p->szInvalidUsers, "alice");
    EXPECT_EQ(ZUVOShareDBGet(db.p, "printers", &s.p), -1) << "a reserved section is no share";
    EXPECT_EQ(ZUVLCErrGet(), 0x1400);

    struct stat st;
    ASSERT_EQ(stat(kLive, &st), 0);
    EXPECT_GE(st.st_size, 8192);
    EXPECT_EQ(ZUVOShareDBCheckAndRebuild(&db.p), 0);
    // The cache remembers the modification time of the smb.conf it was built from; comparing the
    // two is how a later change is noticed. The value is handed out in memory that the caller has
    // to free.
    int32_t *synced = nullptr;
    ASSERT_EQ(ZUVLCBdbConfSyncTimeGet(db.p->pDb, &synced), 0);
    EXPECT_EQ(*synced, 1500000000);
    free(synced);
    EXPECT_EQ(ShareCacheFlag(), 0);
    EXPECT_TRUE(ShareCacheTemporaryFiles().empty());

    // Written back, the reserved sections come out line for line.
    ASSERT_EQ(ZUVOShareDBDump(db.p), 0);
    const std::string text = ReadFile("/usr/zuvo/etc/smb.conf");
    // The write-back puts a tab before each kept line, so the empty one comes out as a tab alone.
    // The reserved sections precede the shares, of which crypt is the first in order.
    EXPECT_TRUE(text.starts_with("[global]\n\tsecurity=user\n\tworkgroup=WORKGROUP\n\t; a comment of [global]\n\t\n"
                                 "[printers]\n\tpath=/var/spool/samba\n\tprintable=yes\n[crypt]\n"))
        << text;
}

// Odd input in smb.conf: what a section says wrong leaves out that section (logged) or that line, never the
// rest of the file.
TEST(ShareCache, OddSectionsAndLines)
{
    // This share is appended to nearly all the texts below. Finding it in the result shows that
    // the build went on after the odd part.
    const std::string ok = "[ok]\n\tpath=/volume1/ok\n";
    // The field shares holds the names expected in cache order, and log a part of the expected
    // message, or null where none is looked for.
    struct Case {
        const char *name;
        std::string text;
        std::vector<std::string> shares;
        const char *log;
    } cases[] = {
        {"a comment, a stray header and a bare word in a share",
         "[keep]\n\t# note\n\t[abc\n\tpath=/volume1/keep\n\tjunk\n\t=nokey\n" + ok,
         {"keep", "ok"},
         "Skip the line [junk] of section[keep]"},
        {"a later duplicate key wins", "[dup]\n\tpath=/volume1/a\n\tpath=/volume1/b\n" + ok, {"dup", "ok"}, nullptr},
        {"blanks around the key, blanks and quotes around the value, and a key of quotes alone",
         "[q]\n\tpath = \"/volume1/q\"\n\t\"\"=x\n" + ok,
         {"ok", "q"},
         "Skip the line [\"\"=x] of section[q]"},
        {"sections that differ only in case: the first stays",
         "[Case]\n\tpath=/volume1/first\n[CASE]\n\tpath=/volume1/second\n" + ok,
         {"Case", "ok"},
         "ZUVOShareDBSet failed. zuvoerr=0x1300"},
        {"blanks around the name",
         "[ spaced ]\n\tpath=/volume1/spaced\n" + ok,
         {"ok"},
         "ShareAllocFromConf [ spaced ] failed. zuvoerr=0x1200"},
        {"a blank inside the name", "[my share]\n\tpath=/volume1/my share\n" + ok, {"my share", "ok"}, nullptr},
        {"a percent sign, copied literally",
         "[50%s%n]\n\tpath=/volume1/x\n" + ok,
         {"ok"},
         "ShareAllocFromConf [50%s%n] failed. zuvoerr=0x1200"},
        {"a name that is not UTF-8", "[bad\xff\xfe]\n\tpath=/volume1/x\n" + ok, {"ok"}, "ZUVOShareDBSet failed."},
        {"a relative path",
         "[rel]\n\tpath=volume1/rel\n" + ok,
         {"ok"},
         "ShareAllocFromConf [rel] failed. zuvoerr=0x9A00"},
        {"a share without keys", "[empty]\n\t# only a comment\n" + ok, {"ok"}, nullptr},
        {"lines before the first section", "path=/volume1/stray\n" + ok, {"ok"}, nullptr},
        {"a last line without newline", "[ok]\n\tpath=/volume1/ok", {"ok"}, nullptr},
    };
    LayOutShareModel("");
    time_t mtime = 1500000000;
    for (const Case &c : cases) {
        // The time grows with each case, so the new text is newer than the cache that the previous
        // case left.
        WriteSmbConf(c.text, ++mtime);
        // Sections that are left out do not fail the build: the result is still 0, and just the
        // list of names and the log show them.
        ASSERT_EQ(ZUVOShareDBRebuild(), 0) << c.name;
        EXPECT_EQ(CachedShareNames(), c.shares) << c.name;
        if (c.log != nullptr) {
            EXPECT_TRUE(SyslogContains(c.log)) << c.name << ": " << c.log;
        }
    }
    Box db(ZUVOShareDBOpenDefault());
    Share s;
    ASSERT_EQ(ZUVOShareDBGet(db.p, "ok", &s.p), 0);
    // The table compares names alone, so the rule for a repeated key is checked here by value: the
    // second path, /volume1/b, is the one stored.
    WriteSmbConf("[dup]\n\tpath=/volume1/a\n\tpath=/volume1/b\n", ++mtime);
    ASSERT_EQ(ZUVOShareDBCheckAndRebuild(&db.p), 1);
    ASSERT_EQ(ZUVOShareDBGet(db.p, "dup", &s.p), 0);
    EXPECT_STREQ(s.p->szPath, "/volume1/b");
}

// Every section the build leaves out is logged as not stored, whether the next header or the end of the
// file closes it, and the build goes on.
TEST(ShareCache, ASectionLeftOutIsLoggedAsNotStored)
{
    // [CASE] is closed by the header of [ok] and [rel] by the end of the file, so both places that
    // store a finished section meet one that is refused.
    LayOutShareModel("[Case]\n\tpath=/volume1/first\n[CASE]\n\tpath=/volume1/second\n[ok]\n\tpath=/volume1/ok\n"
                     "[rel]\n\tpath=volume1/rel\n");
    ASSERT_EQ(ZUVOShareDBRebuild(), 0);
    EXPECT_EQ(CachedShareNames(), (std::vector<std::string>{"Case", "ok"}));
    EXPECT_TRUE(SyslogContains("ShareDBSetOne() failed! zuvoerr=0x1300")) << "closed by the next header";
    EXPECT_TRUE(SyslogContains("ShareDBSetOne() failed! zuvoerr=0x9A00")) << "closed by the end of the file";
}

// The domain items of the lists follow the membership that [global] and the file-service switch tell, and
// every item its cache, in every share of the file alike, the first and the last.
TEST(ShareCache, DomainItemsOfEveryShareFollowTheMembership)
{
    // Both lists hold a domain item among local ones, so the expected strings show what each
    // membership removes and that the local items do not depend on it.
    struct Case {
        const char *name;
        const char *global;
        bool samba;
        const char *readList;
        const char *denied;
    } cases[] = {
        {"a member with the file service", "\tsecurity=ads\n\tworkgroup=CORP\n\trealm=CORP.EXAMPLE\n", true,
         "CORP\\bob,alice,@users", "CORP\\bob,admin"},
        {"a member without the file service", "\tsecurity=ads\n\tworkgroup=CORP\n\trealm=CORP.EXAMPLE\n", false,
         "alice,@users", "admin"},
        {"no member", "\tsecurity=user\n\tworkgroup=CORP\n", true, "alice,@users", "admin"},
        {"a membership that cannot be read", "\tworkgroup=CORP\n", true, "alice,@users", "admin"},
    };
    // Three shares are used so that a membership looked up for one section and then lost or
    // changed for the next would show.
    const char *names[] = {"first", "middle", "last"};
    std::string shares;
    for (const char *name : names) {
        // For a member with the file service, the list nobody,CORP\bob,Alice,@USERS,ghost,@ghosts
        // becomes CORP\bob,alice,@users: unknown names and nobody are dropped, local names take
        // their stored case, and the order is kept. Without the membership CORP\bob goes too.
        shares += std::string("[") + name + "]\n\tpath=/volume1/" + name +
                  "\n\tread list=nobody,CORP\\bob,Alice,@USERS,ghost,@ghosts\n"
                  "\tinvalid users=CORP\\bob,ghost,ADMIN\n";
    }
    LayOutShareModel("");
    time_t mtime = 1500000000;
    for (const Case &c : cases) {
        // The switch has to be set before the rebuild, because the lists are filtered while the
        // cache is built and not when a share is read.
        SetSambaEnabled(c.samba);
        WriteSmbConf(std::string("[global]\n") + c.global + shares, ++mtime);
        ASSERT_EQ(ZUVOShareDBRebuild(), 0) << c.name;
        Box db(ZUVOShareDBOpenDefault());
        ASSERT_NE(db.p, nullptr) << c.name;
        for (const char *name : names) {
            Share s;
            ASSERT_EQ(ZUVOShareDBGet(db.p, name, &s.p), 0) << c.name << ": " << name;
            EXPECT_STREQ(s.p->szReadList, c.readList) << c.name << ": " << name;
            EXPECT_STREQ(s.p->szInvalidUsers, c.denied) << c.name << ": " << name;
        }
    }
}

TEST(ShareCache, SectionNames)
{
    // cb is the size of the buffer with its terminating zero, so "[abcdef]" with 4 gives abc. The
    // name ends at the last closing bracket, but within the part that fits: "[ab]c]" with 5 leaves
    // ab]c after the opening bracket, and its last bracket ends the name at ab.
    const struct {
        const char *line;
        int cb;
        const char *name;
    } cases[] = {
        {"[music]\n", 64, "music"}, {"[a b]", 64, "a b"},
        {"  [x] ]  ", 64, "x] "},   {"no brackets", 64, "no brackets"},
        {"[open", 64, "open"},      {"[%s%n]", 64, "%s%n"},
        {"[abcdef]", 4, "abc"},     {"[ab]c]", 5, "ab"},
    };
    for (const auto &c : cases) {
        // The buffer starts with other text, so a result that was not written or not terminated
        // would show.
        char buf[64] = "junk";
        ASSERT_EQ(ZUVOShareParseSectionName(c.line, buf, c.cb), 0) << c.line;
        EXPECT_STREQ(buf, c.name) << c.line;
    }
    char buf[4];
    EXPECT_EQ(ZUVOShareParseSectionName("[a]", buf, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVOShareParseSectionName(nullptr, buf, 4), -1);
}

TEST(ShareCache, RebuildsWhenTooSmallMissingOrOlderThanSmbConf)
{
    const std::string small = "[global]\n\tsecurity=user\n";
    LayOutShareModel(small);
    {
        Box first(ZUVOShareDBOpenDefault());
        ASSERT_NE(first.p, nullptr);
    }
    struct stat st;
    ASSERT_EQ(stat(kLive, &st), 0);
    ASSERT_GE(st.st_size, 8192) << "even a cache of no share is not taken for a damaged one";
    // A rebuild puts a new file in place, so an unchanged inode number means that the old cache
    // was used again.
    ino_t inode = InodeOf(kLive);
    {
        Box db(ZUVOShareDBOpenDefault());
        EXPECT_EQ(InodeOf(kLive), inode) << "big enough and the sync time of smb.conf: used as it is";
    }
    // A file cut short: one that no longer opens (8191 bytes, no whole pages) and one that opens but is too
    // small to be a whole cache (4096 bytes) are both rebuilt.
    for (const off_t size : {8191, 4096}) {
        ASSERT_EQ(truncate(kLive, size), 0);
        // Held open, the old file keeps its inode number from a file system that would hand it out again.
        int old = open(kLive, O_RDONLY | O_CLOEXEC);
        Box db(ZUVOShareDBOpenDefault());
        // The old file is released after the new cache was opened; closing it earlier would free
        // its inode number for the new file and make the comparison below meaningless.
        close(old);
        ASSERT_NE(db.p, nullptr) << size;
        EXPECT_NE(InodeOf(kLive), inode) << size << " bytes: rebuilt";
        inode = InodeOf(kLive);
    }
    // This message belongs to the second size: a file of 4096 bytes opens, and it is its size that
    // gives it away.
    EXPECT_TRUE(SyslogContains("st_size(/tmp/.db.zuvoshare.3827)=4096, so rebuild db."));
    WriteSmbConf(small + "[video]\n\tpath=/volume1/video\n", 1500000100);
    {
        Box db(ZUVOShareDBOpenDefault());
        ASSERT_NE(db.p, nullptr);
        EXPECT_NE(InodeOf(kLive), inode) << "smb.conf changed: rebuilt";
        Share s;
        EXPECT_EQ(ZUVOShareDBGet(db.p, "VIDEO", &s.p), 0);
    }
    ASSERT_EQ(unlink(kLive), 0);
    Box db(ZUVOShareDBOpenDefault());
    ASSERT_NE(db.p, nullptr) << "a missing live file is rebuilt by the open";
    // The value 2 is written as the flag of the file to stand for a state that the check does not
    // know.
    ASSERT_EQ(ZUVLCBdbDeprecatedSet(db.p->pDb, 2), 0);
    EXPECT_EQ(ZUVOShareDBCheckAndRebuild(&db.p), 2) << "an unknown flag is handed back";
    EXPECT_EQ(ZUVOShareDBCheckAndRebuild(nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

TEST(ShareCache, ADamagedLiveFileIsRebuiltByTheOpen)
{
    LayOutShareModel();
    // With 9000 bytes the file passes the minimum of 8192, so it is the failed open and not the
    // size that has to lead to the rebuild.
    WriteFile(kLive, std::string(9000, 'x'), 0644);
    Box db(ZUVOShareDBOpenDefault());
    ASSERT_NE(db.p, nullptr);
    EXPECT_EQ(CachedShareNames().size(), 9u);
}

// When the build cannot store a section for a reason outside that section, the cache it was to replace
// stays: a cache built without those shares would delete them from smb.conf at the next write-back.
TEST(ShareCache, AFailedBuildKeepsTheOldCacheUnflaggedAndLeavesNoTemporaryFile)
{
    LayOutShareModel();
    Box db(ZUVOShareDBOpenDefault());
    ASSERT_NE(db.p, nullptr);
    const ino_t inode = InodeOf(kLive);
    // No group cache can be built while "/etc/group" is a folder (and /tmp lost the one built before), so no
    // share section can be read.
    ::unlink("/etc/group");
    MakeDirs("/etc/group");
    // Cached groups would let the build succeed without reading /etc/group, so their files are
    // removed as well.
    for (const std::string &name : ListDir("/tmp"))
        if (name.starts_with(".db.group"))
            ::unlink(("/tmp/" + name).c_str());
    // The newer time makes the check attempt a rebuild, and the added share would betray a new
    // cache.
    WriteSmbConf(ModelSmbConf() + "[video]\n\tpath=/volume1/video\n", 1500000100);
    EXPECT_EQ(ZUVOShareDBCheckAndRebuild(&db.p), -1);
    EXPECT_TRUE(SyslogContains("ZUVOShareDBRebuild failed, zuvoerr=0x0900"));
    EXPECT_TRUE(SyslogContains("ShareAllocFromConf [homes] failed. zuvoerr=0x0900"));
    // The same inode, a flag of 0 and still nine names: the failed build neither replaced nor
    // marked the live file, and video is not in it.
    EXPECT_EQ(InodeOf(kLive), inode);
    EXPECT_EQ(ShareCacheFlag(), 0);
    EXPECT_EQ(CachedShareNames().size(), 9u);
    EXPECT_TRUE(ShareCacheTemporaryFiles().empty());
    Share s;
    EXPECT_EQ(ZUVOShareGet("music", &s.p), 0) << "readers still get the old cache";

    // Once groups can be read again, the next check rebuilds.
    RemoveTree("/etc/group");
    // The folder has to go first, as a file cannot be written under its name.
    WriteFile("/etc/group", "users:x:100:alice,admin\n");
    EXPECT_EQ(ZUVOShareDBCheckAndRebuild(&db.p), 1);
    EXPECT_EQ(ZUVOShareDBGet(db.p, "video", &s.p), 0);
}

TEST(ShareCache, WithoutAnyCacheAFailedBuildFailsTheOpen)
{
    LayOutShareModel();
    ::unlink("/etc/group");
    MakeDirs("/etc/group");
    // With no older cache to fall back on, the failure of the build reaches the caller as a null
    // handle, and no partly built live file is left.
    EXPECT_EQ(ZUVOShareDBOpenDefault(), nullptr);
    EXPECT_TRUE(SyslogContains("share db is still not ready after rebuild"));
    EXPECT_FALSE(Exists(kLive));
    Share s;
    EXPECT_EQ(ZUVOShareGet("music", &s.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
    EXPECT_TRUE(ShareCacheTemporaryFiles().empty());
}

TEST(ShareCache, NeverTakesOverALeftoverTemporaryFile)
{
    LayOutShareModel("[mallory]\n\tpath=/volume1/mallory\n");
    // The name ends in the pid of this process, so it is a name that the rebuild further down
    // could meet for its own temporary file.
    const std::string tmp = "/tmp/.db.zuvoshare.tmp." + std::to_string(getpid());
    Box leftover;
    ASSERT_EQ(ZUVOShareDBOpen(&leftover.p, tmp.c_str()), 1) << "another path is created and built";
    ZUVOShareDBClose(leftover.p);
    // The handle was closed by hand, so the pointer is cleared to keep the destructor from closing
    // it a second time.
    leftover.p = nullptr;
    // The new text has no mallory section, so finding that share later would mean that records of
    // the leftover file were carried over.
    WriteSmbConf(ModelSmbConf(), 1500000100);
    Box db(ZUVOShareDBOpenDefault());
    ASSERT_NE(db.p, nullptr);
    const std::vector<std::string> names = CachedShareNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "mallory"), 0);
    EXPECT_EQ(names.size(), 9u);
    EXPECT_TRUE(ShareCacheTemporaryFiles().empty());
}

TEST(ShareCacheRecords, SetGetDeleteAndExists)
{
    LayOutShareModel();
    Box db(ZUVOShareDBOpenDefault());
    ASSERT_NE(db.p, nullptr);
    Share s;

    // The second argument of ZUVOShareDBSet is the name the share had before. Null means a new
    // share, and then a record under the same upper-cased key is a conflict, whatever its case.
    ZUVOSHARE other = Template("Music", "/volume1/other");
    EXPECT_EQ(ZUVOShareDBSet(db.p, nullptr, &other), -1) << "a new share whose name exists in other case";
    EXPECT_EQ(ZUVLCErrGet(), 0x1300);

    ZUVOSHARE changed = Template("music", "/volume1/music");
    changed.szComment = const_cast<char *>("changed");
    ASSERT_EQ(ZUVOShareDBSet(db.p, "music", &changed), 0) << "a change passes its own name";
    ASSERT_EQ(ZUVOShareDBGet(db.p, "music", &s.p), 0);
    EXPECT_STREQ(s.p->szComment, "changed");

    // The old name exists but the new one belongs to another share, so the change is refused and
    // both records must stay as they were.
    ZUVOSHARE onto = Template("photo", "/volume1/music");
    EXPECT_EQ(ZUVOShareDBSet(db.p, "music", &onto), -1) << "a rename onto another share";
    EXPECT_EQ(ZUVLCErrGet(), 0x1300);
    ASSERT_EQ(ZUVOShareDBGet(db.p, "photo", &s.p), 0);
    EXPECT_STREQ(s.p->szPath, "/volume2/photo") << "the other share is untouched";
    ASSERT_EQ(ZUVOShareDBGet(db.p, "music", &s.p), 0);

    // The relative path makes the new record invalid. The old one must not be deleted before the
    // new one is known to be storable, or the share would be lost.
    ZUVOSHARE refused = Template("tunes", "relative/path");
    EXPECT_EQ(ZUVOShareDBSet(db.p, "music", &refused), -1) << "a record that cannot be stored";
    EXPECT_EQ(ZUVLCErrGet(), 0x9A00);
    EXPECT_EQ(ZUVOShareDBGet(db.p, "music", &s.p), 0) << "the old record stays";

    ZUVOSHARE renamed = Template("Tunes", "/volume1/tunes");
    ASSERT_EQ(ZUVOShareDBSet(db.p, "music", &renamed), 0);
    EXPECT_EQ(ZUVOShareDBGet(db.p, "music", &s.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x1400);
    ASSERT_EQ(ZUVOShareDBGet(db.p, "TUNES", &s.p), 0);
    // Old and new name share one key here, so the share must not be taken for a conflict with
    // itself.
    ZUVOSHARE recased = Template("TUNES", "/volume1/tunes");
    ASSERT_EQ(ZUVOShareDBSet(db.p, "Tunes", &recased), 0) << "a rename that only changes case";

    char name[16];
    EXPECT_EQ(ZUVOShareDBCheckExists(db.p, "TUNES", 5, name, sizeof name), 1);
    EXPECT_STREQ(name, "TUNES");
    EXPECT_EQ(ZUVOShareDBCheckExists(db.p, "PHOTO", 5, nullptr, 0), 1);
    // "photo" needs 6 bytes with its zero. The buffer of 4 comes back empty and not cut off, and
    // the result is 0 as for an absent share, with 0x4000 as the code.
    char small[4] = "xyz";
    EXPECT_EQ(ZUVOShareDBCheckExists(db.p, "PHOTO", 5, small, sizeof small), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x4000);
    EXPECT_STREQ(small, "");
    // This function uses the name as it is given, so callers have to upper-case it first, whereas
    // get and delete accept another spelling.
    EXPECT_EQ(ZUVOShareDBCheckExists(db.p, "photo", 5, nullptr, 0), 0) << "the key is the upper-cased name";
    EXPECT_EQ(ZUVLCErrGet(), 0x1400);
    // A null buffer is accepted with size 0, when just the existence is asked for; with another
    // size it is an argument error.
    EXPECT_EQ(ZUVOShareDBCheckExists(db.p, "PHOTO", 5, nullptr, 4), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);

    EXPECT_EQ(ZUVOShareDBDelete(db.p, "Photo"), 0);
    EXPECT_EQ(ZUVOShareDBDelete(db.p, "Photo"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x1400);
    EXPECT_EQ(ZUVOShareDBClose(nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

TEST(ShareCacheEnum, TypeMasks)
{
    LayOutShareModel();
    // The bits can be combined: 0x307 is 0x1 + 0x2 + 0x4 + 0x100 + 0x200 and selects all nine
    // shares, while 0x6 joins the results of 0x2 and 0x4. The encrypted shares vault and crypt
    // answer to 0x100 and 0x200 and are absent from 0x1.
    const struct {
        int mask;
        std::vector<std::string> names;
    } cases[] = {
        {0x307, {"crypt", "Docs", "homes", "homesick", "music", "photo", "satashare", "usbshare1-1", "vault"}},
        {0x1, {"Docs", "homes", "homesick", "music", "photo"}},
        {0x2, {"usbshare1-1"}},
        {0x4, {"satashare"}},
        {0x6, {"satashare", "usbshare1-1"}},
        {0x100, {"vault"}},
        {0x200, {"crypt"}},
        {0x300, {"crypt", "vault"}},
        {0x8, {}},
    };
    for (const auto &c : cases) {
        List list;
        EXPECT_EQ(ZUVOShareEnum(&list.p, c.mask), static_cast<int>(c.names.size())) << c.mask;
        EXPECT_EQ(list.Items(), c.names) << c.mask;
    }
    // These masks are refused with -1, unlike 0x8 above, which is accepted and finds nothing.
    for (int mask : {0, 0x400, -1}) {
        List list;
        EXPECT_EQ(ZUVOShareEnum(&list.p, mask), -1) << mask;
        EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    }
    ZUVOSHARE usbBelow = Template("sub", "/volumeUSB1/usbshare1-1/sub");
    // A match is 0 and a mismatch -1. A share in a subfolder of a USB volume counts as an ordinary
    // one, so it fails 0x2 and matches 0x1.
    EXPECT_EQ(ZUVOShareDBEnumTypeMatched(&usbBelow, 0x2), -1) << "a USB share is the root of its volume";
    EXPECT_EQ(ZUVOShareDBEnumTypeMatched(&usbBelow, 0x1), 0);
    EXPECT_EQ(ZUVOShareDBEnumTypeMatched(nullptr, 0x1), -1);
}

// The counters are globals because the table takes plain function pointers, and a lambda converts
// to one only if it captures nothing.
int g_begins = 0;
int g_ends = 0;

TEST(ShareCacheEnum, OperationTable)
{
    LayOutShareModel();
    Box db(ZUVOShareDBOpenDefault());
    ASSERT_NE(db.p, nullptr);
    List list;
    // The begin function returns the number that its argument points to, where 0 lets the walk go
    // on. The filter returns 0 to keep a share, here those starting with h. The end function just
    // counts.
    const ZUVOSHAREDB_ENUM_OPS counted = {
        [](const ZUVOSHAREDB_ENUM_OPS *, void *arg) { return ++g_begins, *static_cast<int *>(arg); },
        [](const ZUVOSHAREDB_ENUM_OPS *, const ZUVOSHARE *s, void *) { return s->szName[0] == 'h' ? 0 : 1; },
        [](const ZUVOSHAREDB_ENUM_OPS *) { ++g_ends; },
    };
    int go = 0;
    EXPECT_EQ(ZUVOShareDBEnumInternal(db.p, &list.p, &counted, &go, nullptr), 2);
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"homes", "homesick"}));
    // The walk does not continue where the first one stopped, and its result is 2 again.
    EXPECT_EQ(ZUVOShareDBEnumInternal(db.p, &list.p, &counted, &go, nullptr), 2) << "a second walk starts over";
    int stop = 1;
    EXPECT_EQ(ZUVOShareDBEnumInternal(db.p, &list.p, &counted, &stop, nullptr), -1);
    // Three walks began and two ended: when begin refuses, end is not called, so a begin function
    // has to clean up after its own failure.
    EXPECT_EQ(g_begins, 3);
    EXPECT_EQ(g_ends, 2);
    // A table with a begin function needs an end function too, and a filter is required; both
    // tables are refused.
    const ZUVOSHAREDB_ENUM_OPS halfTable = {counted.pfnBegin, counted.pfnFilter, nullptr};
    const ZUVOSHAREDB_ENUM_OPS noFilter = {nullptr, nullptr, nullptr};
    EXPECT_EQ(ZUVOShareDBEnumInternal(db.p, &list.p, &halfTable, &go, nullptr), -1);
    EXPECT_EQ(ZUVOShareDBEnumInternal(db.p, &list.p, &noFilter, nullptr, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

// Runs body in a child process; its exit status.
int InChild(const std::function<int()> &body)
{
    const pid_t pid = fork();
    // _exit keeps the child from running on into the rest of the tests. Only the low eight bits of
    // the result reach the parent.
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives 128 plus the signal number, so it cannot pass for the 0 of
    // a success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ShareCacheProcesses, AHolderOfAReplacedFileReopensOnTheFlag)
{
    LayOutShareModel();
    Box db(ZUVOShareDBOpenDefault());
    ASSERT_NE(db.p, nullptr);
    WriteSmbConf(ModelSmbConf() + "[video]\n\tpath=/volume1/video\n", 1500000100);
    // The child finds smb.conf newer than the cache and rebuilds it, while the parent still holds
    // the file that was replaced.
    ASSERT_EQ(InChild([] {
                  Share s;
                  return ZUVOShareGet("video", &s.p) == 0 ? 0 : 1;
              }),
              0);
    const ino_t rebuiltByChild = InodeOf(kLive);
    EXPECT_EQ(ShareCacheFlag(), 0) << "the new file is current";
    Share s;
    // The parent's handle belongs to the old file, whose flag tells it to reopen. The result is 1
    // although the inode of the live file stays, so one rebuild serves both processes.
    EXPECT_EQ(ZUVOShareDBCheckAndRebuild(&db.p), 1);
    EXPECT_EQ(InodeOf(kLive), rebuiltByChild) << "reopened, not rebuilt";
    EXPECT_EQ(ZUVOShareDBGet(db.p, "video", &s.p), 0);
    EXPECT_EQ(ZUVOShareDBCheckAndRebuild(&db.p), 0);
}

TEST(ShareCacheProcesses, TwoRebuildsAtOnceLeaveOneCompleteCache)
{
    LayOutShareModel();
    // The number of failed rebuilds, at most 15, becomes the exit status of the child.
    auto rebuilder = [] {
        int failures = 0;
        for (int i = 0; i < 15; ++i)
            failures += ZUVOShareDBRebuild() != 0;
        return failures;
    };
    const pid_t a = fork();
    if (a == 0)
        _exit(rebuilder());
    const pid_t b = fork();
    if (b == 0)
        _exit(rebuilder());
    for (pid_t pid : {a, b}) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    Box db(ZUVOShareDBOpenDefault());
    ASSERT_NE(db.p, nullptr);
    // A result of 0 means that the last replacement left a file that is whole and up to date,
    // whichever process made it.
    EXPECT_EQ(ZUVOShareDBCheckAndRebuild(&db.p), 0) << "a whole, current cache";
    EXPECT_EQ(CachedShareNames().size(), 9u);
    EXPECT_EQ(ReservedLines(db.p, "GLOBAL").size(), 5u);
    EXPECT_TRUE(ShareCacheTemporaryFiles().empty());
}

// A change holds the smb lock exclusive: a reader gives up after 5 seconds with 0x0400 and holds nothing
// afterwards, so the next change can take the lock at once.
TEST(ShareCacheProcesses, AReaderFacingAChangeFailsCleanly)
{
    LayOutShareModel();
    {
        // With the cache built beforehand, the reader below has nothing to rebuild, so its failure
        // can come from the lock alone.
        Box warm(ZUVOShareDBOpenDefault());
        ASSERT_NE(warm.p, nullptr);
    }
    // One pipe tells the parent that the lock is held, the other tells the child to let go. The
    // order of events therefore does not depend on sleeps.
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        // The fork copied the lock state of the parent, so the child drops that before it takes
        // the lock for itself.
        ZUVLCFileLockCloseAll();
        const char ok = ZUVLCFileLock(0x46, 0) == 0 ? 'y' : 'n';
        (void)!write(toParent[1], &ok, 1);
        char go;
        (void)!read(toChild[0], &go, 1);
        _exit(ZUVLCFileUnlock(0x40) == 0 ? 0 : 1);
    }
    char ok = 0;
    // This read blocks until the child has tried the lock, and 'y' confirms that it holds it.
    ASSERT_EQ(read(toParent[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    Share s;
    // The waits are recorded and compared: 100 waits of 50 ms make 5000 ms, and the 101st attempt
    // gives up without another wait.
    EXPECT_EQ(WaitsDuring([&] { EXPECT_EQ(ZUVOShareGet("music", &s.p), -1); }),
              std::vector<unsigned long long>(100, 50))
        << "101 attempts 50 ms apart: the reader keeps trying for five seconds";
    EXPECT_EQ(ZUVLCErrGet(), 0x0400);
    List list;
    EXPECT_EQ(ZUVOShareEnum(&list.p, 0x307), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0400);
    (void)!write(toChild[1], "g", 1);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    // A raw status of 0 means a normal exit with 0, so the child could also release its lock.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ZUVOShareGet("music", &s.p), 0);
    // The lock is tried from another process, where a shared hold left behind in this one would
    // get in the way.
    EXPECT_EQ(InChild([] { return ZUVLCFileLock(0x46, 0) == 0 ? 0 : 1; }), 0)
        << "no reference of the lock is left in this process";
}

// A read that takes the smb lock gives it back also when it fails after the take: an absent share, a path
// in no share, a cache that cannot be built. A reference left behind would shut every change out.
TEST(ShareCacheProcesses, AFailedReadGivesTheSmbLockBack)
{
    LayOutShareModel();
    auto changeCanLock = [] { return InChild([] { return ZUVLCFileLock(0x46, 0) == 0 ? 0 : 1; }); };
    Share s;
    EXPECT_EQ(ZUVOShareGet("nothing", &s.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x1400);
    EXPECT_EQ(changeCanLock(), 0) << "after an absent share";
    EXPECT_EQ(ZUVOShareGetByAttrStr("/tmp/x", ZUVO_SHARE_ATTR_PATH, &s.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x1400);
    // This question answers 0 for a path in no share instead of failing, but it takes the same
    // lock and has to give it back too.
    EXPECT_EQ(ZUVOShareIsShareRecycle("/tmp/#recycle"), 0);
    EXPECT_EQ(changeCanLock(), 0) << "after a path in no share";

    ::unlink(kLive);
    ::unlink("/etc/group");
    // With the live file and the group caches gone and /etc/group turned into a folder, no cache
    // can be opened or built. The reads then fail after they took the lock.
    MakeDirs("/etc/group");
    for (const std::string &name : ListDir("/tmp"))
        if (name.starts_with(".db.group"))
            ::unlink(("/tmp/" + name).c_str());
    List list;
    EXPECT_EQ(ZUVOShareEnum(&list.p, 0x307), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
    EXPECT_EQ(ZUVOShareGet("music", &s.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
    EXPECT_EQ(changeCanLock(), 0) << "after a cache that did not open";
}

} // namespace
