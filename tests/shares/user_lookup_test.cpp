#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "shares/user/user_internal.h"
#include "tests/support/domain_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/shares_fixture.h"
#include "zuvocore/err.h"
#include "zuvocore/lock.h"
#include "zuvoshares/group.h"
#include "zuvoshares/user.h"
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace zuvo::test;

namespace {

struct User {
    ZUVOUSER *p = nullptr;
    ~User() { ZUVOUserFree(p); }
};

TEST(CurrentUserName, NamesTheUserOfTheProcess)
{
    WriteAccountFiles(SmallAccounts());
    const std::string longName(300, 'n');
    struct Case {
        const char *username; // nullptr: unset
        std::string expected;
    } cases[] = {
        {"root", "SYSTEM"},
        {"alice", "alice"},
        {"Root", "Root"}, // only the exact name is the system's own
        {"", ""},         // set but empty is taken as it stands
        {longName.c_str(), longName.substr(0, 255)},
        {nullptr, "SYSTEM"}, // the tests run as effective user 0: the cache gives "root"
    };
    for (const Case &c : cases) {
        if (c.username == nullptr) {
            ::unsetenv("USERNAME");
        } else {
            ::setenv("USERNAME", c.username, 1);
        }
        ZUVLCErrSetEx(0x1234, "caller.cpp", 7);
        const char *name = ZUVOUserCurrentNameGet();
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name, c.expected) << (c.username ? c.username : "<unset>");
        EXPECT_EQ(ZUVLCErrGet(), 0x1234) << "the caller's error record stays";
        EXPECT_STREQ(ZUVLCErrGetFile(), "caller.cpp");
    }
    ::unsetenv("USERNAME");
}

TEST(CurrentUserName, FallsBackToTheSystemLookupAndThenToNothing)
{
    ::unsetenv("USERNAME");
    // No cache can be built without "/etc/passwd": the system lookup answers alone, and finds nothing.
    AccountFiles files = SmallAccounts();
    files.passwd = std::nullopt;
    WriteAccountFiles(files);
    EXPECT_STREQ(ZUVOUserCurrentNameGet(), "");
}

