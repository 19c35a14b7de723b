/*
 * Checks the translation between share records and smb.conf in both directions. On the way out,
 * records are packed into the share cache file, ZUVOShareDBDump turns that cache into smb.conf
 * text, and the text is compared as a whole or searched for single lines. On the way in, the
 * key/value pairs of a section go to ShareAllocFromConf, directly or by way of a rebuild of the
 * cache, and the resulting record is compared. The tests share one cache path and one smb.conf
 * path, and those that read lists back must first write the account files, because the reader
 * looks names up there. The last tests cover the small value helpers and the order in which
 * repeated names are removed.
 */
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "shares/smbconf/smbconf_internal.h"
#include "tests/support/domain_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/shares_fixture.h"
#include "zuvocore/bdb.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"
#include "zuvoshares/sharedb.h"
#include "zuvoshares/smbconf.h"

using namespace zuvo::test;

namespace {

constexpr char kSmbConf[] = "/usr/zuvo/etc/smb.conf";

// A share cache file filled through the core's cache functions, as the share cache stores its records.
struct ShareCache {
    ZUVOSHAREDB box{};
    // O_CREAT without O_TRUNC opens a cache file that already exists with its records still in it,
    // so a test that needs an empty cache more than once has to unlink the file before it builds
    // the next ShareCache.
    ShareCache() { box.pDb = ZUVLCBdbOpen("/tmp/.db.zuvoshare.3827", O_RDWR | O_CREAT, 0); }
    ~ShareCache() { ZUVLCBdbClose(box.pDb); }

