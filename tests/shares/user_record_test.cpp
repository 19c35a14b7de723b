/*
 * Checks how account records are built and how lines in passwd and shadow format are parsed. An
 * account lives in one block, with the struct first and its strings packed behind it, and a later
 * call may fill the same block again. The parsers take a line apart by an exact field count and
 * hand back a record that the caller frees. Failures return -1, and where a test clears the error
 * record first, the code it then reads must come from the call under test.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "zuvocore/err.h"
#include "zuvoshares/user.h"

namespace {

// The caller owns the block and passes the same pointer back in to have it refilled.
TEST(UserAlloc, PacksTheStringsForwardAndPointsNullOnesAtTheLastByte)
{
    ZUVOUSER *user = nullptr;
    ASSERT_EQ(ZUVOUserAlloc(&user, "alice", "hash", 1026, 100, "", "/home/alice", "/bin/sh", 20000, 1, nullptr), 0);
    const char *base = reinterpret_cast<const char *>(user);
    EXPECT_EQ(user->szName, base + sizeof(ZUVOUSER));
    // The name takes 6 bytes, five letters and the terminator, so the password begins right behind
    // them.
    EXPECT_EQ(user->szPassword, user->szName + 6);
    EXPECT_STREQ(user->szGecos, "");
    EXPECT_NE(user->szGecos, base + user->cbAlloc - 1) << "an empty string is stored";
    EXPECT_STREQ(user->szShell, "/bin/sh");
    // A null string takes no room of its own. It points at the terminator of the last stored
    // string, here that of "/bin/sh", and so reads as empty.
    EXPECT_EQ(user->szMisc, base + user->cbAlloc - 1);
    // Name 6, password 5, empty gecos 1, home 12 and shell 8 make 32 bytes behind the struct. The
    // null misc string adds nothing.
    EXPECT_EQ(user->cbAlloc, static_cast<int32_t>(sizeof(ZUVOUSER) + 6 + 5 + 1 + 12 + 8));
    EXPECT_EQ(user->uid, 1026u);
    EXPECT_EQ(user->expireDay, 20000);
    EXPECT_EQ(user->fNoPasswdChange, 1);
    EXPECT_EQ(user->nameType, ZUVO_USER_NAME_LOCAL);
    EXPECT_EQ(user->misc, 0);

    // A second, shorter account reuses the block.
    ZUVOUSER *block = user;
    // The second account needs 9 bytes for its name and 1 for each of three empty strings, 12 in
    // all. That fits into the 32 already there, so neither the address nor the recorded size may
    // change.
    const int32_t cbBlock = user->cbAlloc;
    ASSERT_EQ(ZUVOUserAlloc(&user, "bob@corp", nullptr, 0xFFFFFFFFu, 0xFFFFFFFFu, "", "", "", -1, 0, nullptr), 0);
    EXPECT_EQ(user, block);
    EXPECT_EQ(user->cbAlloc, cbBlock);
    EXPECT_STREQ(user->szName, "bob@corp");
    EXPECT_STREQ(user->szPassword, "");
    EXPECT_EQ(user->nameType, ZUVO_USER_NAME_LDAP);
    ZUVOUserFree(user);
}

TEST(UserAlloc, RefusesAStringThatLiesInTheBlockItFills)
{
    ZUVOUSER *user = nullptr;
    ASSERT_EQ(ZUVOUserAlloc(&user, "alice", "hash", 1, 1, "g", "h", "s", -1, 0, "m"), 0);
    ZUVLCErrSet(0);
    // The password argument points into the block being refilled. Moving or overwriting the block
    // would destroy the source before it is copied, so the call must refuse before it writes
    // anything.
    EXPECT_EQ(
        ZUVOUserAlloc(&user, "a much longer name than before", user->szPassword, 1, 1, "", "", "", -1, 0, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_STREQ(user->szName, "alice") << "the block is left as it was";
    EXPECT_EQ(ZUVOUserAlloc(&user, "", nullptr, 1, 1, nullptr, nullptr, nullptr, -1, 0, nullptr), -1);
    EXPECT_EQ(ZUVOUserAlloc(nullptr, "x", nullptr, 1, 1, nullptr, nullptr, nullptr, -1, 0, nullptr), -1);
    ZUVOUserFree(user);
    ZUVOUserFree(nullptr);
}

TEST(UserNameType, TellsDomainDirectoryAndLocalNames)
{
    EXPECT_EQ(ZUVOUserNameTypeGet("CORP\\bob"), 2);
    EXPECT_EQ(ZUVOUserNameTypeGet("CORP\\bob@x"), 2) << "the backslash wins";
    EXPECT_EQ(ZUVOUserNameTypeGet("bob@corp.example"), 8);
    EXPECT_EQ(ZUVOUserNameTypeGet("bob"), 1);
    EXPECT_EQ(ZUVOUserNameTypeGet(nullptr), 0);
}

struct PasswdCase {
    const char *label;
    const char *line;
    int code; // 0: parses
    unsigned uid;
    friend void PrintTo(const PasswdCase &c, std::ostream *os) { *os << c.label; }
};

class UserDBUnpack : public ::testing::TestWithParam<PasswdCase> {};

// A code of 0 in the table means that the line parses, and only then are the uid and the shell
// compared.
TEST_P(UserDBUnpack, SplitsExactlySevenFields)
{
    const PasswdCase &c = GetParam();
    struct passwd *pw = nullptr;
    size_t cb = 0;
    ZUVLCErrSet(0);
    const int r = ZUVOUserDBUnpack(c.line, &pw, &cb);
    if (c.code == 0) {
        ASSERT_EQ(r, 0);
        EXPECT_EQ(pw->pw_uid, c.uid);
        EXPECT_STREQ(pw->pw_shell, "/bin/sh");
    } else {
        EXPECT_EQ(r, -1);
        EXPECT_EQ(ZUVLCErrGet(), c.code);
    }
    std::free(pw);
}

// A uid of -1 is accepted and wraps to 0xFFFFFFFF, while 4294967296 is one more than 32 bits can
// hold and is refused. An empty name has a code of its own, apart from the one for malformed
// lines.
INSTANTIATE_TEST_SUITE_P(Table, UserDBUnpack,
                         ::testing::Values(PasswdCase{"Local", "alice:x:1026:100:Alice:/home/alice:/bin/sh", 0, 1026},
                                           PasswdCase{"Directory", "bob@corp:x:-1:-1:::/bin/sh", 0, 0xFFFFFFFFu},
                                           PasswdCase{"SixFields", "alice:x:1026:100:Alice:/home/alice", 0x4000, 0},
                                           PasswdCase{"EightFields", "alice:x:1026:100:Alice:/home:/bin/sh:x", 0x4000,
                                                      0},
                                           PasswdCase{"UidNotANumber", "alice:x:10a:100:::/bin/sh", 0x4000, 0},
                                           PasswdCase{"UidEmpty", "alice:x::100:::/bin/sh", 0x4000, 0},
                                           PasswdCase{"UidTooBig", "alice:x:4294967296:100:::/bin/sh", 0x4000, 0},
                                           PasswdCase{"EmptyName", ":x:1:1:::/bin/sh", 0x1A00, 0}));

TEST(UserDBUnpackLine, ReadsNineFieldsWithEmptyNumbersAsMinusOne)
{
    struct spwd *sp = nullptr;
    size_t cb = 0;
    ASSERT_EQ(UserDBUnpackLine("alice:$1$cd$h:15000:7:7:7::20000:", &sp, &cb), 0);
    EXPECT_STREQ(sp->sp_namp, "alice");
    EXPECT_STREQ(sp->sp_pwdp, "$1$cd$h");
    EXPECT_EQ(sp->sp_lstchg, 15000);
    EXPECT_EQ(sp->sp_min, 7);
    EXPECT_EQ(sp->sp_inact, -1);
    EXPECT_EQ(sp->sp_expire, 20000);
    // The ninth field is empty as well, but the flag reads as 0 and not as -1 like the empty
    // inactivity field.
    EXPECT_EQ(sp->sp_flag, 0u);
    // Eight fields, ten fields, and nine with a letter where the day of the last change belongs.
    // The record from the good line is passed in again each time and is freed once at the end.
    for (const char *bad : {"alice:x:1:2:3:4:5:6", "alice:x:1:2:3:4:5:6:7:8", "alice:x:a:2:3:4:5:6:7"}) {
        ZUVLCErrSet(0);
        EXPECT_EQ(UserDBUnpackLine(bad, &sp, &cb), -1) << bad;
        EXPECT_EQ(ZUVLCErrGet(), 0x4000) << bad;
    }
    EXPECT_EQ(UserDBUnpackLine(":x:1:2:3:4:5:6:7", &sp, &cb), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x1A00);
    std::free(sp);
}

} // namespace
