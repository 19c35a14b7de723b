/*
 * Exercises the edits that directory membership makes to the name service switch. Two calls set
 * the order of words on the passwd, shadow and group lines together, while ZUVOLDAPNssSet adds or
 * removes one word on one database's line. The tests set up the switch or its factory copy, make
 * the calls and compare the whole text, so a stray change to another line fails as well. The last
 * two start a second writer in the middle of the first one's work and expect neither word to be
 * lost.
 */
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "platform/race_point.h"
#include "tests/support/sandbox.h"
#include "tests/support/second_writer.h"
#include "zuvocore/err.h"
#include "zuvoservices/domain.h"

using namespace zuvo::test;

namespace {

constexpr char kSwitch[] = "/etc/nsswitch.conf";

// The netgroup line stays at files in every expected text. Its name ends in group and it stands
// first, so a search for group that did not compare the whole name would edit the wrong line.
const std::string kFilesOnly = "# account lookups\n"
                               "passwd:     files\n"
                               "shadow:     files\n"
                               "netgroup:   files\n"
                               "group:      files\n"
                               "hosts:      files dns\n";

// kFilesOnly once two writers have each added their word to the passwd line.
const std::string kBothWords = "# account lookups\n"
                               "passwd:     files ldap winbind\n"
                               "shadow:     files\n"
                               "netgroup:   files\n"
                               "group:      files\n"
                               "hosts:      files dns\n";

// Puts the same words after files on the three account lines. The words bring their own leading
// blank: " winbind ldap" gives "files winbind ldap", and an empty string gives kFilesOnly again.
std::string Switch(const std::string &words)
{
    return "# account lookups\n"
           "passwd:     files" +
           words +
           "\n"
           "shadow:     files" +
           words +
           "\n"
           "netgroup:   files\n"
           "group:      files" +
           words +
           "\n"
           "hosts:      files dns\n";
}

TEST(NameServiceSwitch, DirectoryOrdersOnTheThreeAccountLines)
{
    // The steps share one file, written once before the loop, so each starts from the text its
    // predecessor left. The third needs that: it finds winbind ldap and must leave ldap winbind,
    // with no second copy of either.
    struct Step {
        const char *name;
        int (*call)(int);
        int flag;
        std::string after;
    } steps[] = {
        {"winbind join", ZUVOWinNsswitchSet, 1, Switch(" winbind ldap")},
        {"winbind again changes nothing", ZUVOWinNsswitchSet, 1, Switch(" winbind ldap")},
        {"ldap bind reorders", ZUVOLDAPNsswitchSet, 1, Switch(" ldap winbind")},
        {"leaving the domain drops both", ZUVOWinNsswitchSet, 0, Switch("")},
        {"ldap off on a bare switch", ZUVOLDAPNsswitchSet, 0, Switch("")},
    };
    WriteFile(kSwitch, kFilesOnly);
    for (const Step &s : steps) {
        ASSERT_EQ(s.call(s.flag), 0) << s.name;
        EXPECT_EQ(ReadFile(kSwitch), s.after) << s.name;
    }
}

TEST(NameServiceSwitch, OneWordInOneLine)
{
    // Here each case starts from its own file. Flag 1 adds the word, 0 removes it, and 2 succeeds
    // without changing anything. A missing database line or an absent word is no error either.
    struct Case {
        const char *name;
        std::string before;
        const char *db, *service;
        int flag;
        std::string after;
    } cases[] = {
        {"adds at the end", "passwd: files\n", "passwd", "winbind", 1, "passwd: files winbind\n"},
        {"part of another word is not the word", "passwd: files ldapx\n", "passwd", "ldap", 1,
         "passwd: files ldapx ldap\n"},
        {"a word ending another is not the word", "passwd:xldap files\tnoldap\n", "passwd", "ldap", 1,
         "passwd:xldap files\tnoldap ldap\n"},
        {"removes with its blank", "passwd: files ldap\n", "passwd", "ldap", 0, "passwd: files\n"},
        {"removes a word right after the colon", "passwd:ldap files\n", "passwd", "ldap", 0, "passwd: files\n"},
        {"removes the word, not a word it begins", "passwd: files ldapx\tldap winbind\n", "passwd", "ldap", 0,
         "passwd: files ldapx winbind\n"},
        {"another word is not removed", "passwd: files ldapx\n", "passwd", "ldap", 0, "passwd: files ldapx\n"},
        {"removes every copy of the word", "passwd: ldap files ldap\tldap\n", "passwd", "ldap", 0, "passwd: files\n"},
        {"comment lines are not the database", "#group: files\ngroup: files\n", "group", "ldap", 1,
         "#group: files\ngroup: files ldap\n"},
        {"a prefix of another database is not it", "netgroup: files\ngroup: files\n", "group", "ldap", 1,
         "netgroup: files\ngroup: files ldap\n"},
        {"no line of the database", "hosts: files\n", "passwd", "ldap", 1, "hosts: files\n"},
        {"another flag changes nothing", "passwd: files ldap\n", "passwd", "ldap", 2, "passwd: files ldap\n"},
    };
    for (const Case &c : cases) {
        WriteFile(kSwitch, c.before);
        EXPECT_EQ(ZUVOLDAPNssSet(c.db, c.service, c.flag), 0) << c.name;
        EXPECT_EQ(ReadFile(kSwitch), c.after) << c.name;
    }
    EXPECT_EQ(ZUVOLDAPNssSet(nullptr, "ldap", 1), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    WriteFile(kSwitch, "passwd: files ldap\n");
    for (int flag : {0, 1}) {
        // Clears the last error, so the code read below must come from this call and not from an
        // earlier one.
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOLDAPNssSet("passwd", "", flag), -1) << flag;
        EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
        EXPECT_EQ(ReadFile(kSwitch), "passwd: files ldap\n") << "no word to add or remove";
    }
}

// The switch is restored first and edited afterwards, so the words appear in the switch while the
// factory copy keeps its text. With both files gone the call fails with 0x0700 and must not leave
// a new switch behind.
TEST(NameServiceSwitch, AMissingSwitchComesFromTheFactoryCopy)
{
    ::unlink(kSwitch);
    WriteFile("/etc.defaults/nsswitch.conf", kFilesOnly);
    ASSERT_EQ(ZUVOWinNsswitchSet(1), 0);
    EXPECT_EQ(ReadFile(kSwitch), Switch(" winbind ldap"));
    EXPECT_EQ(ReadFile("/etc.defaults/nsswitch.conf"), kFilesOnly);
    EXPECT_TRUE(
        SyslogContains("File /etc/nsswitch.conf is not found, trying to copy from /etc.defaults/nsswitch.conf"));

    ::unlink(kSwitch);
    ::unlink("/etc.defaults/nsswitch.conf");
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOLDAPNsswitchSet(1), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0700);
    EXPECT_FALSE(Exists(kSwitch)) << "nothing written";
    EXPECT_TRUE(SyslogContains("File /etc.defaults/nsswitch.conf is not found"));
}