    // Stores a share the way the dump expects to find it: the record is packed into one flat
    // buffer and filed under its upper-cased name. A failed ASSERT here returns from Put but not
    // from the calling test, which then goes on without the record.
    void Put(const ZUVOSHARE &share)
    {
        ZUVOSHARE *record = ZUVOShareAlloc(&share);
        ASSERT_NE(record, nullptr) << std::hex << ZUVLCErrGet();
        void *packed = ZUVOShareDBPack(record);
        ZUVOShareFree(record);
        ASSERT_NE(packed, nullptr);
        int32_t len = 0;
        // The packed buffer carries its own length as a 32-bit integer at byte 44, and that is the
        // size stored. If the packed layout changes, this offset has to change too, along with the
        // same read in the cache build test.
        std::memcpy(&len, static_cast<char *>(packed) + 44, 4);
        std::string key(share.szName);
        std::transform(key.begin(), key.end(), key.begin(), ::toupper);
        // The key length counts the closing NUL, so "public" is filed as "PUBLIC" with 7 bytes.
        // Calls below that touch a record by its raw key follow the same rule, such as "BAD" with
        // 4 and "GONE" with 5.
        ASSERT_EQ(ZUVLCBdbSet(box.pDb, key.c_str(), static_cast<int>(key.size() + 1), packed, len), 0);
        ZUVOShareFree(packed);
    }
    // Stores a section that is kept as plain lines instead of a packed share. The first entry is
    // the section name, used both as the key and as the first list item, and the rest are lines
    // without their leading tab. The vector must not be empty.
    void PutReserved(const std::vector<std::string> &lines)
    {
        ZUVLSZLIST *list = ZUVLCSzListAlloc(256);
        for (const std::string &line : lines)
            ZUVLCSzListPush(&list, line.c_str());
        ASSERT_EQ(ZUVLCListDBSet(box.pDb, lines[0].c_str(), list), 0);
        ZUVLCSzListFree(list);
    }
};

// Builds a record with the defaults most tests want: read-write, browseable, empty lists. The
// strings are borrowed from the caller or are literals, so such a record must not be given to
// ZUVOShareFree; tests change it by pointing a field at another string.
ZUVOSHARE Share(const char *name, const char *path, uint32_t flags = 0)
{
    ZUVOSHARE s{};
    s.szName = const_cast<char *>(name);
    s.szComment = const_cast<char *>("");
    s.szPath = const_cast<char *>(path);
    s.szInvalidUsers = const_cast<char *>("");
    s.szReadList = const_cast<char *>("");
    s.szWriteList = const_cast<char *>("");
    s.fType = ZUVO_SHARE_TYPE_READ_WRITE;
    s.fBrowseable = 1;
    s.flags = flags;
    // The length reaches the file just for a share with an encryption state: "vault" below gets a
    // lenEncKey=32 line while "public" gets none.
    s.lenEncKey = 32;
    return s;
}

// The nine yes/no lines of a share with none of these switches set, in the order the dump writes
// them. A share with some of them on, like "crypt" below, needs its lines spelled out.
const char kPlainTail[] = "\tfileindex=no\n\tmediaindex=no\n\tedit zuvoacl=no\n\tenable recycle bin=no\n"
                          "\trecycle bin admin only=no\n\thide unreadable=no\n\tftp disable list=no\n"
                          "\tftp disable modify=no\n\tftp disable download=no\n";

// Comparing the whole file pins the order as well as the text. Reserved sections come first, then
// the shares sorted by their upper-cased keys: they are stored as public, vault, crypt, Docs,
// homes and must come out as crypt, Docs, homes, public, vault. The headers keep the record's own
// spelling, so the key DOCS still gives [Docs].
TEST(SmbConfDump, WritesReservedSectionsThenSharesByteForByte)
{
    ShareCache cache;
    ASSERT_NE(cache.box.pDb, nullptr);
    cache.PutReserved({"global", "workgroup=WORKGROUP", "security=user", ""});
    cache.PutReserved({"printers", "path=/var/spool/samba"});
    cache.Put(Share("public", "/volume1/public"));
    // A locked share that is not browseable is written as encryption=no, which the reader takes as
    // locked and hidden, not as unencrypted. The quotes inside its comment go out unescaped
    // between the outer pair.
    ZUVOSHARE locked = Share("vault", "/volume1/@vault@", ZUVO_SHARE_ENC_LOCKED);
    locked.szComment = const_cast<char *>("secret \"things\"");
    locked.fType = ZUVO_SHARE_TYPE_NONE;
    locked.fBrowseable = 0;
    cache.Put(locked);
    // Mounted and not browseable becomes encryption=hide. The FTP value 5 is 4 + 1 with bit 2
    // clear, so the list and download lines say yes and the modify line says no.
    ZUVOSHARE mounted =
        Share("crypt", "/volume1/crypt",
              ZUVO_SHARE_ENC_MOUNTED | ZUVO_SHARE_AUTODECRYPT | ZUVO_SHARE_FILEINDEX | ZUVO_SHARE_RECYCLE);
    mounted.fBrowseable = 0;
    mounted.lenEncKey = 16;
    mounted.ftpFlags = 5;
    mounted.fType = ZUVO_SHARE_TYPE_READ;
    cache.Put(mounted);
    // For a blocked share the denied names move to a forbidden line, here nobody,carol,nobody, and
    // the invalid users line denies @users instead. The access type is still written as it was,
    // guest ok=yes and writeable=yes.
    ZUVOSHARE blocked = Share("Docs", "/volume1/Docs", ZUVO_SHARE_BLOCKED);
    blocked.szInvalidUsers = const_cast<char *>("carol");
    cache.Put(blocked);
    cache.Put(Share("homes", "/volume1/homes"));
    // The one-byte value is no packed record, yet the dump has to succeed: a key starting with '#'
    // that it does not know is passed over, whereas the unreadable record under "BAD" in a later
    // test makes the dump fail.
    ASSERT_EQ(ZUVLCBdbSet(cache.box.pDb, "#STRAY", 7, "x", 1), 0) << "a '#' key that is no reserved section";
    // The old file gets mode 0640 so that the check further down can tell whether the replacement
    // took over the mode of the file it replaced.
    WriteFile(kSmbConf, "old\n", 0640);

    ASSERT_EQ(ZUVOShareDBDump(&cache.box), 0) << std::hex << ZUVLCErrGet();
    // User lists are framed by "nobody" at both ends, so an empty list appears as nobody,nobody.
    // This pair of lines serves the four sections other than [Docs], whatever their access type.
    const std::string plainRw = std::string("\tinvalid users=nobody,nobody\n\tvalid users=nobody,nobody\n");
    const std::string lists = "\tread list=nobody,nobody\n\twrite list=nobody,nobody\n";
    // The empty string stored last in the global section must survive as a line holding a lone
    // tab, which is why "\t\n" ends that section.
    const std::string expected =
        "[global]\n\tworkgroup=WORKGROUP\n\tsecurity=user\n\t\n"
        "[printers]\n\tpath=/var/spool/samba\n"
        "[crypt]\n" +
        plainRw +
        "\tcomment=\"\"\n\tpath=/volume1/crypt\n\tguest ok=yes\n\tbrowseable=no\n\tencryption=hide\n"
        "\tautodecrypt=yes\n\tlenEncKey=16\n\tfileindex=yes\n\tmediaindex=no\n\tedit zuvoacl=no\n"
        "\tenable recycle bin=yes\n\trecycle bin admin only=no\n\thide unreadable=no\n"
        "\tftp disable list=yes\n\tftp disable modify=no\n\tftp disable download=yes\n" +
        lists + "\twriteable=no\n" +
        "[Docs]\n\tforbidden=nobody,carol,nobody\n\tinvalid users=nobody,@users,nobody\n"
        "\tvalid users=nobody,nobody\n\tcomment=\"\"\n\tpath=/volume1/Docs\n\tguest ok=yes\n\tbrowseable=yes\n" +
        kPlainTail + lists + "\twriteable=yes\n" + "[homes]\n" + plainRw +
        "\tcomment=\"\"\n\tpath=/volume1/homes\n\tguest ok=yes\n\tbrowseable=yes\n" + kPlainTail + lists +
        "\twriteable=yes\n" + "[public]\n" + plainRw +
        "\tcomment=\"\"\n\tpath=/volume1/public\n\tguest ok=yes\n\tbrowseable=yes\n" + kPlainTail + lists +
        "\twriteable=yes\n" + "[vault]\n" + plainRw +
        "\tcomment=\"secret \"things\"\"\n\tpath=/volume1/@vault@\n\tguest ok=no\n\tbrowseable=no\n"
        "\tencryption=no\n\tlenEncKey=32\n" +
        kPlainTail + lists + "\twriteable=no\n";
    EXPECT_EQ(ReadFile(kSmbConf), expected);
    struct stat st;
    ASSERT_EQ(stat(kSmbConf, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the old file's mode";
    // A successful dump notes the new file's modification time in the cache. The value comes back
    // in memory that the caller has to free.
    int32_t *synced = nullptr;
    ASSERT_EQ(ZUVLCBdbConfSyncTimeGet(cache.box.pDb, &synced), 0);
    EXPECT_EQ(*synced, static_cast<int32_t>(st.st_mtime));
    free(synced);
    // No name beginning with "smb.conf." may be left beside the finished file, so whatever the
    // dump writes on the way has to be renamed or removed by the time it returns.
    for (const std::string &name : ListDir("/usr/zuvo/etc"))
        EXPECT_FALSE(name.starts_with("smb.conf.")) << name;
}

// The order of the merged names is not part of the promise, so they are compared as a multiset. A
// plain set would hide a repeat, and the point is that bob, who is in both lists, appears once.
TEST(SmbConfDump, ValidUsersIsTheUnionOfReadAndWrite)
{
    ShareCache cache;
    ZUVOSHARE s = Share("team", "/volume1/team");
    s.szReadList = const_cast<char *>("alice,bob");
    s.szWriteList = const_cast<char *>("bob,@admins");
    cache.Put(s);
    WriteFile(kSmbConf, "");
    ASSERT_EQ(ZUVOShareDBDump(&cache.box), 0) << std::hex << ZUVLCErrGet();
    const std::string text = ReadFile(kSmbConf);
    const std::string prefix = "\tvalid users=nobody,";
    const size_t at = text.find(prefix);
    ASSERT_NE(at, std::string::npos);
    const std::string line = text.substr(at + prefix.size(), text.find('\n', at) - at - prefix.size());
    // With an empty union, what follows the prefix would be a bare "nobody" with no comma before
    // it, so this assertion also stops the test before the 7 characters of ",nobody" are cut off
    // below.
    ASSERT_TRUE(line.ends_with(",nobody")) << line;
    std::multiset<std::string> names;
    size_t start = 0;
    const std::string items = line.substr(0, line.size() - 7);
    for (size_t comma; (comma = items.find(',', start)) != std::string::npos; start = comma + 1)
        names.insert(items.substr(start, comma - start));
    names.insert(items.substr(start));
    EXPECT_EQ(names, (std::multiset<std::string>{"@admins", "alice", "bob"}));
    EXPECT_NE(text.find("\tread list=nobody,alice,bob,nobody\n"), std::string::npos);
    EXPECT_NE(text.find("\twrite list=nobody,bob,@admins,nobody\n"), std::string::npos);
}

// Each carriage return or newline inside a value turns into one blank, so "\r\n" leaves two, while
// tabs stay. The smuggled [evil] and path=/ then remain part of the comment's single line instead
// of starting lines of their own.
TEST(SmbConfDump, LineBreaksInValuesCannotAddSectionsOrKeys)
{
    ShareCache cache;
    ZUVOSHARE s = Share("team", "/volume1/te\nam");
    s.szComment = const_cast<char *>("notes\n[evil]\r\n\tpath=/\n\tguest ok=yes");
    s.szReadList = const_cast<char *>("alice\n\troot preexec=/bin/sh");
    cache.Put(s);
    WriteFile(kSmbConf, "");
    ASSERT_EQ(ZUVOShareDBDump(&cache.box), 0) << std::hex << ZUVLCErrGet();
    const std::string text = ReadFile(kSmbConf);
    std::vector<std::string> headers;
    // Counts lines and not '=' signs, so the comment counts once although it holds three of them.
    // The expected 18 are the 6 lines from invalid users to browseable, the 9 switches, and read
    // list, write list and writeable.
    int keys = 0;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (line.starts_with("["))
            headers.push_back(line);
        else if (line.starts_with("\t") && line.find('=') != std::string::npos)
            ++keys;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    }
    EXPECT_EQ(headers, std::vector<std::string>{"[team]"}) << text;
    EXPECT_EQ(keys, 18) << text;
    EXPECT_NE(text.find("\tcomment=\"notes [evil]  \tpath=/ \tguest ok=yes\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tpath=/volume1/te am\n"), std::string::npos) << text;
}

// A dump that meets one bad entry must give up as a whole: smb.conf keeps its old text, no partial
// file stays behind and no sync time is stored. Each case also holds a good share, so failure
// cannot come from having nothing to write.
TEST(SmbConfDump, AFailedDumpLeavesTheOldFile)
{
    const std::string old = "[global]\n\tworkgroup=KEEP\n[keep]\n\tpath=/volume1/keep\n";
    struct Case {
        const char *name;
        void (*fill)(ShareCache &);
    } cases[] = {
        {"a damaged share record", [](ShareCache &c) { ZUVLCBdbSet(c.box.pDb, "BAD", 4, "junk", 4); }},
        {"a damaged reserved section", [](ShareCache &c) { ZUVLCBdbSet(c.box.pDb, "#GLOBAL", 8, "junk", 4); }},
        {"an access type with no bit",
         [](ShareCache &c) {
             ZUVOSHARE s = Share("odd", "/volume1/odd");
             // Access types are made of the bits 1, 2 and 4, and 8 has none of them. The record
             // packs without trouble, so the refusal comes when the dump turns the type into guest
             // ok and writeable.
             s.fType = 8;
             c.Put(s);
         }},
    };
    for (const Case &c : cases) {
        ::unlink("/tmp/.db.zuvoshare.3827");
        WriteFile(kSmbConf, old);
        ShareCache cache;
        cache.Put(Share("fine", "/volume1/fine"));
        c.fill(cache);
        EXPECT_EQ(ZUVOShareDBDump(&cache.box), -1) << c.name;
        EXPECT_EQ(ReadFile(kSmbConf), old) << c.name;
        for (const std::string &name : ListDir("/usr/zuvo/etc"))
            EXPECT_FALSE(name.starts_with("smb.conf.")) << c.name << ": " << name;
        int32_t *synced = nullptr;
        // On failure the pointer may still be null, which free() accepts.
        EXPECT_EQ(ZUVLCBdbConfSyncTimeGet(cache.box.pDb, &synced), -1) << c.name << ": no sync time stored";
        free(synced);
    }
    // The log is read after the loop and so covers the three cases together. The message has to
    // name the key, as that is how a damaged entry is found.
    EXPECT_TRUE(SyslogContains("GeneralSectionDump() failed!! key=BAD"));
    EXPECT_TRUE(SyslogContains("ReservedSectionDump() failed! key=#GLOBAL"));
    EXPECT_EQ(ZUVOShareDBDump(nullptr), -1);
}

// Owns a string hash and stands in for one section of smb.conf. Set passes the pointer by address
// because storing a value may replace the hash with a larger one, so p must be read afresh after a
// Set. Do not copy a Hash: both destructors would free the same memory.
struct Hash {
    ZUVLSZHASH *p = ZUVLCSzHashAlloc(512);
    ~Hash() { ZUVLCSzHashFree(p); }
    Hash &Set(const char *k, const char *v)
    {
        ZUVLCSzHashSetValue(&p, k, v);
        return *this;
    }
};

// Owns a record allocated by the reader and frees it at the end of the scope, unlike the borrowed
// records that Share() builds.
struct Share_ {
    ZUVOSHARE *p = nullptr;
    ~Share_() { ZUVOShareFree(p); }
};

// Sets up the accounts and groups that the reader checks list names against; it must run before
// ShareAllocFromConf. The group users_ro exists so that a test can tell a match on the whole name
// "@users" from a match on its first characters.
void ReaderAppliance()
{
    WriteAccountFiles(SmallAccounts());
    WriteFile("/etc/group", "users:x:100:alice\nusers_ro:x:102:\nAdmins:x:101:admin\n");
    WriteFile("/etc/group_desc", "");
    WriteSmbGlobal("user", "WORKGROUP");
    SetSambaEnabled(true);
}

// Names are matched without regard to case and come back in the spelling of the account files:
// ADMIN becomes admin and @ADMINS becomes @Admins. The framing "nobody" entries, the unknown ghost
// and the invalid byte are dropped one by one, so a bad neighbour does not cost Alice her entry in
// the denied list.
TEST(SmbConfRead, ReadsASectionIntoARecord)
{
    ReaderAppliance();
    Hash h;
    h.Set("path", "/volume1/team")
        .Set("comment", "The team")
        .Set("invalid users", "nobody,Alice,\xff,ghost,nobody")
        .Set("write list", "nobody,ADMIN,@ADMINS,nobody")
        .Set("read list", "nobody,nobody")
        .Set("guest ok", "no")
        .Set("writeable", "no")
        .Set("browseable", "no")
        .Set("fileindex", "yes")
        .Set("hide unreadable", "yes")
        .Set("ftp disable modify", "yes");
    Share_ s;
    s.p = ShareAllocFromConf("team", h.p);
    ASSERT_NE(s.p, nullptr) << std::hex << ZUVLCErrGet();
    EXPECT_STREQ(s.p->szPath, "/volume1/team");
    EXPECT_STREQ(s.p->szComment, "The team");
    EXPECT_STREQ(s.p->szInvalidUsers, "alice") << "an odd name is dropped alone, the denial stays";
    EXPECT_STREQ(s.p->szWriteList, "admin,@Admins");
    EXPECT_STREQ(s.p->szReadList, "");
    // guest ok and writeable are both no, which gives no general access even though the write list
    // names users.
    EXPECT_EQ(s.p->fType, ZUVO_SHARE_TYPE_NONE);
    EXPECT_EQ(s.p->fBrowseable, 0);
    EXPECT_EQ(s.p->flags, static_cast<uint32_t>(ZUVO_SHARE_FILEINDEX | ZUVO_SHARE_HIDE_UNREADABLE));
    EXPECT_EQ(s.p->ftpFlags, 2);
    // The section has no lenEncKey, and the reader fills in 32.
    EXPECT_EQ(s.p->lenEncKey, 32);
}

// The expected numbers are the access type (1 read, 2 read-write, 4 none), the encryption state (0
// none, 2 mounted, 3 locked), browseable and the key length. @users in a list sets the general
// access type, and a denial wins: denied and in the read list gives 4. With neither a list nor
// guest ok to go by, the type falls back to 1.
TEST(SmbConfRead, AccessTypeAndEncryptionForms)
{
    ReaderAppliance();
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, const char *>> keys;
        int fType;
        uint32_t status;
        // A recognised encryption value decides this field over the browseable key: encryption=yes
        // with browseable=no still gives 1. The four values pair up as yes and hide for mounted,
        // show and no for locked, with the first of each pair listed.
        int browseable;
        // lenEncKey counts when an encryption key is present, even one with an odd value such as
        // "maybe", which gives 16 with state 0. Without an encryption key the 16 is ignored and 32
        // stands.
        int lenEncKey;
    } cases[] = {
        {"guest ok alone", {{"guest ok", "yes"}}, 1, 0, 1, 32},
        {"@users in the read list",
         {{"read list", "nobody,@users,nobody"}, {"guest ok", "no"}, {"writeable", "no"}},
         1,
         0,
         1,
         32},
        {"@users in the write list", {{"write list", "@users"}}, 2, 0, 1, 32},
        {"@users in the denied list", {{"invalid users", "@users"}, {"read list", "@users"}}, 4, 0, 1, 32},
        {"forbidden wins over invalid users", {{"forbidden", "@users"}, {"invalid users", "alice"}}, 4, 0, 1, 32},
        {"@users_ro is another group",
         {{"invalid users", "@users_ro"}, {"guest ok", "yes"}, {"writeable", "yes"}},
         2,
         0,
         1,
         32},
        {"mounted, listed", {{"encryption", "yes"}, {"browseable", "no"}, {"lenEncKey", "16"}}, 1, 2, 1, 16},
        {"mounted, hidden", {{"encryption", "hide"}, {"lenEncKey", "32"}}, 1, 2, 0, 32},
        {"locked, listed once mounted", {{"encryption", "show"}, {"browseable", "no"}}, 1, 3, 1, 32},
        {"locked, hidden", {{"encryption", "no"}}, 1, 3, 0, 32},
        {"an odd encryption value", {{"encryption", "maybe"}, {"lenEncKey", "16"}}, 1, 0, 1, 16},
        {"lenEncKey without encryption", {{"lenEncKey", "16"}}, 1, 0, 1, 32},
    };
    for (const Case &c : cases) {
        Hash h;
        h.Set("path", "/volume1/x");
        for (const auto &[k, v] : c.keys)
            h.Set(k, v);
        Share_ s;
        s.p = ShareAllocFromConf("x", h.p);
        ASSERT_NE(s.p, nullptr) << c.name;
        EXPECT_EQ(s.p->fType, c.fType) << c.name;
        EXPECT_EQ(s.p->flags & ZUVO_SHARE_ENC_MASK, c.status) << c.name;
        EXPECT_EQ(s.p->fBrowseable, c.browseable) << c.name;
        EXPECT_EQ(s.p->lenEncKey, c.lenEncKey) << c.name;
    }
    // Comes from the first case, which has guest ok but no writeable: the reader logs the
    // incomplete pair and falls back to read access instead of refusing the section.
    EXPECT_TRUE(SyslogContains("unknown error!! guest ok = yes, writeable = NULL"));

    // A section without a path gives no record, whether it is empty or has other keys. The table
    // above shows that the remaining keys are optional.
    Hash empty;
    EXPECT_EQ(ShareAllocFromConf("x", empty.p), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    Hash noPath;
    noPath.Set("comment", "x");
    EXPECT_EQ(ShareAllocFromConf("x", noPath.p), nullptr);
}

// The cache build reads each share section from its lines, not from the string hash that ShareAllocFromConf
// reads: every record it stores is byte for byte the one the hash of the same pairs gives, for a key given
// twice (the last counts), a key in another letter case or of another length, keys the record does not read,
// quoted and repeated list items, forbidden beside invalid users, and the forms of the access type, the
// encryption and the flag keys.
TEST(SmbConfRead, TheCacheBuildStoresWhatTheSectionReaderReads)
{
    ReaderAppliance();
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    const Pairs allYes = {{"fileindex", "yes"},
                          {"mediaindex", "yes"},
                          {"edit zuvoacl", "yes"},
                          {"enable recycle bin", "yes"},
                          {"recycle bin admin only", "yes"},
                          {"hide unreadable", "yes"},
                          {"ftp disable list", "yes"},
                          {"ftp disable modify", "yes"},
                          {"ftp disable download", "yes"}};
    // Repeats before and after the point where the items seen go to a set.
    std::string longList = "alice";
    // Gives 19 unknown names with ",Alice,@users" added after the 7th and the 14th. Once unknown
    // names and repeats in other letter case are gone, alice, @users and admin are left, in the
    // order first seen.
    for (int i = 1; i < 20; ++i) {
        longList += ",ghost" + std::to_string(i) + (i % 7 == 0 ? ",Alice,@users" : "");
    }
    longList += ",ALICE,admin,@USERS,Admin";
    struct Case {
        std::string name;
        Pairs pairs;
    } cases[] = {
        {"every flag", allYes},
        {"twice",
         {{"path", "/volume1/first"},
          {"comment", "a long first comment"},
          {"read list", "admin"},
          {"comment", "short"},
          {"read list", "alice,@users"},
          {"fileindex", "yes"},
          {"fileindex", "no"},
          {"path", "/volume1/twice"}}},
        {"letter case",
         {{"Path", "/volume1/upper"}, {"COMMENT", "not read"}, {"guest OK", "yes"}, {"read List", "@users"}}},
        {"unread keys",
         {{"valid users", "admin"},
          {"pat", "x"},
          {"paths", "/volume1/x"},
          {"vfs objects", "zuvo_acl"},
          {"recycle bin admin onl", "yes"},
          {"lenEncKey", "16"}}},
        {"lists",
         {{"invalid users", "nobody,\"alice\",ALICE,ghost,\"\",admin"},
          {"write list", "\"@Admins\",admin,Admin"},
          {"read list", "nobody,\"nobody\",@users_ro,\"a\"b\""}}},
        {"a long list", {{"read list", longList}}},
        {"forbidden", {{"invalid users", "admin"}, {"forbidden", "alice,@users"}, {"read list", "@users"}}},
        {"guest", {{"guest ok", "yes"}, {"writeable", "yes"}, {"browseable", "no"}, {"comment", ""}}},
        {"write list of all", {{"write list", "@users"}, {"guest ok", "no"}, {"writeable", "no"}}},
        {"hidden", {{"encryption", "hide"}, {"autodecrypt", "yes"}, {"lenEncKey", "16"}}},
        {"locked", {{"encryption", "show"}, {"browseable", "no"}, {"lenEncKey", "32"}}},
        {"odd encryption", {{"encryption", "maybe"}, {"autodecrypt", "no"}, {"lenEncKey", "16"}}},
    };
    std::string text = "[global]\n\tsecurity=user\n\tworkgroup=WORKGROUP\n";
    for (Case &c : cases) {
        // "twice" brings its own two path keys, and a further one in front would blur what it
        // tests. The path is inserted into the case itself, so the file text and the hash built
        // later come from the same pairs.
        if (c.name != "twice") {
            c.pairs.insert(c.pairs.begin(), {"path", "/volume1/" + c.name});
        }
        text += "[" + c.name + "]\n";
        for (const auto &[k, v] : c.pairs) {
            text += "\t" + k + "=" + v + "\n";
        }
    }
    WriteFile(kSmbConf, text);
    // The rebuild reads smb.conf and writes the cache file, so the file has to be complete before
    // this call, and the cache is opened afterwards, for reading.
    ASSERT_EQ(ZUVOShareDBRebuild(), 0) << std::hex << ZUVLCErrGet();
    ZUVLBDB *db = ZUVLCBdbOpen("/tmp/.db.zuvoshare.3827", O_RDONLY, 0);
    ASSERT_NE(db, nullptr);
    for (const Case &c : cases) {
        Hash h;
        for (const auto &[k, v] : c.pairs) {
            h.Set(k.c_str(), v.c_str());
        }
        Share_ s;
        s.p = ShareAllocFromConf(c.name.c_str(), h.p);
        ASSERT_NE(s.p, nullptr) << c.name << std::hex << ZUVLCErrGet();
        // Comparing the two readers with each other would not notice a mistake they share, so this
        // one case also pins the list itself.
        if (c.name == "a long list") {
            EXPECT_STREQ(s.p->szReadList, "alice,@users,admin");
        }
        auto *packed = static_cast<char *>(ZUVOShareDBPack(s.p));
        ASSERT_NE(packed, nullptr) << c.name;
        int32_t cb = 0;
        std::memcpy(&cb, packed + 44, sizeof cb);
        // Built with an explicit length, because a packed record may hold NUL bytes and a plain C
        // string comparison would stop at the first one.
        const std::string expected(packed, static_cast<size_t>(cb));
        ZUVOShareFree(packed);
        std::string key = c.name;
        std::transform(key.begin(), key.end(), key.begin(), ::toupper);
        void *stored = nullptr;
        size_t cbStored = 0;
        ASSERT_EQ(ZUVLCBdbGet(db, key.c_str(), static_cast<int>(key.size() + 1), &stored, &cbStored), 0) << c.name;
        EXPECT_EQ(std::string(static_cast<char *>(stored), cbStored), expected) << c.name;
        ZUVLCBdbFree(stored);
    }
    ZUVLCBdbClose(db);
}

// Takes records through the dump, the section parser and the reader, to show that the two
// directions agree on the encryption value and on the forbidden line.
TEST(SmbConfRead, WhatTheDumpWroteReadsBack)
{
    ReaderAppliance();
    // The reader drops names that have no account, so without this line carol would vanish from
    // the denied list on the way back.
    WriteFile("/etc/passwd", *SmallAccounts().passwd + "carol:x:1027:100:::/bin/sh\n");
    ShareCache cache;
    ZUVOSHARE locked = Share("vault", "/volume1/vault", ZUVO_SHARE_ENC_LOCKED);
    cache.Put(locked);
    ZUVOSHARE blocked = Share("Docs", "/volume1/Docs", ZUVO_SHARE_BLOCKED);
    blocked.szInvalidUsers = const_cast<char *>("carol");
    cache.Put(blocked);
    ASSERT_EQ(ZUVOShareDBDump(&cache.box), 0);
    for (const char *name : {"vault", "Docs"}) {
        ZUVLSZHASH *h = ZUVLCSzHashAlloc(512);
        ASSERT_GT(ZUVLCFileGetSection(kSmbConf, name, &h), 0) << name;
        Share_ s;
        s.p = ShareAllocFromConf(name, h);
        // The hash goes before the record is examined, so the record must hold its own copies of
        // the strings.
        ZUVLCSzHashFree(h);
        ASSERT_NE(s.p, nullptr) << name;
        if (std::strcmp(name, "vault") == 0) {
            EXPECT_EQ(s.p->flags & ZUVO_SHARE_ENC_MASK, 3u);
            EXPECT_EQ(s.p->fBrowseable, 1);
        } else {
            // The file holds both forbidden=nobody,carol,nobody and invalid
            // users=nobody,@users,nobody. The forbidden line wins, so the original name returns,
            // but the blocked flag itself is not restored from the file.
            EXPECT_STREQ(s.p->szInvalidUsers, "carol");
            EXPECT_EQ(s.p->flags & ZUVO_SHARE_BLOCKED, 0u);
        }
    }
}

// The file service splits a list at blanks too: an item holding one must reach it as one name. Samba's own
// parser reads the dump, and the reader gets the names back without their quotes.
TEST(SmbConfDump, ListItemsWithBlanksStayOneNameForTheFileService)
{
    ReaderAppliance();
    // Both "carol" and "carol x" need accounts: if the item were split at its blank, the result
    // would be carol and x, and the separate account lets the test tell that from the right
    // answer.
    WriteFile("/etc/passwd",
              *SmallAccounts().passwd +
                  "carol:x:1027:100:::/bin/sh\ncarol x:x:1028:100:::/bin/sh\neve:x:1029:100:::/bin/sh\n");
    ShareCache cache;
    ZUVOSHARE s = Share("team", "/volume1/team");
    s.szInvalidUsers = const_cast<char *>("carol x,carol");
    s.szReadList = const_cast<char *>("CORP\\john smith,@CORP\\domain admins,bob");
    // The first item contains a real tab, since "\t" follows "CORP\\tab". The second contains both
    // a blank and quotes, a form the dump logs.
    s.szWriteList = const_cast<char *>("CORP\\tab\tname,\"odd name\"");
    cache.Put(s);
    // Lists typed with blanks after the commas: the blanks separate, they are not part of the names.
    ZUVOSHARE crew = Share("crew", "/volume1/crew");
    crew.szInvalidUsers = const_cast<char *>("carol, eve");
    // Blanks and tabs around an item are trimmed, the blank inside "CORP\john smith" stays, and
    // the empty item after the last comma disappears, leaving bob, CORP\john smith and dave.
    crew.szReadList = const_cast<char *>(" bob ,\tCORP\\john smith\t, dave, ");
    crew.szWriteList = const_cast<char *>("carol x , eve");
    cache.Put(crew);
    WriteFile(kSmbConf, "[global]\n\tworkgroup=WORKGROUP\n");
    ASSERT_EQ(ZUVOShareDBDump(&cache.box), 0) << std::hex << ZUVLCErrGet();
    EXPECT_TRUE(SyslogContains("user list item [\"odd name\"] holds a blank and a quote"));

    // The folders samba's tools insist on; the appliance's own keys are unknown to Debian's samba and ignored.
    for (const char *dir : {"/run/samba", "/var/lib/samba/private", "/var/cache/samba", "/var/log/samba"}) {
        MakeDirs(dir);
    }
    const RunResult parsed = RunProgram({"/usr/bin/testparm", "-s", "--suppress-prompt", kSmbConf});
    ASSERT_EQ(parsed.exitCode, 0) << "samba's testparm (Debian package samba-common-bin) must be installed: "
                                  << parsed.err;
    for (const char *line :
         {"\tinvalid users = nobody \"carol x\" carol nobody\n",
          "\tread list = nobody \"CORP\\john smith\" \"@CORP\\domain admins\" bob nobody\n",
          // testparm quotes only items with a space; the tab staying shows one item.
          "\twrite list = nobody CORP\\tab\tname \"odd name\" nobody\n", "\tinvalid users = nobody carol eve nobody\n",
          "\tread list = nobody bob \"CORP\\john smith\" dave nobody\n",
          "\twrite list = nobody \"carol x\" eve nobody\n"}) {
        EXPECT_NE(parsed.out.find(line), std::string::npos) << line << "\n" << parsed.out;
    }

    ZUVLSZHASH *h = ZUVLCSzHashAlloc(512);
    ASSERT_GT(ZUVLCFileGetSection(kSmbConf, "team", &h), 0);
    Share_ back;
    back.p = ShareAllocFromConf("team", h);
    ZUVLCSzHashFree(h);
    ASSERT_NE(back.p, nullptr);
    EXPECT_STREQ(back.p->szInvalidUsers, "carol x,carol") << "the quotes are the file's, not the names'";
    // The first hash has been freed, so the second section needs a new one; filling the old
    // pointer would touch released memory.
    h = ZUVLCSzHashAlloc(512);
    ASSERT_GT(ZUVLCFileGetSection(kSmbConf, "crew", &h), 0);
    Share_ crewBack;
    crewBack.p = ShareAllocFromConf("crew", h);
    ZUVLCSzHashFree(h);
    ASSERT_NE(crewBack.p, nullptr);
    EXPECT_STREQ(crewBack.p->szInvalidUsers, "carol,eve");
}

// A process that stores many shares dumps after each store, and the dump reuses the text of every record that
// did not change since its last dump: each change must still show, and a line logged for a section is logged
// by every dump that writes it.
TEST(SmbConfDump, ADumpAfterChangesWritesWhatAFreshProcessWould)
{
    ShareCache cache;
    cache.PutReserved({"global", "workgroup=WORKGROUP"});
    ZUVOSHARE odd = Share("odd", "/volume1/odd");
    odd.szWriteList = const_cast<char *>("\"odd name\"");
    cache.Put(odd);
    cache.Put(Share("keep", "/volume1/keep"));
    cache.Put(Share("gone", "/volume1/gone"));
    ZUVOSHARE edit = Share("edit", "/volume1/edit");
    edit.szComment = const_cast<char *>("before!");
    cache.Put(edit);
    WriteFile(kSmbConf, "");
    // The kept text lives as long as the process, so an earlier test's dump could feed this one.
    // Forgetting it first makes the following dump build its sections from the records.
    zuvo::shares::smbconf::DumpMemoForget();
    ASSERT_EQ(ZUVOShareDBDump(&cache.box), 0) << std::hex << ZUVLCErrGet();
    const std::string before = ReadFile(kSmbConf);

    // A record of the same size as before.
    ZUVOSHARE edited = Share("edit", "/volume1/edit", ZUVO_SHARE_RECYCLE);
    // "changed" has 7 characters, just like "before!", so a comparison of record sizes alone would
    // take the record as unchanged and write the old text.
    edited.szComment = const_cast<char *>("changed");
    cache.Put(edited);
    ASSERT_EQ(ZUVLCBdbDelete(cache.box.pDb, "GONE", 5), 0);
    cache.Put(Share("added", "/volume1/added"));
    cache.PutReserved({"global", "workgroup=OTHER"});
    // The first dump has already logged the line about the odd name. Without clearing the log, the
    // check below would pass even if reused text were written without logging again.
    ClearSyslog();
    ASSERT_EQ(ZUVOShareDBDump(&cache.box), 0) << std::hex << ZUVLCErrGet();
    const std::string after = ReadFile(kSmbConf);
    EXPECT_TRUE(SyslogContains("user list item [\"odd name\"] holds a blank and a quote"));
    for (const char *part :
         {"[edit]\n", "comment=\"changed\"", "enable recycle bin=yes", "[added]\n", "[keep]\n", "workgroup=OTHER"}) {
        EXPECT_NE(after.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(after.find("[gone]"), std::string::npos);
    EXPECT_NE(after, before);

    // The cache has not changed since the last dump, so building the whole text anew must give the
    // same bytes as the dump that could reuse parts.
    zuvo::shares::smbconf::DumpMemoForget();
    ASSERT_EQ(ZUVOShareDBDump(&cache.box), 0) << std::hex << ZUVLCErrGet();
    EXPECT_EQ(ReadFile(kSmbConf), after) << "the dump of a process that kept nothing";
}

// Covers the helpers that map between the access type and the guest ok/writeable pair. The values
// are compared by exact case, so "YES" is refused, and no guest with writeable=yes matches no
// type.
TEST(SmbConfValues, AccessTypesBothWays)
{
    const struct {
        const char *guest, *writeable;
        int type;
    } get[] = {{"yes", "yes", 2}, {"yes", "no", 1}, {"no", "no", 4}, {"no", "yes", -1}, {"YES", "yes", -1}};
    for (const auto &c : get)
        EXPECT_EQ(ShareFTypeGetFromConf(c.guest, c.writeable), c.type) << c.guest << "/" << c.writeable;
    // Repeats a pair from the table because its last row, "YES", also fails; the error code read
    // next then belongs to no/yes.
    EXPECT_EQ(ShareFTypeGetFromConf("no", "yes"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x8000);
    EXPECT_EQ(ShareFTypeGetFromConf(nullptr, "yes"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);

    // The type is treated as a set of bits with a fixed precedence: 4 beats 2, and 2 beats 1. So 7
    // gives no/no and 3 gives yes/yes, while 0 and 8 have no usable bit and fail.
    const struct {
        int type;
        int result;
        const char *guest, *writeable;
    } set[] = {{1, 0, "yes", "no"},  {2, 0, "yes", "yes"}, {4, 0, "no", "no"}, {7, 0, "no", "no"},
               {3, 0, "yes", "yes"}, {8, -1, "", ""},      {0, -1, "", ""}};
    for (const auto &c : set) {
        char g[4] = "";
        char w[4] = "";
        EXPECT_EQ(ShareFTypeSetToConf(c.type, g, w, sizeof g, sizeof w), c.result) << c.type;
        EXPECT_STREQ(g, c.guest) << c.type;
        EXPECT_STREQ(w, c.writeable) << c.type;
    }
    // "yes" needs 4 bytes with its NUL and g has 3, so the size is refused. The next call passes 4
    // for both buffers, so its different error code can come from nothing but the type.
    char g[3], w[4];
    EXPECT_EQ(ShareFTypeSetToConf(1, g, w, sizeof g, sizeof w), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ShareFTypeSetToConf(8, w, w, 4, 4), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xB600);

    // The list is edited in place, so it must be a writable array. Empty items go, and names are
    // compared by exact case, which keeps both bob and Bob.
    char list[] = "bob,,alice,bob,Bob,alice";
    EXPECT_EQ(RemoveSameUsers(list), 1);
    std::set<std::string> names;
    std::string text(list);
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        names.insert(text.substr(start, comma - start));
    names.insert(text.substr(start));
    EXPECT_EQ(names, (std::set<std::string>{"alice", "bob", "Bob"}));
    // The set above would swallow a repeat, so the length is checked as well: the three names and
    // two commas make 13 characters.
    EXPECT_EQ(text.size(), std::string("alice,bob,Bob").size()) << "each name once";
    char empty[] = "";
    EXPECT_EQ(RemoveSameUsers(empty), 0);
    EXPECT_EQ(RemoveSameUsers(nullptr), -1);
    // Reserved names are recognised in any letter case here, as GLOBAL shows, while homes counts
    // as an ordinary share, which is how the dump test stores it.
    EXPECT_EQ(ZUVOShareSectionTypeGet("GLOBAL"), 1);
    EXPECT_EQ(ZUVOShareSectionTypeGet("homes"), 0);
    EXPECT_EQ(ZUVOShareSectionTypeGet(nullptr), -1);
}

// The order of the names is the string hash's: short lists (which skip the hash) and long ones (whose hash
// grows its slots or its string area on the way) both come back in the order a hash of the same names gives.
TEST(SmbConf, RemoveSameUsersKeepsTheHashOrder)
{
    // Builds the expected answer from a real hash: the non-empty names go in, repeats fall
    // together on one key, and the keys are joined in the order the hash lists them.
    auto hashOrder = [](const std::vector<std::string> &items) {
        ZUVLSZHASH *hash = ZUVLCSzHashAlloc(1024);
        for (const std::string &item : items) {
            if (!item.empty()) {
                EXPECT_GE(ZUVLCSzHashSetValue(&hash, item.c_str(), ""), 0);
            }
        }
        ZUVLSZLIST *keys = ZUVLCSzListAlloc(1024);
        EXPECT_GE(ZUVLCSzHashEnumKey(hash, &keys), 0);
        std::string joined;
        for (int i = 0; i < keys->nItem; ++i) {
            joined += (i == 0 ? "" : ",") + std::string(ZUVLCSzListGet(keys, i));
        }
        ZUVLCSzListFree(keys);
        ZUVLCSzHashFree(hash);
        return joined;
    };
    // Names that share home slots, repeats, empty items; then 20 to 40 names, and names long enough to fill
    // the string area of the first size with few of them.
    std::vector<std::vector<std::string>> lists = {
        {"ab", "ba", "a", "b", "", "ab", "@users", "CORP\\john smith", "@users"},
        {"", ""},
    };
    for (size_t n : {20, 23, 24, 25, 31, 40}) {
        std::vector<std::string> items;
        for (size_t i = 0; i < n; ++i) {
            // None of the sizes is a multiple of 7, so i * 7 % n reaches each number below n once,
            // in scattered order: with n = 20 it runs 0, 7, 14, 1 and so on. The extra names for
            // every fifth i are repeats, since i / 2 is also below n.
            items.push_back("user" + std::to_string(i * 7 % n));
            if (i % 5 == 0) {
                items.push_back("user" + std::to_string(i / 2));
            }
        }
        lists.push_back(items);
    }
    // Four names of one repeated letter make texts from 403 characters (4 × 100 plus 3 commas) to
    // 4091 (4 × 1022 plus 3).
    for (size_t len : {100, 200, 339, 340, 500, 1021, 1022}) {
        std::vector<std::string> items;
        for (char c : std::string("abcd")) {
            items.push_back(std::string(len, c));
        }
        lists.push_back(items);
    }
    for (const auto &items : lists) {
        std::string text;
        for (size_t i = 0; i < items.size(); ++i) {
            text += (i == 0 ? "" : ",") + items[i];
        }
        // RemoveSameUsers overwrites its argument, so it works on a NUL-terminated copy and the
        // failure messages can still show the original text.
        std::vector<char> list(text.begin(), text.end());
        list.push_back('\0');
        // This holds for the list of two empty items as well: its text is a single comma, which is
        // reduced to an empty string but still returns 1, unlike a string that was empty from the
        // start, which returns 0.
        EXPECT_EQ(RemoveSameUsers(list.data()), 1) << text;
        EXPECT_EQ(std::string(list.data()), hashOrder(items)) << text;
    }
}

} // namespace