TEST(UserLookup, ReadsLocalUsersFromTheCacheAndOthersFromTheSystem)
{
    WriteAccountFiles(SmallAccounts());
    User alice;
    ASSERT_EQ(ZUVOUserGet("Alice", &alice.p), 0) << std::hex << ZUVLCErrGet();
    EXPECT_STREQ(alice.p->szName, "alice");
    EXPECT_EQ(alice.p->misc, 3) << "read from the cache, which alone has the misc line";

    User byUid;
    ASSERT_EQ(ZUVOUserGetByUid(1026, &byUid.p), 0);
    EXPECT_STREQ(byUid.p->szName, "alice");
    EXPECT_EQ(byUid.p->expireDay, 20000);

    User ghost;
    EXPECT_EQ(ZUVOUserGet("ghost", &ghost.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x1D00);
    EXPECT_EQ(ZUVOUserGetByUid(4242, &ghost.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x1D00);
    EXPECT_EQ(ZUVOUserGet("CORP\\bob", &ghost.p), -1) << "domain names go to the system lookup";
    EXPECT_EQ(ZUVLCErrGet(), 0x1D00);
    EXPECT_EQ(ZUVOUserGet(nullptr, &ghost.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVOUserGet("alice", nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVOUserGetByUid(0, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

TEST(UserLookup, TheSystemLookupTakesTheShadowEntry)
{
    // bob is in "/etc/passwd" but the cache was built before him: by uid he comes from the system lookup.
    WriteAccountFiles(SmallAccounts());
    User warm;
    ASSERT_EQ(ZUVOUserGetByUid(1026, &warm.p), 0);
    AccountFiles files = SmallAccounts();
    files.passwd = *files.passwd + "bob:x:1030:100:Bob:/home/bob:/bin/sh\n";
    files.shadow = *files.shadow + "bob:$1$ef$bobhash:0:99999:99999:7::30000:\n";
    WriteAccountFiles(files); // same time stamps: the cache stays as it is
    User bob;
    ASSERT_EQ(ZUVOUserGetByUid(1030, &bob.p), 0) << std::hex << ZUVLCErrGet();
    EXPECT_STREQ(bob.p->szName, "bob");
    EXPECT_STREQ(bob.p->szPassword, "$1$ef$bobhash");
    EXPECT_EQ(bob.p->expireDay, 30000);
    EXPECT_EQ(bob.p->fNoPasswdChange, 1) << "changed on day 0, minimum 99999 days";
    EXPECT_EQ(bob.p->misc, 0);
}

} // namespace

namespace {

struct Caches {
    ZUVOUSERDB *users = nullptr;
    ZUVOGROUPDB *groups = nullptr;
    Caches()
    {
        users = ZUVOUserDBOpen();
        groups = ZUVOGroupDBOpen();
    }
    ~Caches()
    {
        ZUVOUserDBClose(users);
        ZUVOGroupDBClose(groups);
    }
};

// A small appliance with groups "users" and "Admins", and the domain CORP in the domain user database.
void SmallAppliance()
{
    WriteAccountFiles(SmallAccounts());
    WriteFile("/etc/group", "users:x:100:alice\nAdmins:x:101:admin\n");
    WriteFile("/etc/group_desc", "");
    WriteDomainUserDb({{"CORP", {"CORP\\Bob", "CORP\\carol"}}});
    WriteSmbGlobal("user", "WORKGROUP");
    SetSambaEnabled(true);
}

struct ListCase {
    const char *name;
    const char *list;
    bool member; // the server is a member of CORP
    int result;
    const char *expected;
};

TEST(UserList, CanonicalisesUsersAndGroups)
{
    SmallAppliance();
    const std::string longName(600, 'x');
    const std::string withLong = "alice," + longName + ",admin";
    const ListCase cases[] = {
        {"the classic", "nobody,Alice,alice,@Users,ghost", false, 0, "alice,@users"},
        {"groups keep their stored form", "@ADMINS,@admins,@ghosts", false, 0, "@Admins"},
        {"empty items and nobody in any case", ",,NoBody,,admin,", false, 0, "admin"},
        {"nothing left", "nobody,ghost", false, 0, ""},
        {"a domain user off the domain", "CORP\\bob,alice", false, 0, "alice"},
        // Without an expiry record the cache's domain entries count as due: domain items stay as written.
        {"a domain user on the domain", "CORP\\bob,alice", true, 0, "CORP\\bob,alice"},
        {"a name not UTF-8 is dropped alone", "alice,\xff\xfe,admin", false, 0, "alice,admin"},
        {"a name too long is dropped alone", withLong.c_str(), false, 0, "alice,admin"},
    };
    for (const ListCase &c : cases) {
        WriteSmbGlobal(c.member ? "ads" : "user", "CORP", c.member ? "CORP.EXAMPLE" : "");
        Caches caches;
        ASSERT_NE(caches.users, nullptr);
        ASSERT_NE(caches.groups, nullptr);
        char *out = nullptr;
        size_t cb = 0;
        EXPECT_EQ(ZUVOUserGetValidUserList2(c.list, &out, &cb, caches.groups, caches.users), c.result) << c.name;
        EXPECT_STREQ(out, c.expected) << c.name;
        EXPECT_GE(cb, std::strlen(c.expected) + 1) << c.name;
        std::free(out);
    }
}

TEST(UserList, AReadErrorIsNotRememberedAsANameThatDoesNotExist)
{
    SmallAppliance();
    Caches caches;
    ASSERT_NE(caches.users, nullptr);
    ASSERT_NE(caches.groups, nullptr);
    // The lists of one batch (a rebuild of every share) share what they learnt of each name. A read of the
    // names files that fails (their pages cut off under the open handles) says nothing of alice or of the
    // users group: the list keeps both as written, as it would drop them from a denial, and the next list of
    // the batch, after the files are whole again, must still find them.
    const std::string files[] = {ZUVO_USERDB_BASE ".name.3827", ZUVO_GROUPDB_BASE ".name.3827"};
    std::string bytes[2];
    for (int i = 0; i < 2; ++i) {
        bytes[i] = ReadFile(files[i]);
        ASSERT_FALSE(bytes[i].empty()) << files[i];
        ASSERT_EQ(::truncate(files[i].c_str(), 0), 0);
    }
    zuvo::shares::user::ListDomainState batch;
    batch.known = true; // a local appliance: no domain items, and no cache read before the first name
    char *out = nullptr;
    size_t cb = 0;
    ASSERT_EQ(zuvo::shares::user::ExpandUserListText("ALICE,@USERS", &out, &cb, caches.groups, caches.users, batch), 0);
    EXPECT_STREQ(out, "ALICE,@USERS") << "found, the names would read \"alice,@users\"";
    EXPECT_NE(ZUVLCErrGet(), 0x1D00) << "the read did not fail; the fixture shows nothing";

    for (int i = 0; i < 2; ++i) {
        const int fd = ::open(files[i].c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes[i].data(), bytes[i].size(), 0), static_cast<ssize_t>(bytes[i].size()));
        ::close(fd);
    }
    ASSERT_EQ(zuvo::shares::user::ExpandUserListText("Alice,ghost,admin,@Users", &out, &cb, caches.groups, caches.users,
                                                     batch),
              0);
    EXPECT_STREQ(out, "alice,admin,@users");
    // What the batch did learn it keeps: with the file cut off again, both answers still come from memory.
    ASSERT_EQ(::truncate(files[0].c_str(), 0), 0);
    ASSERT_EQ(zuvo::shares::user::ExpandUserListText("ghost,admin", &out, &cb, caches.groups, caches.users, batch), 0);
    EXPECT_STREQ(out, "admin");
    std::free(out);
}

// While a writer holds the domain user database, a lookup of a domain name can tell nothing of it. The batch
// must not remember that as "no such user", nor may the list built meanwhile drop him: CORP\bob, denied on every
// share, would lose his denial on the shares built during the moment's lock and on every share built after it.
TEST(UserList, ADomainNameLookedUpWhileItsDatabaseIsLockedIsFoundLaterInTheBatch)
{
    SmallAppliance();
    Caches caches;
    ASSERT_NE(caches.users, nullptr);
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open("/usr/zuvo/etc/private/.db.domain_user", &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);

    char stored[32];
    EXPECT_EQ(ZUVOUserDBCheckExists(caches.users, "CORP\\BOB", 8, stored, sizeof stored), 0);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_DB_READ);
    zuvo::shares::user::ListDomainState batch;
    batch.known = true; // a domain member whose domain entries are fresh
    batch.domainItems = true;
    char *out = nullptr;
    size_t cb = 0;
    // The list built meanwhile keeps the denial as it was written, beside the local name it could read.
    ASSERT_EQ(zuvo::shares::user::ExpandUserListText("CORP\\bob,alice", &out, &cb, caches.groups, caches.users, batch),
              0);
    EXPECT_STREQ(out, "CORP\\bob,alice");

    ASSERT_EQ(sqlite3_exec(writer, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    ASSERT_EQ(zuvo::shares::user::ExpandUserListText("CORP\\bob,alice", &out, &cb, caches.groups, caches.users, batch),
              0);
    EXPECT_STREQ(out, "CORP\\Bob,alice");
    std::free(out);

    // Only an answer of the database itself says that a name does not exist; a domain it has no table for
    // has no users.
    const struct {
        const char *name;
        int code;
    } answers[] = {{"CORP\\DAVE", 0x1D00}, {"OTHER\\BOB", 0x1D00}};
    for (const auto &a : answers) {
        EXPECT_EQ(
            ZUVOUserDBCheckExists(caches.users, a.name, static_cast<int>(std::strlen(a.name)), stored, sizeof stored),
            0)
            << a.name;
        EXPECT_EQ(ZUVLCErrGet(), a.code) << a.name;
    }
    ::unlink("/usr/zuvo/etc/private/.db.domain_user");
    EXPECT_EQ(ZUVOUserDBCheckExists(caches.users, "CORP\\BOB", 8, stored, sizeof stored), 0);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
}

TEST(UserList, GroupsNeedAGroupCache)
{
    SmallAppliance();
    Caches caches;
    char *out = nullptr;
    size_t cb = 0;
    EXPECT_EQ(ZUVOUserGetValidUserList2("alice,@admins", &out, &cb, nullptr, caches.users), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x4000);
    EXPECT_EQ(ZUVOUserGetValidUserList2(nullptr, &out, &cb, nullptr, caches.users), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVOUserGetValidUserList2("alice", &out, &cb, nullptr, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    const char *names[] = {"ADMIN", "Alice", "nobody", nullptr};
    ASSERT_EQ(ZUVOUserGetValidUserList(names, &out, &cb), 0);
    EXPECT_STREQ(out, "admin,alice");
    const char *withGroup[] = {"@users", nullptr};
    EXPECT_EQ(ZUVOUserGetValidUserList(withGroup, &out, &cb), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x4000);
    std::free(out);
}

TEST(UserList, StoredNamesOfLocalAndDomainUsers)
{
    SmallAppliance();
    struct Case {
        const char *name;
        int result;
        const char *stored;
    } cases[] = {
        {"ALICE", 0, "alice"},  {"ghost", -1, ""},      {"corp\\BOB", 0, "CORP\\Bob"},
        {"CORP\\dave", -1, ""}, {"OTHER\\bob", -1, ""}, {"\xff", -1, ""},
    };
    for (const Case &c : cases) {
        char buf[64] = "junk";
        EXPECT_EQ(USERGetRealUsername(c.name, buf, sizeof buf), c.result) << c.name;
        EXPECT_STREQ(buf, c.stored) << c.name;
    }
    EXPECT_EQ(USERGetRealUsername("alice", nullptr, 0), -1);
    EXPECT_TRUE(SyslogContains("USERGetRealUsername Input NULL"));

    // The existence test of the user cache answers domain names from the database too.
    Caches caches;
    char stored[32];
    EXPECT_EQ(ZUVOUserDBCheckExists(caches.users, "CORP\\BOB", 8, stored, sizeof stored), 1);
    EXPECT_STREQ(stored, "CORP\\Bob");
    EXPECT_EQ(ZUVOUserDBCheckExists(caches.users, "CORP\\BOB", 8, nullptr, 0), 1);
    EXPECT_EQ(ZUVOUserDBCheckExists(caches.users, "CORP\\DAVE", 9, stored, sizeof stored), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x1D00);

    // No database yet: nothing is found, and none is left behind.
    ::unlink("/usr/zuvo/etc/private/.db.domain_user");
    char buf[64];
    EXPECT_EQ(USERGetRealUsername("CORP\\bob", buf, sizeof buf), -1);
    EXPECT_TRUE(SyslogContains("Can't open database"));
    struct stat st;
    EXPECT_NE(stat("/usr/zuvo/etc/private/.db.domain_user", &st), 0);
}

TEST(UserSamba, ReadsTheTwoHashFields)
{
    WriteAccountFiles(SmallAccounts());
    char lm[33];
    char nt[33];
    ASSERT_EQ(UserGetFromDB("Admin", lm, nt, 33, 33), 0);
    EXPECT_STREQ(lm, "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX");
    EXPECT_STREQ(nt, "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(UserGetFromDB("alice", lm, nt, 33, 33), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x1D00);
    EXPECT_EQ(UserGetFromDB("admin", lm, nt, 32, 33), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    AccountFiles files = SmallAccounts();
    files.smbPasswd = "admin:1024:XX:YY:[U ]\n";
    WriteAccountFiles(files, 1500000100);
    EXPECT_EQ(UserGetFromDB("admin", lm, nt, 33, 33), -1) << "not seven fields";
}

TEST(UserExpiry, FromLocalMidnightAtTheEndOfTheDay)
{
    // Zone files are the host's: the zone is given as a rule, which needs none.
    WriteFile("/etc/TZ", "CET-1CEST,M3.5.0,M10.5.0/3\n");
    ::setenv("TZ", "UTC0", 1);
    const time_t now = time(nullptr);
    const long today = static_cast<long>(now / 86400);
    EXPECT_EQ(ZUVOUserCheckExpired(-1), 0);
    EXPECT_EQ(ZUVOUserCheckExpired(static_cast<int32_t>(today + 1)), 0);
    EXPECT_EQ(ZUVOUserCheckExpired(static_cast<int32_t>(today - 2)), 1);
    EXPECT_STREQ(getenv("TZ"), "UTC0") << "the process keeps its zone";
    ::unsetenv("TZ");
    EXPECT_EQ(ZUVOUserCheckExpired(static_cast<int32_t>(today - 2)), 1);
    EXPECT_EQ(getenv("TZ"), nullptr);

    // The end of "yesterday" in a zone 14 hours ahead of UTC has passed whenever UTC is past 10:00 of today;
    // in a zone 12 hours behind it has not passed before 12:00 of today.
    const long secondOfDay = static_cast<long>(now % 86400);
    WriteFile("/etc/TZ", "XXX-14\n");
    EXPECT_EQ(ZUVOUserCheckExpired(static_cast<int32_t>(today - 1)), 1);
    WriteFile("/etc/TZ", "YYY+12\n");
    EXPECT_EQ(ZUVOUserCheckExpired(static_cast<int32_t>(today - 1)), secondOfDay >= 12 * 3600 ? 1 : 0);
    ::unlink("/etc/TZ");
    EXPECT_EQ(ZUVOUserCheckExpired(static_cast<int32_t>(today - 2)), 1);
    EXPECT_TRUE(SyslogContains("Failed to set environment variable: TZ"));

    AccountFiles files = SmallAccounts(); // alice expires on day 20000 (2024-10-04)
    WriteAccountFiles(files);
    EXPECT_EQ(ZUVOUserIsExpired("alice"), 1);
    EXPECT_EQ(ZUVOUserIsExpired("admin"), 0);
    EXPECT_EQ(ZUVOUserIsExpired("ghost"), -1);
}

TEST(DomainAdminGroups, AdminUsersOfGlobal)
{
    SetSambaEnabled(true);
    const char *tail = "[share]\n\tpath=/volume1/share\n";
    WriteSmbGlobal("user", "WORKGROUP", "", tail);
    ASSERT_EQ(ZUVOGroupAddDomainAdminGroup(), 0);
    const std::string written = ReadFile("/usr/zuvo/etc/smb.conf");
    EXPECT_NE(written.find("\tadmin users=\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\tsecurity=user\n"), std::string::npos) << written;
    EXPECT_TRUE(written.ends_with(tail)) << "the share sections stay";

    StopWinbind();
    WriteSmbGlobal("domain", "CORP", "", tail);
    ASSERT_EQ(ZUVOGroupAddDomainAdminGroup(), 0);
    EXPECT_NE(ReadFile("/usr/zuvo/etc/smb.conf").find("\tadmin users=@CORP\\Enterprise Admins,@CORP\\Domain Admins\n"),
              std::string::npos);

    const std::string sid = "S-1-5-21-7";
    StartWinbind({{"CORP", sid}},
                 {{sid + "-512", "CORP\\Domain Admins 2"}, {sid + "-519", "CORP\\Enterprise Admins 2"}});
    ASSERT_EQ(ZUVOGroupAddDomainAdminGroup(), 0);
    EXPECT_NE(ReadFile("/usr/zuvo/etc/smb.conf").find("\tadmin users=@CORP\\Domain Admins,@CORP\\Enterprise Admins\n"),
              std::string::npos);
    StartWinbind({{"CORP", sid}}, {{sid + "-519", "CORP\\Enterprise Admins 2"}});
    ASSERT_EQ(ZUVOGroupAddDomainAdminGroup(), 0);
    EXPECT_NE(ReadFile("/usr/zuvo/etc/smb.conf").find("\tadmin users=@CORP\\Enterprise Admins\n"), std::string::npos)
        << "one name missing";

    WriteSmbGlobal("domain", "", "", tail);
    const std::string before = ReadFile("/usr/zuvo/etc/smb.conf");
    EXPECT_EQ(ZUVOGroupAddDomainAdminGroup(), -1) << "no workgroup";
    EXPECT_EQ(ReadFile("/usr/zuvo/etc/smb.conf"), before);
    EXPECT_EQ(ZUVLCFileLock(0x46, 0), 0) << "the smb lock is released";
}

} // namespace
