/*
 * Tests a user cache kept as a set of database files under /tmp and built from account files such
 * as /etc/passwd and /etc/shadow. A typical test writes the account files, opens the cache, which
 * builds the set when needed, and reads records back through the lookups or straight from one
 * database. Source times are set by hand and inode numbers compared, so a rebuild can be told from
 * a mere reopen. The later tests fork or kill a rebuild to see what other holders of the same live
 * files find. All of them work on fixed system paths, so two runs sharing one file system would
 * disturb each other.
 */
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/shares_fixture.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/bdb.h"
#include "zuvocore/err.h"
#include "zuvocore/szlist.h"
#include "zuvoshares/user.h"

using namespace zuvo::test;

namespace {

// Owns a cache handle for the length of a scope, so a failed ASSERT, which returns from the test
// early, still closes it. The pointer stays open to callers because the check-and-rebuild call
// takes its address and may put another handle there.
struct UserDb {
    ZUVOUSERDB *p = nullptr;
    UserDb() = default;
    explicit UserDb(ZUVOUSERDB *db) : p(db) {}
    ~UserDb() { ZUVOUserDBClose(p); }
};

// Owns the record that a lookup allocates through the address of p. It starts as null, so the
// first lookup has no earlier buffer to work with.
struct User {
    ZUVOUSER *p = nullptr;
    ~User() { ZUVOUserFree(p); }
};

// The user's record, or NULL (the error record tells why).
bool Get(ZUVOUSERDB *db, const char *upper, User *user)
{
    return ZUVOUserDBGet(db, upper, &user->p) == 0;
}

// The length excludes the NUL, unlike the raw database keys used further down, which include it. A
// null buffer of size 0 asks for existence alone, and an error counts as absent because only a
// return of exactly 1 passes.
bool Has(ZUVOUSERDB *db, const char *upper)
{
    return ZUVOUserDBCheckExists(db, upper, static_cast<int>(std::strlen(upper)), nullptr, 0) == 1;
}

// Reads one raw record, past the lookup functions. The key is matched by its exact size, so a
// caller must append the '\0' where the stored key has one: "ALICE" plus NUL is 6 bytes. A failed
// read gives the text "<absent>", which keeps it apart from a record that is present but empty.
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

// The next-uid record is four raw bytes in the machine's own byte order, under a key stored
// without a NUL. Any other size gives -1; that covers a missing record too, since "<absent>" is 8
// characters long.
int32_t CurrentUid(ZUVOUSERDB *db)
{
    const std::string v = Value(db->rgpDb[ZUVO_USERDB_UID], "#CURRENT_UID");
    int32_t n = -1;
    if (v.size() == 4)
        std::memcpy(&n, v.data(), 4);
    return n;
}

// The deprecation flag of a live file, read through a handle of its own.
int FlagOf(const std::string &path)
{
    ZUVLBDB *db = ZUVLCBdbOpen(path.c_str(), O_RDWR, 0);
    // Kept apart from the flag's own values, so a file that cannot be opened never passes for one
    // whose flag is 0.
    if (db == nullptr)
        return -2;
    const int flag = ZUVLCBdbDeprecatedGet(db);
    ZUVLCBdbClose(db);
    return flag;
}

// Inode numbers in the order of UserCacheFiles(), so two results can be compared index by index. A
// rebuild renames new files over the live ones, which changes the numbers; a reopen leaves them
// alone.
std::vector<ino_t> Inodes()
{
    std::vector<ino_t> inodes;
    for (const std::string &path : UserCacheFiles())
        inodes.push_back(InodeOf(path));
    return inodes;
}

// Files a rebuild left in /tmp.
std::vector<std::string> TemporaryFiles()
{
    // Matching on the prefix alone finds leftovers of any process, since the pid comes later in
    // the name.
    std::vector<std::string> left;
    for (const std::string &name : ListDir("/tmp"))
        if (name.starts_with(".db.user.tmp"))
            left.push_back(name);
    return left;
}

// The extra text follows the standard accounts directly, so it must bring its own newlines. A last
// line without one is legal and is used on purpose in one test.
std::string PasswdWith(const std::string &extra)
{
    return *SmallAccounts().passwd + extra;
}

// Another process's view of the accounts changes: carol joins "/etc/passwd" (and, with shadow, "/etc/shadow").
void AddCarol(bool shadow)
{
    WriteFile("/etc/passwd", PasswdWith("carol:x:1027:100:::/bin/sh\n"));
    // A fixed time makes the source differ from the one recorded in the cache without waiting for
    // the clock to move on.
    SetMtime("/etc/passwd", 1500000100);
    if (shadow) {
        WriteFile("/etc/shadow", *SmallAccounts().shadow + "carol::1:0:99999:7:::\n");
        SetMtime("/etc/shadow", 1500000100);
    }
}

// Follows one set of account files into each database: first the files themselves, then whole
// records through the lookup, then raw values, which pin the stored format that other processes
// read.
TEST(UserCache, BuildsEveryFileFromTheAccountFiles)
{
    WriteAccountFiles(SmallAccounts());
    UserDb db(ZUVOUserDBOpen());
    ASSERT_NE(db.p, nullptr);
    for (const std::string &path : UserCacheFiles()) {
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
        EXPECT_GE(st.st_size, ZUVLC_BDB_MIN_FILE_SIZE) << path;
        // The mode is compared exactly, so a umask that removed write permission for group or
        // others would show up here.
        EXPECT_EQ(st.st_mode & 07777, 0666u) << path;
    }
    User alice;
    ASSERT_TRUE(Get(db.p, "ALICE", &alice)) << std::hex << ZUVLCErrGet();
    EXPECT_STREQ(alice.p->szName, "alice");
    EXPECT_STREQ(alice.p->szPassword, "$1$cd$alicehash");
    EXPECT_EQ(alice.p->uid, 1026u);
    EXPECT_EQ(alice.p->gid, 100u);
    EXPECT_STREQ(alice.p->szGecos, "Alice;A") << "colon escapes are decoded";
    EXPECT_STREQ(alice.p->szHome, "/var/services/homes/alice");
    EXPECT_EQ(alice.p->expireDay, 20000);
    EXPECT_EQ(alice.p->fNoPasswdChange, 1) << "minimum 7 and maximum 7";
    EXPECT_EQ(alice.p->misc, 3);
    EXPECT_STREQ(alice.p->szMisc, "quota;,10G:extra");
    EXPECT_EQ(alice.p->nameType, ZUVO_USER_NAME_LOCAL);

    User admin;
    ASSERT_TRUE(Get(db.p, "ADMIN", &admin));
    EXPECT_STREQ(admin.p->szGecos, "System default admin:user");
    EXPECT_EQ(admin.p->fNoPasswdChange, 0) << "minimum 0 and maximum 99999";
    EXPECT_EQ(admin.p->expireDay, -1);
    EXPECT_EQ(admin.p->misc, 0);
    EXPECT_STREQ(admin.p->szMisc, "") << "no second ':' in the misc line";

    // The ids file maps a uid to the upper-cased name. Its key is the uid in decimal, padded with
    // zeros to 16 digits and followed by a NUL: 1026 becomes twelve zeros, "1026" and the NUL. The
    // name can then serve directly as a key into the other files.
    EXPECT_EQ(Value(db.p->rgpDb[ZUVO_USERDB_UID], std::string("0000000000001026") + '\0'), std::string("ALICE") + '\0');
    // The highest uid among the standard accounts is 1026; 1030 comes from the tag in the user
    // configuration file, which wins when it is in range.
    EXPECT_EQ(CurrentUid(db.p), 1030);
    std::string smbLine = *SmallAccounts().smbPasswd;
    smbLine.back() = '\0'; // the stored line has its NUL in place of the newline
    EXPECT_EQ(Value(db.p->rgpDb[ZUVO_USERDB_SMB], std::string("ADMIN") + '\0'), smbLine);
    const std::string image = Value(db.p->rgpDb[ZUVO_USERDB_APPPRIV], std::string("ALICE") + '\0');
    // The privilege value is a packed list, so it has to be unpacked before its items can be
    // compared. The unpacked list is a separate allocation and is freed below.
    ZUVLSZLIST *list = ZUVLCListDBUnpack(image.data(), static_cast<int>(image.size()));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->nItem, 3);
    EXPECT_STREQ(ZUVLCSzListGet(list, 0), "afp");
    EXPECT_STREQ(ZUVLCSzListGet(list, 1), "ftp:ro");
    EXPECT_STREQ(ZUVLCSzListGet(list, 2), "web");
    ZUVLCSzListFree(list);
    EXPECT_TRUE(TemporaryFiles().empty());
}