// A second process adds its word while the first one's edit has read the switch and not yet put its rewrite in
// place: the second waits for the first edit, reads the line it left, and both words stand.
TEST(NameServiceSwitch, TwoWritersAtOnceKeepBothWords)
{
    WriteFile(kSwitch, kFilesOnly);
    // The second writer is set up before the first edit starts, because it has to run when that
    // edit reaches the named point. The lambda turns success into 0, which SecondWriterFinish is
    // expected to return.
    SecondWriterAt(zuvo::platform::kRaceLineEditRead, kSwitch,
                   [] { return ZUVOLDAPNssSet("passwd", "winbind", 1) == 0 ? 0 : 1; });
    EXPECT_EQ(ZUVOLDAPNssSet("passwd", "ldap", 1), 0);
    EXPECT_EQ(SecondWriterFinish(), 0);
    // Words are added at the end of the line, so ldap ahead of winbind means the first edit was in
    // place first.
    EXPECT_EQ(ReadFile(kSwitch), kBothWords);
}

// A second process adds its word while the first one has found the switch missing and not yet restored it: the
// first one's restore does not copy the factory switch over the second one's edit, and both words stand.
TEST(NameServiceSwitch, ARestoreKeepsAnEditMadeMeanwhile)
{
    ::unlink(kSwitch);
    WriteFile("/etc.defaults/nsswitch.conf", kFilesOnly);
    SecondWriterAt(zuvo::platform::kRaceNsswitchRestore, kSwitch,
                   [] { return ZUVOLDAPNssSet("passwd", "winbind", 1) == 0 ? 0 : 1; });
    EXPECT_EQ(ZUVOLDAPNssSet("passwd", "ldap", 1), 0);
    EXPECT_EQ(SecondWriterFinish(), 0);
    EXPECT_EQ(ReadFile(kSwitch), kBothWords);
    EXPECT_EQ(ReadFile("/etc.defaults/nsswitch.conf"), kFilesOnly);
}

} // namespace
