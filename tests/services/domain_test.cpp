#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/domain_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/shares_fixture.h"
#include "zuvocore/bdb.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoservices/domain.h"

using namespace zuvo::test;

namespace {

constexpr char kCorpSid[] = "S-1-5-21-1004336348-1177238915-682003330";

// With security "ads" the answer is the realm; in the other modes tried it is the workgroup. The
// domain flag is 1 for "ads" and "domain" and 0 for "user". Upper-case "ADS" is not taken as
// "ads", so that row yields WORKGROUP although a realm is set.
TEST(DomainMembership, QueryReadsTheKeyTheModeUses)
{
    struct Case {
        const char *name;
        std::string security, workgroup, realm;
        // When this is -1 the loop checks nothing else, so value and fDomain in such rows are
        // fillers.
        int result;
        std::string value;
        int fDomain;
    } cases[] = {
        {"ads gives the realm", "ads", "CORP", "CORP.EXAMPLE", 0, "CORP.EXAMPLE", 1},
        {"ads needs no workgroup", "ads", "", "CORP.EXAMPLE", 0, "CORP.EXAMPLE", 1},
        {"domain gives the workgroup", "domain", "CORP", "", 0, "CORP", 1},
        {"user gives the workgroup", "user", "WORKGROUP", "", 0, "WORKGROUP", 0},
        {"values are exact", "ADS", "WORKGROUP", "X", 0, "WORKGROUP", 0},
        {"no security", "", "CORP", "", -1, "", 0},
        {"ads without realm", "ads", "CORP", "", -1, "", 0},
        {"user without workgroup", "user", "", "", -1, "", 0},
    };
    SetSambaEnabled(true);
    for (const Case &c : cases) {
        WriteSmbGlobal(c.security, c.workgroup, c.realm);
        char buf[64];
        // A buffer without a zero byte makes the function supply the terminator itself.
        std::memset(buf, 'x', sizeof buf);
        // The flags come back as 0 or 1, so a start of -1 exposes an output that was left
        // unwritten.
        int fDomain = -1;
        int fSamba = -1;
        ASSERT_EQ(WINIQuery1(buf, sizeof buf, &fDomain, &fSamba), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(std::string(buf), c.value) << c.name;
            EXPECT_EQ(fDomain, c.fDomain) << c.name;
            EXPECT_EQ(fSamba, 1) << c.name;
        }
    }
    // Cutting is accepted here: five bytes hold "AVER" and the terminator, and the call still
    // returns 0. The SID and name lookups further down refuse a short buffer instead.
    WriteSmbGlobal("user", "AVERYLONGWORKGROUP");
    char small[5];
    int fDomain = -1;
    // The Samba flag is optional, and null skips it.
    ASSERT_EQ(WINIQuery1(small, sizeof small, &fDomain, nullptr), 0);
    EXPECT_STREQ(small, "AVER") << "cut to the buffer";
    ::unlink("/usr/zuvo/etc/smb.conf");
    EXPECT_EQ(WINIQuery1(small, sizeof small, &fDomain, nullptr), -1);
    EXPECT_TRUE(SyslogContains("ZUVLCFileGetSection failed"));
}

// The switch compares the whole word without regard to case: "YES" turns it on, "yess" and an
// empty value do not. A missing settings file reads as off, not as an error.
TEST(DomainMembership, SambaSwitchAndWorkgroup)
{
    for (const char *value : {"yes", "YES", "Yes"}) {
        ZUVLCFileSetKeyValue("/etc/zuvoinfo.conf", "runsamba", value, nullptr);
        EXPECT_EQ(WINIIsSambaEnabled(), 1) << value;
    }
    for (const char *value : {"no", "yess", ""}) {
        ZUVLCFileSetKeyValue("/etc/zuvoinfo.conf", "runsamba", value, nullptr);
        EXPECT_EQ(WINIIsSambaEnabled(), 0) << value;
    }
    ::unlink("/etc/zuvoinfo.conf");
    EXPECT_EQ(WINIIsSambaEnabled(), 0);

    char buf[16] = "junk";
    // The second section has its own workgroup key, so a lookup that ignored section borders could
    // return SECOND.
    WriteSmbGlobal("user", "FIRST", "", "[other]\n\tworkgroup=SECOND\n");
    ASSERT_EQ(ZUVOWinWorkgroupGet(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "FIRST");
    // An empty workgroup is a success with an empty string. The buffer still holds FIRST from the
    // call before, so the function has to clear it.
    WriteSmbGlobal("user", "");
    ASSERT_EQ(ZUVOWinWorkgroupGet(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "") << "absent";
    ::unlink("/usr/zuvo/etc/smb.conf");
    EXPECT_EQ(ZUVOWinWorkgroupGet(buf, sizeof buf), -1);
    EXPECT_TRUE(SyslogContains("Failed to get workgroup information."));
}

// Three outcomes are told apart: 1 with a SID, 0 when the machine is no domain member or Samba is
// off, and -1 when it is a member but winbind knows neither name. For "ads" the realm is asked
// first and the workgroup is the second try.
TEST(DomainSid, AsksWinbindByMembershipNameThenWorkgroup)
{
    SetSambaEnabled(true);
    char sid[128];
    struct Case {
        const char *name;
        std::string security, realm;
        bool samba;
        bool winbindKnowsRealm, winbindKnowsWorkgroup;
        int result;
        // Zero here means that the error code is not compared for the row.
        int code;
    } cases[] = {
        {"by realm", "ads", "CORP.EXAMPLE", true, true, false, 1, 0},
        {"by workgroup after the realm", "ads", "CORP.EXAMPLE", true, false, true, 1, 0},
        {"unknown to winbind", "ads", "CORP.EXAMPLE", true, false, false, -1, 0xDB00},
        {"not a member", "user", "", true, true, true, 0, 0},
        {"file service off", "domain", "", false, true, true, 0, 0},
    };
    for (const Case &c : cases) {
        WriteSmbGlobal(c.security, "CORP", c.realm);
        SetSambaEnabled(c.samba);
        std::map<std::string, std::string> domains;
        if (c.winbindKnowsRealm)
            domains["CORP.EXAMPLE"] = kCorpSid;
        if (c.winbindKnowsWorkgroup)
            domains["CORP"] = kCorpSid;
        StartWinbind(domains, {});
        // Clearing the code first ties the value read after the call to this row and not to an
        // earlier one.
        ZUVLCErrSet(0);
        std::memset(sid, 0, sizeof sid);
        EXPECT_EQ(ZUVOWinDomSidGet(sid, sizeof sid), c.result) << c.name;
        if (c.result == 1) {
            EXPECT_STREQ(sid, kCorpSid) << c.name;
        }
        if (c.code != 0) {
            EXPECT_EQ(ZUVLCErrGet(), c.code) << c.name;
        }
    }
    EXPECT_GE(ToolCalls("/usr/zuvo/bin/wbinfo").size(), 1u);
    // The first recorded call carries the realm, which fixes the order of the two lookups.
    EXPECT_EQ(ToolCalls("/usr/zuvo/bin/wbinfo")[0].args, (std::vector<std::string>{"-D", "CORP.EXAMPLE"}));
}

TEST(DomainSid, ReadsOnlyAWholeSidLine)
{
    char sid[16];
    WriteFile("/.standin/wbinfo/domain.CORP", "Name : CORP\nSID : S-1-5-21-1\n");
    InstallScriptTool("/usr/zuvo/bin/wbinfo", "exec '" + BuiltProgram("tests/wbinfo_standin") + "' \"$@\"");
    ASSERT_EQ(WINIWbinfoDomSidRun("CORP", sid, sizeof sid), 0);
    EXPECT_STREQ(sid, "S-1-5-21-1");
    // The tool succeeds but prints no SID line, and that must count as a failure.
    WriteFile("/.standin/wbinfo/domain.CORP", "Name : CORP\nAlt_Name : corp.example\n");
    EXPECT_EQ(WINIWbinfoDomSidRun("CORP", sid, sizeof sid), -1) << "output without its SID line";
    // This SID has 19 characters and needs 20 bytes with its terminator, while the buffer has 16.
    // The call fails, since a shortened SID would name something else.
    WriteFile("/.standin/wbinfo/domain.CORP", "SID : S-1-5-21-1004336348\n");
    EXPECT_EQ(WINIWbinfoDomSidRun("CORP", sid, sizeof sid), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x2900) << "too long for the buffer";
    EXPECT_EQ(WINIWbinfoDomSidRun("GHOST", sid, sizeof sid), -1) << "the tool exits non-zero";
    EXPECT_TRUE(SyslogContains("Execute /usr/zuvo/bin/wbinfo failed!"));
}

// The tool's answer ends in a space and a type number, which is cut at the last space:
// "CORP\Domain Admins 2" becomes "CORP\Domain Admins", with its inner space kept. An answer
// without a space has no type to drop and is refused.
TEST(DomainSid, NameBehindASidDropsTheType)
{
    StartWinbind({}, {{"S-1-5-21-9-512", "CORP\\Domain Admins 2"}, {"S-1-5-21-9-1", "nospace"}});
    char name[64];
    ASSERT_EQ(ZUVODomainNameGetBySid("S-1-5-21-9-512", name, sizeof name), 0);
    EXPECT_STREQ(name, "CORP\\Domain Admins") << "up to the last space";
    EXPECT_EQ(ZUVODomainNameGetBySid("S-1-5-21-9-1", name, sizeof name), -1);
    EXPECT_EQ(ZUVODomainNameGetBySid("S-1-5-21-9-7", name, sizeof name), -1) << "unknown SID";
    char tiny[5];
    EXPECT_EQ(ZUVODomainNameGetBySid("S-1-5-21-9-512", tiny, sizeof tiny), -1) << "never a cut name";
    EXPECT_EQ(ZUVODomainNameGetBySid(nullptr, name, sizeof name), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

// Holds a read-only connection for the length of a test and closes it on leaving the scope. The
// open result is not kept, so a test that needs a usable handle checks db itself.
struct Sqlite {
    sqlite3 *db = nullptr;
    explicit Sqlite(const char *path) { sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr); }
    ~Sqlite() { sqlite3_close(db); }
};

// Matching ignores case but returns the spelling in the database, so "corp\BOB" gives "CORP\Bob".
// The domain part is required, and a quote is an ordinary character: "O'NEIL\x" is found, while a
// name containing SQL text matches nothing.
TEST(DomainUserDb, FindsQualifiedNamesWithoutLetterCase)
{
    WriteDomainUserDb({{"CORP", {"CORP\\Bob", "CORP\\carol"}}, {"O'NEIL", {"O'NEIL\\x"}}});
    Sqlite sql("/usr/zuvo/etc/private/.db.domain_user");
    ASSERT_NE(sql.db, nullptr);
    struct Case {
        const char *name;
        int result;
        const char *stored;
    } cases[] = {
        {"CORP\\bob", 1, "CORP\\Bob"},
        {"corp\\BOB", 1, "CORP\\Bob"},
        {"CORP\\ghost", 0, ""},
        {"OTHER\\bob", 0, ""},
        {"bob", 0, ""},
        {"CORP\\bob' OR '1'='1", 0, ""},
        {"O'NEIL\\x", 1, "O'NEIL\\x"},
    };
    for (const Case &c : cases) {
        // A miss has to replace "junk" with an empty string.
        char buf[64] = "junk";
        EXPECT_EQ(ZUVOWinDbCheckDomainUserExist(sql.db, c.name, buf, sizeof buf), c.result) << c.name;
        EXPECT_STREQ(buf, c.stored) << c.name;
    }
    char small[4];
    // "CORP\Bob" needs nine bytes. A short buffer returns 0 just like an unknown user, so the two
    // differ by the error code alone; the null handle below behaves the same way.
    EXPECT_EQ(ZUVOWinDbCheckDomainUserExist(sql.db, "CORP\\bob", small, sizeof small), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x4000);
    EXPECT_EQ(ZUVOWinDbCheckDomainUserExist(nullptr, "CORP\\bob", small, sizeof small), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

TEST(DomainUserDb, ADamagedDatabaseFindsNothing)
{
    // The 16-byte header is that of a SQLite file but the rest is filler. SQLite reads the file on
    // first use, so the damage surfaces in the query and not in the open.
    WriteFile("/usr/zuvo/etc/private/.db.domain_user", std::string("SQLite format 3") + '\0' + std::string(200, 'x'));
    Sqlite sql("/usr/zuvo/etc/private/.db.domain_user");
    char buf[64];
    EXPECT_EQ(ZUVOWinDbCheckDomainUserExist(sql.db, "CORP\\bob", buf, sizeof buf), 0);
    EXPECT_TRUE(SyslogContains("get table error"));
}

// Ages of 290 and 310 seconds lie ten seconds either side of the 300-second limit, which leaves
// room for the clock to move during the test. A time in the future counts as expired too.
TEST(DomainFreshness, FilesAndCacheRecordsExpireAfterFiveMinutes)
{
    const time_t now = time(nullptr);
    struct Case {
        long age; // seconds before now; negative: in the future
        int expired;
    } cases[] = {{0, 0}, {290, 0}, {310, 1}, {-60, 1}};
    WriteFile("/tmp/list", "x\n");
    ZUVLBDB *db = ZUVLCBdbOpen("/tmp/cache.db", O_RDWR | O_CREAT, 0);
    ASSERT_NE(db, nullptr);
    // Without an expiry record the age is unknown, so a rebuild is asked for.
    EXPECT_EQ(ZUVOWinBdbIsNeedToRebuild(db), 1) << "no expiry record";
    for (const Case &c : cases) {
        SetMtime("/tmp/list", now - c.age);
        EXPECT_EQ(ZUVOWinIsFileExpired("/tmp/list"), c.expired) << c.age;
        const int32_t then = static_cast<int32_t>(now - c.age);
        // The record is a four-byte integer under a key of 17 characters, counted without the
        // terminator.
        ASSERT_EQ(ZUVLCBdbSet(db, "#ZUVO@EXPIRE@TIME", 17, &then, sizeof then), 0);
        EXPECT_EQ(ZUVOWinBdbIsNeedToRebuild(db), c.expired) << c.age;
    }
    void *value = nullptr;
    ASSERT_EQ(ZUVOWinBdbExpireTimeGet(db, &value), 0);
    // The fetched value belongs to the caller, who releases it with the database library's own
    // function.
    ZUVLCBdbFree(value);
    ASSERT_EQ(ZUVLCBdbSet(db, "#ZUVO@EXPIRE@TIME", 17, "ab", 2), 0);
    EXPECT_EQ(ZUVOWinBdbIsNeedToRebuild(db), 1) << "a value too short for a time";
    ZUVLCBdbClose(db);
    EXPECT_EQ(ZUVOWinIsFileExpired("/tmp/none"), 1);
    EXPECT_EQ(ZUVOWinIsFileExpired(nullptr), 1);
    // Null is treated differently by the two checks: a null path counts as expired, but a null
    // database returns 0 and sets an error code.
    EXPECT_EQ(ZUVOWinBdbIsNeedToRebuild(nullptr), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

// "/tmp/webfm" can be planted by any user: a link there must not steer root's removals into another folder.
TEST(WebfmCache, RemovesOnlyInsideRootsOwnFolder)
{
    // The first name has the prefix that is cleaned up and the second does not, so exactly one
    // file may remain.
    WriteFile("/tmp/webfm/webfm.domain.validshare.alice", "x");
    WriteFile("/tmp/webfm/webfm.other", "x");
    ASSERT_EQ(ZUVOWinWebfmCacheRemove(), 0);
    EXPECT_EQ(ListDir("/tmp/webfm"), std::vector<std::string>{"webfm.other"});

    // The real folder has to go before the link can take its name.
    RemoveTree("/tmp/webfm");
    // The file's name matches the cleanup prefix, so its survival shows that the folder behind the
    // link was never cleaned.
    WriteFile("/volume1/victim/webfm.domain.validshare.bob", "x");
    ASSERT_EQ(symlink("/volume1/victim", "/tmp/webfm"), 0);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOWinWebfmCacheRemove(), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
    EXPECT_TRUE(Exists("/volume1/victim/webfm.domain.validshare.bob")) << "removed through the planted link";
}

} // namespace
