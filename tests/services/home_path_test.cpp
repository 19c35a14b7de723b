/*
 * Checks how a path is traced back to the user home it lies in, and when homes count as enabled.
 * The fixture lays out shares in a sandbox, links /var/services/homes to /volume1/homes and sets
 * userHomeEnable to yes; the tests then vary the path, the keys or the link. A path check answers
 * 1, 0 or -1 and separately hands over a result that the caller frees. An answer of 0 can still
 * come with a result naming the user, so the two are checked apart.
 */
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvoservices/home.h"

using namespace zuvo::test;

namespace {

// Owns the pointer a check writes, so that an ASSERT, which leaves the test early, still frees it.
struct Result {
    ZUVO_SERVICE_HOME_CHECK_RESULT *p = nullptr;
    ~Result() { ZUVOServiceHomeCheckResultFree(p); }
};

class HomePath : public ::testing::Test {
protected:
    void SetUp() override
    {
        LayOutShareModel();
        MakeDirs("/var/services");
        // symlink needs the parent directory made above and does not replace an existing name, so
        // a leftover homes entry ends the setup here.
        ASSERT_EQ(symlink("/volume1/homes", "/var/services/homes"), 0);
        SetConfigKey("userHomeEnable", "yes");
    }
};

TEST_F(HomePath, UsersAndHomesOfPaths)
{
    struct Case {
        const char *path;
        // With 1 the answer also depends on the homes switch: with homes off, the next test gets 0
        // for 1 but 1 for 0.
        int checkShare;
        int answer;
        const char *user; // nullptr: no result written
        // Given under /var/services/homes whatever volume the path came by:
        // /volumeUSB1/usbshare1-1/homes/carol/y gives /var/services/homes/carol.
        const char *home;
        // 1 for a plain folder name, 2 for one below @DH-, 8 for one below @LH-.
        int kind;
    } cases[] = {
        {"/var/services/homes/alice/photo.jpg", 0, 1, "alice", "/var/services/homes/alice", 1},
        {"/volume1/homes/alice/x", 0, 1, "alice", "/var/services/homes/alice", 1},
        {"/volume1/homes/alice/x", 1, 1, "alice", "/var/services/homes/alice", 1},
        {"/volume1/homes/@DH-CORP/7/bob-1007/a", 0, 1, "CORP\\bob", "/var/services/homes/@DH-CORP/7/bob-1007", 2},
        {"/volume1/homes/@LH-LDAPDOM/7/bob-1007", 0, 1, "bob@LDAPDOM", "/var/services/homes/@LH-LDAPDOM/7/bob-1007", 8},
        {"/volumeUSB1/usbshare1-1/homes/carol/y", 0, 1, "carol", "/var/services/homes/carol", 1},
        {"/volume1/homes", 0, 0, nullptr, nullptr, 0},
        {"/volume1/homes/@DH-CORP/x/bob-1", 0, 0, nullptr, nullptr, 0},
        {"/volume1/homes/@DH-/7/bob-1", 0, 0, nullptr, nullptr, 0},
        {"/volume1/homes/@DH-CORP/7/bob-x", 0, 0, nullptr, nullptr, 0},
        {"/volume1/homes/@DH-CORP/7/-1007", 0, 0, nullptr, nullptr, 0},
        // A share whose name merely begins like the homes folder holds no homes; the user folder is still told.
        {"/volume2/homesick/alice/x", 0, 0, "alice", "/var/services/homes/alice", 1},
        {"/volume2/homesick/alice/x", 1, 0, "alice", "/var/services/homes/alice", 1},
        {"/var/services/homesick/alice", 0, 0, "alice", "/var/services/homes/alice", 1},
        {"/volume1/music/alice/x", 1, 0, "alice", "/var/services/homes/alice", 1},
    };
    for (const Case &c : cases) {
        Result r;
        EXPECT_EQ(ZUVOServiceHomePathCheck(c.path, c.checkShare, 0, &r.p), c.answer) << c.path;
        if (c.user == nullptr) {
            EXPECT_EQ(r.p, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(r.p, nullptr) << c.path;
        EXPECT_STREQ(r.p->szUserName, c.user) << c.path;
        EXPECT_STREQ(r.p->szHomePath, c.home) << c.path;
        EXPECT_EQ(r.p->nameKind, c.kind) << c.path;
        EXPECT_EQ(r.p->checkShare, c.checkShare);
        // SetUp turns on the key for kind 1; kinds 2 and 8 follow keys of their own, so they read
        // 0 here even where the answer is 1.
        EXPECT_EQ(r.p->homeEnabled, c.kind == 1 ? 1 : 0) << c.path;
        // Counts the struct, both strings and their two terminating NULs: for alice, sizeof plus
        // 5, 25 and 2.
        EXPECT_EQ(r.p->cbSize, static_cast<int>(sizeof(*r.p) + strlen(c.user) + strlen(c.home) + 2));
    }
}

TEST_F(HomePath, ShareAndUserChecks)
{
    Result r;
    // Homes off: the share check says no, the result still tells the user.
    SetConfigKey("userHomeEnable", "no");
    EXPECT_EQ(ZUVOServiceHomePathCheck("/volume1/homes/alice/x", 1, 0, &r.p), 0);
    ASSERT_NE(r.p, nullptr);
    EXPECT_EQ(r.p->homeEnabled, 0);
    EXPECT_EQ(ZUVOServiceHomePathCheck("/volume1/homes/alice/x", 0, 0, &r.p), 1);
    SetConfigKey("userHomeEnable", "yes");

    // alice's account has expired: still her home, with the flag.
    EXPECT_EQ(ZUVOServiceHomePathCheck("/volume1/homes/alice/x", 1, 1, &r.p), 1);
    EXPECT_EQ(r.p->expired, 1);
    EXPECT_EQ(r.p->checkUser, 1);
    EXPECT_EQ(ZUVOServiceHomePathCheck("/volume1/homes/admin/x", 1, 1, &r.p), 1);
    EXPECT_EQ(r.p->expired, 0);
    EXPECT_EQ(ZUVOServiceHomePathCheck("/volume1/homes/nobody-here/x", 0, 1, &r.p), 0);
    // A user whose recorded home is elsewhere.
    EXPECT_EQ(ZUVOServiceHomePathCheck("/volume1/homes/root/x", 0, 1, &r.p), 0);
}

TEST_F(HomePath, Arguments)
{
    Result r;
    ClearSyslog();
    EXPECT_EQ(ZUVOServiceHomePathCheck("relative/x/y", 0, 0, &r.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    // Matched letter for letter, spelling included, so this text can change only together with the
    // library's message.
    EXPECT_TRUE(SyslogContains("Invaild Argument ('/' == *szPath)=[0]"));
    EXPECT_EQ(ZUVOServiceHomePathCheck("/a/b/c", 0, 0, nullptr), -1);
    EXPECT_TRUE(SyslogContains("Invaild Argument (NULL != ppResult)=[0]"));
    // One slash and 4094 letters make 4095 characters, 4096 with the NUL, and are already refused.
    std::string longPath = "/" + std::string(4094, 'a');
    EXPECT_EQ(ZUVOServiceHomePathCheck(longPath.c_str(), 0, 0, &r.p), -1);
    EXPECT_TRUE(SyslogContains("Input length larget than ZUVO_MAXPATH!"));
    EXPECT_EQ(ZUVOServiceHomeCheckResultAlloc(&r.p, nullptr), -1);
    // Freeing null has to be harmless, since Result's destructor does it for cases that write no
    // result.
    ZUVOServiceHomeCheckResultFree(nullptr);
}

TEST_F(HomePath, HomesSwitchByKind)
{
    uid_t system = 100;
    uid_t guest = 1025;
    uid_t user = 1024;
    uid_t rootId = 0;
    // A null uid asks about the kind as a whole. A given uid narrows it: with the switch on, 1024
    // and 0 pass while 1025 and 100 do not.
    EXPECT_EQ(ZUVOServiceUserHomeIsEnabled(1, nullptr), 1);
    EXPECT_EQ(ZUVOServiceUserHomeIsEnabled(1, &user), 1);
    EXPECT_EQ(ZUVOServiceUserHomeIsEnabled(1, &rootId), 1);
    EXPECT_EQ(ZUVOServiceUserHomeIsEnabled(1, &guest), 0);
    EXPECT_EQ(ZUVOServiceUserHomeIsEnabled(1, &system), 0);
    EXPECT_EQ(ZUVOServiceUserHomeIsEnabled(4, nullptr), 0);
    EXPECT_EQ(ZUVOServiceUserHomeIsEnabled(2, nullptr), 0);
    // Turning on kind 2 leaves kind 8 off until its own key is set; the value is accepted in
    // capitals too.
    SetConfigKey("enableduserhome", "YES");
    EXPECT_EQ(ZUVOServiceUserHomeIsEnabled(2, nullptr), 1);
    EXPECT_EQ(ZUVOServiceUserHomeIsEnabled(8, nullptr), 0);
    SetConfigKey("enableluserhome", "yes");
    EXPECT_EQ(ZUVOServiceUserHomeIsEnabled(8, nullptr), 1);

    // The key alone is not enough: with userHomeEnable still yes, homes read as off when the link
    // leads to @fake_home_link or when a plain directory stands in its place.
    unlink("/var/services/homes");
    ASSERT_EQ(symlink("/volume1/@fake_home_link", "/var/services/homes"), 0);
    EXPECT_EQ(ZUVOServiceUserHomeIsEnabled(1, nullptr), 0);
    unlink("/var/services/homes");
    MakeDirs("/var/services/homes");
    EXPECT_EQ(ZUVOServiceUserHomeIsEnabled(1, nullptr), 0);
}

} // namespace