// Separates the failures a caller can meet: 0x1D00 for a name that is not stored, 0x4000 for a
// record that cannot be parsed and 0x0D00 for a bad argument. The second half damages stored
// values in place to reach the parsing paths that a build would not produce.
TEST(UserCache, ReadsErrorsOfTheLookups)
{
    AccountFiles files = SmallAccounts();
    // Both accounts have a passwd line. "nosh" gets no shadow line at all, while "broken" gets one
    // with five fields instead of the nine that a shadow line has.
    files.passwd = PasswdWith("nosh:x:1027:100:::/bin/sh\nbroken:x:1028:100:::/bin/sh\n");
    files.shadow = *files.shadow + "broken:x:1:2:3\n";
    WriteAccountFiles(files);
    UserDb db(ZUVOUserDBOpen());
    ASSERT_NE(db.p, nullptr);
    User user;
    EXPECT_FALSE(Get(db.p, "GHOST", &user));
    EXPECT_EQ(ZUVLCErrGet(), 0x1D00);
    EXPECT_FALSE(Get(db.p, "alice", &user)) << "keys are upper-cased names";
    EXPECT_FALSE(Get(db.p, "NOSH", &user)) << "a local user without a shadow line";
    EXPECT_FALSE(Get(db.p, "BROKEN", &user));
    EXPECT_EQ(ZUVLCErrGet(), 0x4000);
    EXPECT_EQ(ZUVOUserDBGet(nullptr, "ALICE", &user.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);

    // The cache files are world-writable: damaged values are refused, not read past.
    const std::string key = std::string("ALICE") + '\0';
    // Size 6 is "ALICE" with its NUL, while the value is stored as 5 bytes with neither ':' nor
    // NUL. A parser that searched for either without a bound would run past the end of the value.
    ASSERT_EQ(ZUVLCBdbSet(db.p->rgpDb[ZUVO_USERDB_MISC], key.data(), 6, "alice", 5), 0);
    EXPECT_FALSE(Get(db.p, "ALICE", &user)) << "a misc line without ':'";
    EXPECT_EQ(ZUVLCErrGet(), 0x4000);
    // The value is exactly 26 characters, so its NUL is left out and the shell is the last field
    // before the end of the data.
    ASSERT_EQ(ZUVLCBdbSet(db.p->rgpDb[ZUVO_USERDB_NAME], key.data(), 6, "alice:x:1026:100:::/bin/sh", 26), 0);
    // The damaged misc record has to go first, or it would make this lookup fail as well. The
    // success that follows also shows that a user needs no misc record.
    ASSERT_EQ(ZUVLCBdbDelete(db.p->rgpDb[ZUVO_USERDB_MISC], key.data(), 6), 0);
    ASSERT_TRUE(Get(db.p, "ALICE", &user)) << "a names value without its NUL";
    EXPECT_STREQ(user.p->szShell, "/bin/sh");
}

TEST(UserCache, CheckExistsGivesTheStoredName)
{
    WriteAccountFiles(SmallAccounts());
    UserDb db(ZUVOUserDBOpen());
    ASSERT_NE(db.p, nullptr);
    char name[16] = "junk";
    EXPECT_EQ(ZUVOUserDBCheckExists(db.p, "ALICE", 5, name, sizeof name), 1);
    EXPECT_STREQ(name, "alice");
    // "alice" needs 6 bytes with its NUL, one more than this buffer has. The call must then report
    // failure and leave an empty string, neither a cut-off name nor the old "junk".
    char tiny[5] = "junk";
    EXPECT_EQ(ZUVOUserDBCheckExists(db.p, "ALICE", 5, tiny, sizeof tiny), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x4000);
    EXPECT_STREQ(tiny, "");
    EXPECT_EQ(ZUVOUserDBCheckExists(db.p, "GHOST", 5, nullptr, 0), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x1D00);
    // A null buffer is accepted only together with size 0. A size of 4 contradicts it and is
    // refused as a bad argument, although the user exists.
    EXPECT_EQ(ZUVOUserDBCheckExists(db.p, "ALICE", 5, nullptr, 4), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVOUserDBCheckExists(db.p, "CORP\\ALICE", 10, name, sizeof name), 0)
        << "domain names are not answered from the local cache";
}

// One content of the user configuration file and the next-uid value a build must store for it. An
// empty optional means the file does not exist. PrintTo makes a failing case show its label
// instead of raw bytes.
struct TagCase {
    const char *label;
    std::optional<std::string> userConf;
    int32_t current;
    friend void PrintTo(const TagCase &c, std::ostream *os) { *os << c.label; }
};

class UserCacheNextUid : public ::testing::TestWithParam<TagCase> {};

TEST_P(UserCacheNextUid, TakesTheTagInRangeElseTheHighestUid)
{
    AccountFiles files = SmallAccounts();
    files.userConf = GetParam().userConf;
    WriteAccountFiles(files);
    UserDb db(ZUVOUserDBOpen());
    ASSERT_NE(db.p, nullptr);
    EXPECT_EQ(CurrentUid(db.p), GetParam().current);
}

// A tag counts when its number is closed by '$' and lies from 1024 to 5120, both included;
// otherwise the highest uid, 1026, is stored. So 5120 is taken while 6000 falls back. Text may
// come before the tag, but another '#' earlier on the line hides it. An unclosed tag does not end
// the search: in FirstCompleteTagWins, "12" has no '$' and the next line gives 1500.
INSTANTIATE_TEST_SUITE_P(Table, UserCacheNextUid,
                         ::testing::Values(TagCase{"Tag1030", "#$_@UID__INDEX@_$1030$\n", 1030},
                                           TagCase{"Tag6000", "#$_@UID__INDEX@_$6000$\n", 1026},
                                           TagCase{"TagLowEdge", "#$_@UID__INDEX@_$1024$\n", 1024},
                                           TagCase{"TagHighEdge", "#$_@UID__INDEX@_$5120$\n", 5120},
                                           TagCase{"TagWithoutDollar", "#$_@UID__INDEX@_$2000\n", 1026},
                                           TagCase{"TagAfterText", "alice:1 #$_@UID__INDEX@_$2000$\n", 2000},
                                           TagCase{"FirstCompleteTagWins",
                                                   "#$_@UID__INDEX@_$12\n#$_@UID__INDEX@_$1500$\n", 1500},
                                           TagCase{"OtherHashFirst", "x # #$_@UID__INDEX@_$2000$\n", 1026},
                                           TagCase{"NoFile", std::nullopt, 1026}));

TEST(UserCache, StoresDirectoryUsersWhenBound)
{
    WriteAccountFiles(SmallAccounts());
    // The key must be set before the open below, because it is the build started by that open that
    // decides whether to take in the directory list.
    SetConfigKey("ldapbinded", "yes");
    WriteFile("/usr/zuvo/etc/private/ldap_user", "bob@corp.example:1\nno colon here\ncarol:x:y:7\n");
    UserDb db(ZUVOUserDBOpen());
    ASSERT_NE(db.p, nullptr);
    User bob;
    ASSERT_TRUE(Get(db.p, "BOB@CORP.EXAMPLE", &bob));
    EXPECT_STREQ(bob.p->szName, "bob@corp.example");
    // The stored id is the text -1, which reads back as 4294967295 in an unsigned 32-bit field.
    // The 1 after the name in the list is not used as an id.
    EXPECT_EQ(bob.p->uid, 4294967295u);
    EXPECT_EQ(bob.p->gid, 4294967295u);
    EXPECT_EQ(bob.p->nameType, ZUVO_USER_NAME_LDAP);
    EXPECT_STREQ(bob.p->szPassword, "");
    EXPECT_EQ(bob.p->expireDay, -1);
    EXPECT_EQ(Value(db.p->rgpDb[ZUVO_USERDB_NAME], std::string("BOB@CORP.EXAMPLE") + '\0'),
              std::string("bob@corp.example:x:-1:-1:::") + '\0');
    // "carol:x:y:7" is cut at its last colon, so the name keeps the two earlier ones and is then
    // upper-cased.
    EXPECT_TRUE(Has(db.p, "CAROL:X:Y")) << "the name is the text before the last ':'";
    // The names file also records a sync time for each directory list it was built from, under a
    // key made of a prefix, the path and a NUL. Without that record a later change of the list
    // could not be noticed.
    EXPECT_NE(
        Value(db.p->rgpDb[ZUVO_USERDB_NAME], "#ZUVO@SYNC@TIME@/usr/zuvo/etc/private/ldap_user" + std::string(1, '\0')),
        "<absent>");
}

// How the directory-service user list cannot be read: not there, or there but not a file one can open.
struct LdapListCase {
    const char *label;
    void (*plant)();
    friend void PrintTo(const LdapListCase &c, std::ostream *os) { *os << c.label; }
};

class UserCacheLdapList : public ::testing::TestWithParam<LdapListCase> {};

// Directory users are an addition to the local ones, so failing to read their list must not fail
// the open. The failure has to appear once through the log tool and also in the syslog.
TEST_P(UserCacheLdapList, AFailedDirectoryStepIsLoggedAndTheLocalUsersStay)
{
    WriteAccountFiles(SmallAccounts());
    GetParam().plant();
    SetConfigKey("ldapbinded", "yes");
    InstallTool("/usr/zuvo/bin/zuvologset1");
    UserDb db(ZUVOUserDBOpen());
    ASSERT_NE(db.p, nullptr);
    EXPECT_TRUE(Has(db.p, "ALICE"));
    const auto calls = ToolCalls("/usr/zuvo/bin/zuvologset1");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"sys", "err", "0x1180050A"}));
    EXPECT_TRUE(SyslogContains("UserDBLDAPBuild() failed! ZuvoErr=[0x0900"));
    EXPECT_TRUE(SyslogContains("fopen(/usr/zuvo/etc/private/ldap_user) failed."));
}

