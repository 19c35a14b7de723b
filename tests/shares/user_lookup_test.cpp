#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "tests/support/sandbox.h"
#include "tests/support/shares_fixture.h"
#include "zuvocore/err.h"
#include "zuvoshares/user.h"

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
