/*
 * Builds the group cache from /etc/group and /etc/group_desc in a sandbox and checks what lands in
 * its three databases, reached through rgpDb as names, ids and descriptions. The tests write the
 * sources with a fixed modification time, open the cache, and read raw records, so the stored
 * bytes are checked and not just the lookup functions. Names serve as upper-cased keys, and text
 * records carry a terminating zero byte that the expectations have to include. Staleness is
 * provoked by changing or removing one source at a time while a handle stays open.
 */
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/sandbox.h"
#include "tests/support/shares_fixture.h"
#include "zuvocore/bdb.h"
#include "zuvocore/err.h"
#include "zuvoshares/group.h"

using namespace zuvo::test;

namespace {

// The destructor closes whatever p holds at the end of the scope, so a test can hand &db.p to
// ZUVOGroupDBCheckAndRebuild, which may put another handle there.
struct GroupDb {
    ZUVOGROUPDB *p = nullptr;
    explicit GroupDb(ZUVOGROUPDB *db) : p(db) {}
    ~GroupDb() { ZUVOGroupDBClose(p); }
};

// The key goes in by its length, so the caller decides whether a zero byte belongs to it. The data
// is copied into the string before it is freed. A failed read and a missing key both come out as
// "<absent>".
std::string Value(ZUVLBDB *db, const std::string &key)
{
    void *data = nullptr;
    size_t cb = 0;
    if (ZUVLCBdbGet(db, key.data(), static_cast<int>(key.size()), &data, &cb) != 0) {
        ZUVLCBdbFree(data);
        return "<absent>";
    }
    std::string value(static_cast<char *>(data), cb);
    ZUVLCBdbFree(data);
    return value;
}

// std::string counts the added zero byte, so Z("STAFF") is 6 bytes long and compares unequal to a
// plain "STAFF".
std::string Z(const std::string &s)
{
    return s + '\0';
}

// This record is a raw four-byte integer under a key without a terminating zero. A value of
// another length gives -1, and so does a missing record, as "<absent>" is 8 characters long.
int32_t CurrentGid(ZUVOGROUPDB *db)
{
    const std::string v = Value(db->rgpDb[ZUVO_GROUPDB_ID], "#CURRENT_GID");
    int32_t n = -1;
    if (v.size() == 4)
        std::memcpy(&n, v.data(), 4);
    return n;
}

// The times are set after the writes, because writing a file moves its modification time to the
// present.
void WriteGroups(const std::string &group, const std::string &desc = "users:Everyone\n", time_t mtime = 1500000000)
{
    WriteFile("/etc/group", group);
    SetMtime("/etc/group", mtime);
    WriteFile("/etc/group_desc", desc);
    SetMtime("/etc/group_desc", mtime);
}

TEST(GroupCache, StoresGroupsWithCanonicalMembers)
{
    WriteAccountFiles(SmallAccounts());
    WriteGroups("# the groups\n"
                "users:x:100:\n"
                "Staff:x:200:alice,ALICE,nobody,ghost,admin\n"
                "nested:x:300:@staff,alice\n"
                "badgid:x:12a:alice\n"
                "short:x\n" +
                    std::string("long") + std::string(200, 'g') + ":x:400:\n" + "administrators:x:101:admin\n",
                "users:Everyone\n#comment\nStaff:The staff:more\nnocolon\n");
    GroupDb db(ZUVOGroupDBOpen());
    ASSERT_NE(db.p, nullptr) << std::hex << ZUVLCErrGet();
    ZUVLBDB *names = db.p->rgpDb[ZUVO_GROUPDB_NAME];
    // Of the five listed members two are left: ALICE repeats alice, and nobody and ghost are
    // dropped.
    EXPECT_EQ(Value(names, Z("STAFF")), Z("Staff:x:200:alice,admin")) << "canonical members";
    EXPECT_EQ(Value(names, Z("USERS")), Z("users:x:100:"));
    EXPECT_EQ(Value(names, Z("NESTED")), Z("nested:x:300:alice")) << "a member group is skipped, not the group";
    EXPECT_EQ(Value(names, Z("BADGID")), "<absent>") << "one bad gid skips its line only";
    EXPECT_EQ(Value(names, Z("SHORT")), "<absent>");
    EXPECT_TRUE(SyslogContains("member @staff skipped"));
    EXPECT_TRUE(SyslogContains("skipped, the gid is no number"));
    ZUVLBDB *ids = db.p->rgpDb[ZUVO_GROUPDB_ID];
    // The id key is the decimal gid padded with zeros to 16 digits, and its value is the key of
    // the group in the names database.
    EXPECT_EQ(Value(ids, Z("0000000000000200")), Z("STAFF"));
    // The line with gid 400 has a name of 204 characters and does not count here, which leaves 300
    // as the highest.
    EXPECT_EQ(CurrentGid(db.p), 300) << "no tag: the highest gid";
    ZUVLBDB *desc = db.p->rgpDb[ZUVO_GROUPDB_DESC];
    // The first colon ends the name; later ones belong to the description.
    EXPECT_EQ(Value(desc, Z("STAFF")), Z("Staff:The staff:more"));
    EXPECT_EQ(Value(desc, Z("NOCOLON")), "<absent>");
    EXPECT_TRUE(SyslogContains("/etc/group_desc format error, group name = nocolon"));

    char stored[16];
    // The result 0 stands for an absent group as well as for a failed call, so the error code has
    // to tell them apart: 0x1800 for absent, 0x4000 for a short buffer, 0x0D00 for a null name.
    EXPECT_EQ(ZUVOGroupDBCheckExists(db.p, "STAFF", 5, stored, sizeof stored), 1);
    EXPECT_STREQ(stored, "Staff");
    EXPECT_EQ(ZUVOGroupDBCheckExists(db.p, "STAFF", 5, nullptr, 0), 1);
    EXPECT_EQ(ZUVOGroupDBCheckExists(db.p, "GHOSTS", 6, stored, sizeof stored), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x1800);
    char tiny[3];
    EXPECT_EQ(ZUVOGroupDBCheckExists(db.p, "STAFF", 5, tiny, sizeof tiny), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x4000);
    EXPECT_STREQ(tiny, "");
    EXPECT_EQ(ZUVOGroupDBCheckExists(db.p, nullptr, 5, stored, sizeof stored), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

TEST(GroupCache, NextGidFromTheTagWithinItsRange)
{
    WriteAccountFiles(SmallAccounts());
    const struct {
        const char *tag;
        int32_t expected;
    } cases[] = {{"#$_@GID__INDEX@_$70000$", 70000}, {"#$_@GID__INDEX@_$100$", 500}, {"#$_@GID__INDEX@_$70000", 500}};
    for (const auto &c : cases) {
        // The cases share one modification time, so a cache left by the case before could pass for
        // current and hide the new tag.
        for (const char *path : {"/tmp/.db.group.name.3827", "/tmp/.db.group.id.3827", "/tmp/.db.group.desc.3827"}) {
            ::unlink(path);
        }
        WriteGroups(std::string(c.tag) + "\nusers:x:100:\nstaff:x:500:\n");
        GroupDb db(ZUVOGroupDBOpen());
        ASSERT_NE(db.p, nullptr);
        EXPECT_EQ(CurrentGid(db.p), c.expected) << c.tag;
    }
}

TEST(GroupCache, EitherSourceChangingMakesItStale)
{
    WriteAccountFiles(SmallAccounts());
    WriteGroups("users:x:100:\n");
    GroupDb db(ZUVOGroupDBOpen());
    ASSERT_NE(db.p, nullptr);
    EXPECT_EQ(ZUVOGroupDBCheckAndRebuild(&db.p), 0);
    WriteFile("/etc/group_desc", "users:All users\n");
    SetMtime("/etc/group_desc", 1500000100);
    EXPECT_EQ(ZUVOGroupDBCheckAndRebuild(&db.p), 1) << "a change of the descriptions alone";
    EXPECT_EQ(Value(db.p->rgpDb[ZUVO_GROUPDB_DESC], Z("USERS")), Z("users:All users"));
    EXPECT_EQ(ZUVOGroupDBCheckAndRebuild(&db.p), 0);
    WriteFile("/etc/group", "users:x:100:alice\n");
    SetMtime("/etc/group", 1500000200);
    EXPECT_EQ(ZUVOGroupDBCheckAndRebuild(&db.p), 1);
    EXPECT_EQ(Value(db.p->rgpDb[ZUVO_GROUPDB_NAME], Z("USERS")), Z("users:x:100:alice"));
    ::unlink("/etc/group_desc");
    EXPECT_EQ(ZUVOGroupDBCheckAndRebuild(&db.p), 1) << "the descriptions file went away";
    GroupDb again(ZUVOGroupDBOpen());
    ASSERT_NE(again.p, nullptr) << "a missing descriptions file builds an empty descriptions file";
}

TEST(GroupCache, DirectoryGroupsWhenBound)
{
    WriteAccountFiles(SmallAccounts());
    WriteGroups("users:x:100:\n");
    WriteFile("/etc/zuvoinfo.conf", "ldapbinded=\"yes\"\n");
    WriteFile("/usr/zuvo/etc/private/ldap_group", "engineers@corp.example:5001\nno colon\n");
    InstallTool("/usr/zuvo/bin/zuvologset1");
    GroupDb db(ZUVOGroupDBOpen());
    ASSERT_NE(db.p, nullptr);
    // The gid 5001 of the source line is not kept: the record holds -1.
    EXPECT_EQ(Value(db.p->rgpDb[ZUVO_GROUPDB_NAME], Z("ENGINEERS@CORP.EXAMPLE")), Z("engineers@corp.example:x:-1:"));
    ::unlink("/tmp/.db.group.name.3827");
    ::unlink("/usr/zuvo/etc/private/ldap_group");
    // With the names database gone this open has to build again, now without the list of directory
    // groups.
    GroupDb without(ZUVOGroupDBOpen());
    ASSERT_NE(without.p, nullptr) << "the directory groups are an addition";
    EXPECT_TRUE(SyslogContains("GroupDBLDAPBuild() failed!"));
    ASSERT_FALSE(ToolCalls("/usr/zuvo/bin/zuvologset1").empty());
    EXPECT_EQ(ToolCalls("/usr/zuvo/bin/zuvologset1")[0].args, (std::vector<std::string>{"sys", "err", "0x1180050A"}));
}

// The group file is required, unlike the descriptions file, whose absence the staleness test
// accepts.
TEST(GroupCache, MissingGroupFileFails)
{
    WriteAccountFiles(SmallAccounts());
    ::unlink("/etc/group");
    EXPECT_EQ(ZUVOGroupDBOpen(), nullptr);
}

} // namespace