INSTANTIATE_TEST_SUITE_P(Table, UserCacheLdapList,
                         ::testing::Values(LdapListCase{"Missing", [] {}},
                                           // A socket stats like any file but cannot be opened.
                                           LdapListCase{"Socket", [] {
                                                            const char *path = "/usr/zuvo/etc/private/ldap_user";
                                                            sockaddr_un addr{};
                                                            addr.sun_family = AF_UNIX;
                                                            std::strcpy(addr.sun_path, path);
                                                            // Binding creates the socket's entry in the file
                                                            // system, and that entry stays after the descriptor
                                                            // is closed. It then passes a stat while an open of
                                                            // it fails, which separates the failed open from the
                                                            // missing file of the other case.
                                                            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                                                            ASSERT_GE(fd, 0);
                                                            ::unlink(path);
                                                            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr),
                                                                             sizeof addr),
                                                                      0);
                                                            ::close(fd);
                                                        }}));

// What changes while a process holds the cache, and whether its next check (or a new open) rebuilds.
struct StaleCase {
    const char *label;
    void (*change)();
    bool rebuilt;
    bool viaOpen = false;
    friend void PrintTo(const StaleCase &c, std::ostream *os) { *os << c.label; }
};

class UserCacheStaleness : public ::testing::TestWithParam<StaleCase> {};

TEST_P(UserCacheStaleness, RebuildsTheWholeSetOnlyWhenASourceOrFileSaysSo)
{
    WriteAccountFiles(SmallAccounts());
    UserDb db(ZUVOUserDBOpen());
    ASSERT_NE(db.p, nullptr);
    const std::vector<ino_t> before = Inodes();
    GetParam().change();
    if (GetParam().viaOpen) {
        UserDb other(ZUVOUserDBOpen());
        ASSERT_NE(other.p, nullptr);
        // The fresh handle moves to db for the checks below, and the old one is closed when other
        // leaves its scope.
        std::swap(db.p, other.p);
    } else {
        EXPECT_EQ(ZUVOUserDBCheckAndRebuild(&db.p), GetParam().rebuilt ? 1 : 0);
    }
    const std::vector<ino_t> after = Inodes();
    // Each file is held to the same expectation, so a rebuild that replaced only the file that was
    // missing or damaged would fail here.
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i] != before[i], GetParam().rebuilt) << UserCacheFiles()[i];
    // The expected answer is taken from passwd itself, because only one case adds carol while the
    // others share this line.
    EXPECT_EQ(Has(db.p, "CAROL"), ReadFile("/etc/passwd").find("carol") != std::string::npos);
    EXPECT_TRUE(TemporaryFiles().empty());
}

// A changed time on passwd, shadow, the user configuration or the privilege file makes the set
// stale, as does a live file that is gone or cut to 8191 bytes. A new time on smbpasswd alone does
// not, so a change there is picked up only by a rebuild that something else causes.
INSTANTIATE_TEST_SUITE_P(
    Table, UserCacheStaleness,
    ::testing::Values(StaleCase{"NothingChanged", [] {}, false},
                      StaleCase{"PasswdChanged",
                                [] {
                                    WriteFile("/etc/passwd", PasswdWith("carol:x:1027:100:::/bin/sh\n"));
                                    SetMtime("/etc/passwd", 1500000100);
                                },
                                true},
                      StaleCase{"ShadowTouched", [] { SetMtime("/etc/shadow", 1500000100); }, true},
                      StaleCase{"UserConfTouched", [] { SetMtime("/etc/zuvouser.conf", 1500000100); }, true},
                      StaleCase{"AppPrivTouched", [] { SetMtime("/etc/zuvoappprivilege.conf", 1500000100); }, true},
                      StaleCase{"SmbPasswdAloneIsNotCompared",
                                [] { SetMtime("/usr/zuvo/etc/private/smbpasswd", 1500000100); }, false},
                      StaleCase{"LiveShadowFileDeleted", [] { ::unlink("/tmp/.db.user.shadow.3827"); }, true},
                      StaleCase{"LiveShadowFileDeletedNextOpen", [] { ::unlink("/tmp/.db.user.shadow.3827"); }, true,
                                true},
                      StaleCase{"LiveMiscFileShrunk", [] { ::truncate("/tmp/.db.user.misc.3827", 8191); }, true}));

TEST(UserCache, SkipsOddAccountLinesAndKeepsTheRest)
{
    AccountFiles files = SmallAccounts();
    // Ten kilobytes in a single field: a reader with a smaller fixed line buffer would split or
    // cut the line and lose the account or part of its text.
    const std::string longGecos(10 * 1024, 'g');
    files.passwd = PasswdWith("short:x:1030\n"
                              "nouid:x:abc:100:::/bin/sh\n"
                              "negative:x:-5:100:::/bin/sh\n"
                              "n\xFFt:x:1031:100:::/bin/sh\n"
                              "#hidden:x:1032:100:::/bin/sh\n"
                              "\n"
                              "long:x:1033:100:" +
                              longGecos +
                              ":/home/long:/bin/sh\n"
                              "zed:x:1034:100:::/bin/sh");
    // Accounts after the broken line must still get their shadow data, which the lookup of LONG
    // below depends on.
    files.shadow = *files.shadow + "no colon at all\nlong::1:0:99999:7:::\nzed::1:0:99999:7:::\n";
    WriteAccountFiles(files);
    UserDb db(ZUVOUserDBOpen());
    ASSERT_NE(db.p, nullptr);
    for (const char *kept : {"ROOT", "ADMIN", "ALICE", "LONG", "ZED"})
        EXPECT_TRUE(Has(db.p, kept)) << kept;
    for (const char *skipped : {"SHORT", "NOUID", "NEGATIVE", "#HIDDEN"})
        EXPECT_FALSE(Has(db.p, skipped)) << skipped;
    User longUser;
    ASSERT_TRUE(Get(db.p, "LONG", &longUser));
    EXPECT_EQ(std::string(longUser.p->szGecos), longGecos);
    EXPECT_TRUE(SyslogContains("/etc/passwd line 6 skipped"));
    EXPECT_TRUE(SyslogContains("/etc/shadow format error, user name = line 5"));
    // The line is reported by its number instead of its text, since a line of this file may hold a
    // password hash.
    EXPECT_FALSE(SyslogContains("no colon at all")) << "a broken password-file line is not logged";
    // The kept uid 1034 is higher than 1030, so this would give 1034 if the highest uid won over a
    // tag in range.
    EXPECT_EQ(CurrentUid(db.p), 1030) << "the tag still counts";
}

// A NUL ends a line's text, as it ends every C string made from it: the text after it must not turn a
// broken line into another account's entry.
TEST(UserCache, ALineHoldingANulEndsAtIt)
{
    AccountFiles files = SmallAccounts();
    // The length 24 is given because a string made from the bare literal would stop at the NUL. If
    // the fields after the NUL were parsed while the name was read as a C string, this line would
    // be stored as ALICE with uid 9 and replace the real uid 1026.
    files.passwd = PasswdWith(std::string("alice\0x:x:9:9:::/bin/sh\n", 24));
    files.shadow = *files.shadow + std::string("alice\0x::1:0:99999:7:::\n", 24);
    WriteAccountFiles(files);
    UserDb db(ZUVOUserDBOpen());
    ASSERT_NE(db.p, nullptr);
    User alice;
    ASSERT_TRUE(Get(db.p, "ALICE", &alice)) << std::hex << ZUVLCErrGet();
    EXPECT_EQ(alice.p->uid, 1026u);
    EXPECT_STREQ(alice.p->szPassword, "$1$cd$alicehash");
}

TEST(UserCache, WorksWithoutTheOptionalAccountFiles)
{
    // Only passwd is set; the other members stay empty, so those files are not written. Existence
    // needs no more than the names file, whereas a full lookup of a local user also needs a shadow
    // line.
    AccountFiles files;
    files.passwd = SmallAccounts().passwd;
    WriteAccountFiles(files);
    UserDb db(ZUVOUserDBOpen());
    ASSERT_NE(db.p, nullptr);
    EXPECT_TRUE(Has(db.p, "ALICE"));
    // Without a configuration file there is no tag, and the highest uid is stored.
    EXPECT_EQ(CurrentUid(db.p), 1026);
    EXPECT_EQ(ZUVOUserDBCheckAndRebuild(&db.p), 0) << "missing sources compare as unchanged";
    WriteFile("/etc/zuvoappprivilege.conf", "alice:web\n");
    SetMtime("/etc/zuvoappprivilege.conf", 1500000100);
    EXPECT_EQ(ZUVOUserDBCheckAndRebuild(&db.p), 1) << "a source that appears makes the cache stale";
    EXPECT_NE(Value(db.p->rgpDb[ZUVO_USERDB_APPPRIV], std::string("ALICE") + '\0'), "<absent>");
}

TEST(UserCache, WithoutPasswdNothingIsBuilt)
{
    AccountFiles files = SmallAccounts();
    files.passwd.reset();
    WriteAccountFiles(files);
    EXPECT_EQ(ZUVOUserDBOpen(), nullptr);
    EXPECT_TRUE(SyslogContains("user db is still not ready after rebuild"));
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST(UserCache, ADamagedFileIsRemovedAndTheNextOpenRebuilds)
{
    WriteAccountFiles(SmallAccounts());
    {
        // Opened only to build a live set; the handle is closed at the end of the scope, before
        // the names file is overwritten.
        UserDb first(ZUVOUserDBOpen());
    }
    WriteFile("/tmp/.db.user.name.3827", std::string(8192, 'x'), 0666);
    // This open removes the damaged file and gives up. That leaves a missing file, which is the
    // case the next open answers with a rebuild.
    EXPECT_EQ(ZUVOUserDBOpen(), nullptr) << "an open error other than a missing file fails at once";
    EXPECT_FALSE(Exists("/tmp/.db.user.name.3827"));
    UserDb db(ZUVOUserDBOpen());
    ASSERT_NE(db.p, nullptr);
    EXPECT_TRUE(Has(db.p, "ALICE"));
}

TEST(UserCacheRebuild, NeverTakesOverALeftoverTemporarySet)
{
    // A set left at this process's temporary name, from an earlier process with the same pid or a failed
    // rename, holding an account that no longer exists.
    WriteAccountFiles({PasswdWith("mallory:x:0:0:::/bin/sh\n"), "", "", "", ""});
    // Has to match the name a rebuild in this process uses, pid included, or the leftover set
    // would never be met and the test would prove nothing.
    const std::string tmpBase = "/tmp/.db.user.tmp." + std::to_string(getpid());
    ZUVOUSERDB *leftover = nullptr;
    ASSERT_EQ(ZUVOUserDBOpenFile(&leftover, tmpBase.c_str()), 1);
    ZUVOUserDBClose(leftover);
    ::unlink((tmpBase + ".shadow.3827").c_str()); // a partial set, too

    WriteAccountFiles(SmallAccounts(), 1500000100);
    UserDb db(ZUVOUserDBOpen());
    ASSERT_NE(db.p, nullptr);
    EXPECT_FALSE(Has(db.p, "MALLORY"));
    EXPECT_TRUE(Has(db.p, "ALICE"));
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST(UserCacheRebuild, AFailedBuildLeavesTheLiveSetCurrentAndUnflagged)
{
    WriteAccountFiles(SmallAccounts());
    UserDb db(ZUVOUserDBOpen());
    ASSERT_NE(db.p, nullptr);
    const std::vector<ino_t> before = Inodes();
    // A passwd that cannot be read: the build fails.
    ::unlink("/etc/passwd");
    // A directory still has a modification time, so the check sees a changed source and starts a
    // rebuild, which then fails when it tries to read account lines.
    MakeDirs("/etc/passwd");
    SetMtime("/etc/passwd", 1500000100);
    EXPECT_EQ(ZUVOUserDBCheckAndRebuild(&db.p), -1);
    EXPECT_TRUE(SyslogContains("ZUVOUserDBRebuild failed, zuvoerr=0x0900"));
    // The live files must be neither replaced nor flagged as outdated. A flag set before the build
    // had succeeded would send holders looking for new files that do not exist.
    EXPECT_EQ(Inodes(), before);
    for (const std::string &path : UserCacheFiles())
        EXPECT_EQ(FlagOf(path), 0) << path;
    EXPECT_TRUE(TemporaryFiles().empty());

    // Once passwd is back, the next check compares the times again and rebuilds.
    RemoveTree("/etc/passwd");
    WriteFile("/etc/passwd", PasswdWith("carol:x:1027:100:::/bin/sh\n"));
    // Later than the failed attempt as well as the original build, so the source differs from
    // whatever time was recorded.
    SetMtime("/etc/passwd", 1500000200);
    EXPECT_EQ(ZUVOUserDBCheckAndRebuild(&db.p), 1);
    EXPECT_TRUE(Has(db.p, "CAROL"));
}

TEST(UserCacheRebuild, AFailedRenameIsReportedAndLeavesNoTemporaryFiles)
{
    WriteAccountFiles(SmallAccounts());
    UserDb db(ZUVOUserDBOpen());
    ASSERT_NE(db.p, nullptr);
    ::unlink("/tmp/.db.user.misc.3827");
    // Removing the live file makes the set stale, and the directory in its place makes the final
    // rename fail with EISDIR, the 21 in the log line. By then a complete temporary set exists,
    // and it has to be cleaned up even so.
    MakeDirs("/tmp/.db.user.misc.3827"); // nothing can be renamed over it
    EXPECT_EQ(ZUVOUserDBCheckAndRebuild(&db.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x2800);
    EXPECT_TRUE(SyslogContains("/tmp/.db.user.misc.3827) = (21)/"));
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST(UserCache, BuildsTenThousandAccounts)
{
    std::string passwd = "root:x:0:0:root:/root:/bin/sh\n";
    std::string shadow = "root:*:1:0:99999:7:::\n";
    // Uids run from 2000 to 11999, and user9999 gets 2000 + 9999 = 11999. With no tag, that is
    // also the stored next-uid value, which shows that the upper limit of 5120 applies to tags and
    // not to the highest uid found.
    for (int i = 0; i < 10000; ++i) {
        const std::string name = "user" + std::to_string(i);
        passwd += name + ":x:" + std::to_string(2000 + i) + ":100::/home/" + name + ":/bin/sh\n";
        shadow += name + ":$1$x$y:1:0:99999:7:::\n";
    }
    WriteAccountFiles({passwd, shadow, std::nullopt, std::nullopt, std::nullopt});
    UserDb db(ZUVOUserDBOpen());
    ASSERT_NE(db.p, nullptr);
    User user;
    ASSERT_TRUE(Get(db.p, "USER9999", &user));
    EXPECT_EQ(user.p->uid, 11999u);
    EXPECT_TRUE(Has(db.p, "USER0"));
    EXPECT_EQ(CurrentUid(db.p), 11999);
}

// Runs body in a child process; its exit status.
int InChild(const std::function<int()> &body)
{
    // The child leaves through _exit, so it runs neither the test framework's shutdown nor the
    // destructors of handles copied from the parent. A child ended by a signal gives 128 plus the
    // signal number, as shells do, which keeps it apart from the small codes the bodies return.
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(UserCacheProcesses, AHolderOfReplacedFilesReopensWithoutRebuilding)
{
    WriteAccountFiles(SmallAccounts());
    UserDb db(ZUVOUserDBOpen());
    ASSERT_NE(db.p, nullptr);
    AddCarol(true);
    ASSERT_EQ(InChild([] {
                  // This open finds the sources changed and rebuilds, so the parent is left
                  // holding the replaced files.
                  ZUVOUSERDB *other = ZUVOUserDBOpen();
                  const int ok = other != nullptr && Has(other, "CAROL");
                  ZUVOUserDBClose(other);
                  return ok ? 0 : 1;
              }),
              0);
    const std::vector<ino_t> rebuiltByChild = Inodes();
    for (const std::string &path : UserCacheFiles())
        EXPECT_EQ(FlagOf(path), 0) << "the new files are current: " << path;
    // The handle keeps reading the old files after the renames, so a process sees new accounts
    // only after its next check.
    EXPECT_FALSE(Has(db.p, "CAROL")) << "the old files are still what this process reads";
    // A return of 1 means that the handle was renewed. It does not say whether this process did
    // the rebuild, so the inode comparison below decides that.
    EXPECT_EQ(ZUVOUserDBCheckAndRebuild(&db.p), 1);
    EXPECT_EQ(Inodes(), rebuiltByChild) << "reopened, not rebuilt again";
    EXPECT_TRUE(Has(db.p, "CAROL"));
    EXPECT_EQ(ZUVOUserDBCheckAndRebuild(&db.p), 0);
}

// A rebuild that ended after its renames (killed, say) flagged nothing: the holder still tells the files it
// holds from the ones now at the live paths, and reopens instead of rebuilding once more.
TEST(UserCacheProcesses, AHolderReopensFilesReplacedWithoutTheFlag)
{
    WriteAccountFiles(SmallAccounts());
    UserDb db(ZUVOUserDBOpen());
    ASSERT_NE(db.p, nullptr);
    AddCarol(false);
    // The rebuild is called directly here, not through an open of the cache as in the test above.
    ASSERT_EQ(InChild([] { return ZUVOUserDBRebuild() == 0 ? 0 : 1; }), 0);
    const std::vector<ino_t> rebuiltByChild = Inodes();
    EXPECT_EQ(ZUVOUserDBCheckAndRebuild(&db.p), 1);
    EXPECT_EQ(Inodes(), rebuiltByChild);
    EXPECT_TRUE(Has(db.p, "CAROL"));
}

TEST(UserCacheProcesses, TwoProcessesRebuildAtOnceAndTheSetStaysWhole)
{
    WriteAccountFiles(SmallAccounts());
    auto rebuilder = [] {
        // The count of failed rebuilds becomes the exit status. It is at most 15, so it fits in
        // the eight bits a status can carry.
        int failures = 0;
        for (int i = 0; i < 15; ++i)
            failures += ZUVOUserDBRebuild() != 0;
        return failures;
    };
    // Both children are forked by the parent, as the first one exits before it could reach the
    // second fork. They run at the same time over unchanged sources, so whichever renames last,
    // the contents must be the same.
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
    UserDb db(ZUVOUserDBOpen());
    ASSERT_NE(db.p, nullptr);
    // A set mixed from both rebuilds is acceptable only if each file is current; a 0 here means
    // that nothing is left to rebuild.
    EXPECT_EQ(ZUVOUserDBCheckAndRebuild(&db.p), 0) << "a whole, current set";
    User alice;
    EXPECT_TRUE(Get(db.p, "ALICE", &alice));
    EXPECT_EQ(CurrentUid(db.p), 1030);
    EXPECT_TRUE(TemporaryFiles().empty());
}

} // namespace

namespace {

// Run under strace by the kill sweep below: one rebuild of the live cache, nothing else.
TEST(UserCacheKillHelper, DISABLED_Rebuild)
{
    EXPECT_EQ(ZUVOUserDBRebuild(), 0);
}

std::string SelfPath()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink does not add a NUL, so the string is built from the returned length. A failure
    // gives an empty string, which the caller checks for.
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// One place to kill a rebuild: the nth call of the named system call, counted from 1 as strace's
// when= does.
struct KillPoint {
    const char *syscall;
    int nth;
    bool firstBuild; // no live set before the rebuild
};

// A rebuild killed at each of its state-changing calls: clearing the temporary names, creating and writing
// the files, the engine's own renames of new files and the six renames over the live set. Afterwards no
// live file is missing (unless the set was being built for the first time), and the next reader finds the
// set stale and rebuilds it, or reads a whole and current one.
TEST(UserCacheKill, ARebuildKilledAnywhereLeavesAWholeOrRebuildableSet)
{
    // Makes 39 points: 6 unlink, 6 pwrite64, 12 rename and 3 fchmod over an existing set, then 12
    // rename for a first build. Each one runs a rebuild in a new process.
    std::vector<KillPoint> points;
    for (int n = 1; n <= 6; ++n)
        points.push_back({"unlink", n, false});
    for (int n = 1; n <= 6; ++n)
        points.push_back({"pwrite64", n, false});
    for (int n = 1; n <= 12; ++n)
        points.push_back({"rename", n, false});
    for (int n : {1, 7, 12})
        points.push_back({"fchmod", n, false});
    for (int n = 1; n <= 12; ++n)
        points.push_back({"rename", n, true});
    const std::string self = SelfPath();
    ASSERT_FALSE(self.empty());
    std::map<std::string, int> killed;
    for (const KillPoint &point : points) {
        SCOPED_TRACE(std::string(point.syscall) + " #" + std::to_string(point.nth) +
                     (point.firstBuild ? " of a first build" : ""));
        // Each point starts from the same sources and no live files, so nothing that an earlier
        // kill left at the live paths can affect it. Unless this is a first build, a complete old
        // set is then put in place.
        WriteAccountFiles(SmallAccounts(), 1500000000);
        for (const std::string &path : UserCacheFiles())
            ::unlink(path.c_str());
        if (!point.firstBuild) {
            ASSERT_EQ(ZUVOUserDBRebuild(), 0);
        }
        // Only passwd changes, so that a set cut short after its names file carries old ids that only the
        // ids file's own sync time tells apart.
        WriteFile("/etc/passwd", PasswdWith("carol:x:1027:100:::/bin/sh\n"));
        // Differs from the base time of the old set at each point: the third rename, for example,
        // uses 1500000103.
        SetMtime("/etc/passwd", 1500000100 + point.nth);

        // For the third rename this gives "inject=rename:signal=KILL:when=3". The matching trace=
        // option limits strace to that one system call.
        const std::string inject =
            std::string("inject=") + point.syscall + ":signal=KILL:when=" + std::to_string(point.nth);
        // The leak checker traces the process itself, which a traced process cannot allow.
        const RunResult run =
            RunProgram({"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", "/usr/bin/strace", "-f", "-qq", "-o",
                        "/dev/null", "-e", std::string("trace=") + point.syscall, "-e", inject, self,
                        "--gtest_filter=UserCacheKillHelper.DISABLED_Rebuild", "--gtest_also_run_disabled_tests"});
        // A point past the rebuild's last call of its kind lets it finish: the checks below still hold, and
        // the sweep only has to have killed each kind of call somewhere.
        if (run.exitCode != 0) {
            // First builds are counted under a key of their own, "rename first", so kills over an
            // existing set cannot stand in for them in the final check.
            ++killed[std::string(point.syscall) + (point.firstBuild ? " first" : "")];
        }

        if (!point.firstBuild) {
            // A reader may come at any moment, so a rebuild must never leave a gap at a live path.
            // A first build has no earlier files to keep and is exempt.
            for (const std::string &path : UserCacheFiles())
                EXPECT_TRUE(Exists(path)) << path;
        }
        UserDb db(ZUVOUserDBOpen());
        ASSERT_NE(db.p, nullptr);
        EXPECT_EQ(ZUVOUserDBCheckAndRebuild(&db.p), 0) << "the set read is current";
        EXPECT_TRUE(Has(db.p, "CAROL"));
        // Reads the ids file directly, since the check for CAROL above uses the names file. A set
        // with new names but old ids would pass that one and fail here.
        EXPECT_EQ(Value(db.p->rgpDb[ZUVO_USERDB_UID], std::string("0000000000001027") + '\0'),
                  std::string("CAROL") + '\0');
        // The tag gives 1030 both before and after carol is added, so this shows that the record
        // survived, not that it is new.
        EXPECT_EQ(CurrentUid(db.p), 1030);
    }
    // Indexing the map with a kind that was never counted inserts 0, so that kind fails the
    // comparison instead of being passed over.
    for (const char *kind : {"unlink", "pwrite64", "rename", "fchmod", "rename first"}) {
        EXPECT_GT(killed[kind], 0) << "no rebuild was killed at " << kind;
    }
}

} // namespace
