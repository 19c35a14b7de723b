/*
 * Drives the updater's Samba steps through real files: a test writes a config, calls a step, then
 * compares the return code, the file text left behind and, on several failure paths, the syslog.
 * The edits to smb.conf are held to two standards at once, the exact bytes expected and what Samba
 * itself makes of the result through SambaReads. The tests use the same fixed paths, so a test or
 * loop pass has to write its own input before calling a step.
 */
#include <csignal>
#include <gtest/gtest.h>
#include <net/if.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/domain_fixture.h"
#include "tests/support/net_fixture.h"
#include "tests/support/samba_reader.h"
#include "tests/support/sandbox.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/samba/samba_steps.h"

using namespace zuvo::test;

namespace {

constexpr char kSmbPasswd[] = "/usr/zuvo/etc/private/smbpasswd";
constexpr char kSmbConf[] = "/usr/zuvo/etc/smb.conf";
constexpr char kSmbDefaults[] = "/usr/zuvo/etc.defaults/smb.conf";
constexpr char kSmbInfo[] = "/usr/zuvo/etc/smbinfo.conf";
constexpr char kSwitch[] = "/etc/nsswitch.conf";

TEST(SambaSteps, SmbPasswdLosesOnlySystemUsers)
{
    // The text after the hash sign has the shape of a user entry with id 10, so a parser that
    // looked for the id before checking for a comment would drop this line.
    const std::string comment = "# admin:10:comment naming a low id\n";
    // None of these lines may be dropped: an id of 1025, a blank line, an id with a trailing
    // letter, no colon at all, an id too large for a 64-bit integer, and a valid id behind a tab.
    // An id that does not parse as a whole number must count as unknown, not as low, or a damaged
    // entry would cost a user the account.
    const std::string others = "alice:1025:XXXX:YYYY:[U          ]:LCT-00000000:\n"
                               "\n"
                               "odd:12x:XXXX:\n"
                               "nocolon line\n"
                               "huge:99999999999999999999999:XXXX:\n"
                               "\tbob:2000:XXXX:\n";
    // The three entries to drop stand first, in the middle behind leading blanks, and last without
    // a newline. Their ids are 0, 1023 and 5, while 1025 above stays, which puts the limit between
    // 1023 and 1025.
    WriteFile(kSmbPasswd, "root:0:XXXX:YYYY:[U          ]:LCT-00000000:\n" + comment + "  guest:1023:XXXX:\n" + others +
                              "last:5:no line end");
    const std::string kept = comment + others;
    ASSERT_EQ(UpdateSmbPasswdDropSystemUsers(), 0);
    EXPECT_EQ(ReadFile(kSmbPasswd), kept);
    struct stat st;
    ASSERT_EQ(::stat(kSmbPasswd, &st), 0);
    // The file holds password hashes, so after the rewrite no one but its owner may read it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A listing of the whole folder also shows that no temporary copy is left beside the file.
    EXPECT_EQ(ListDir("/usr/zuvo/etc/private"), (std::vector<std::string>{"smbpasswd"}));

    ::unlink(kSmbPasswd);
    EXPECT_EQ(UpdateSmbPasswdDropSystemUsers(), -1);
    EXPECT_TRUE(ListDir("/usr/zuvo/etc/private").empty()) << "creates nothing";
}

TEST(SambaSteps, SmbPasswdWriteErrorKeepsTheFileAndLogsNoHash)
{
    // A line longer than the file-size limit makes the copy fail while it is written.
    const std::string hash(8000, 'H');
    // The root entry would be dropped by a successful run, so finding the content unchanged proves
    // that the original was not replaced by a partial copy.
    const std::string content = "root:0:XXXX:\nalice:1025:" + hash + ":\n";
    WriteFile(kSmbPasswd, content);
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. With the signal ignored,
    // the write returns an error instead, which is the path under test.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Lowering the soft limit alone leaves the hard limit in place, so the old value can be set
    // again without privileges.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and the limit restored before anything is checked, because a failing
    // check could leave the test early or write output under the small limit.
    const int r = UpdateSmbPasswdDropSystemUsers();
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(ReadFile(kSmbPasswd), content);
    EXPECT_EQ(ListDir("/usr/zuvo/etc/private"), (std::vector<std::string>{"smbpasswd"}));
    // The log has to name the failed call and the user concerned, which is enough to find the
    // entry without showing its contents.
    EXPECT_TRUE(SyslogContains("fputs failed") && SyslogContains(") alice"));
    // Four letters of the hash are enough to count as a leak, so a shortened hash is caught too.
    // The failure message is itself cut to 120 characters.
    for (const std::string &line : SyslogTexts()) {
        EXPECT_EQ(line.find("HHHH"), std::string::npos) << line.substr(0, 120);
    }
}

TEST(SambaSteps, MaxProtocolLeavesBothSmbConfs)
{
    const std::string rest = "[global]\n\tworkgroup=HOME\n\tsecurity=user\n";
    WriteFile(kSmbDefaults, rest + "\tmax protocol=SMB2\n[public]\n\tpath=/volume1/Public\n");
    // The live file starts without the key, so a return of 0 here means that having nothing to
    // remove counts as success.
    WriteFile(kSmbConf, rest);
    ASSERT_EQ(UpdateSmbMaxProtocol(), 0);
    EXPECT_EQ(ReadFile(kSmbDefaults).find("max protocol"), std::string::npos);
    EXPECT_NE(ReadFile(kSmbDefaults).find("[public]\n\tpath=/volume1/Public\n"), std::string::npos);
    EXPECT_NE(ReadFile(kSmbDefaults).find("\tworkgroup=HOME\n"), std::string::npos);
    EXPECT_EQ(ReadFile(kSmbConf), rest) << "a file without the key is not rewritten";

    // The live file is done even when the factory copy fails.
    WriteFile(kSmbDefaults, "[other]\n\tx=y\n");
    WriteFile(kSmbConf, rest + "\tmax protocol=SMB2\n");
    // The factory copy now has no [global] section, so reading it fails. The step must still go on
    // to the live file and yet report the failure.
    EXPECT_EQ(MigrateRemoveSmbMaxProtocol(), -1);
    EXPECT_EQ(ReadFile(kSmbConf).find("max protocol"), std::string::npos);
    EXPECT_TRUE(SyslogContains("ZUVLCFileGetSection(/usr/zuvo/etc.defaults/smb.conf, global) fail"));
    // A [global] without a single key is an error, unlike a [global] that has other keys but no
    // protocol limit, which returns 0.
    WriteFile(kSmbConf, "[global]\n");
    EXPECT_EQ(RemoveSmbConfMaxProtocol(kSmbConf), -1) << "an empty section";
}

// A NUL inside one user's line (a damaged file) stays inside that line: the next user's line keeps its own.
TEST(SambaSteps, SmbPasswdKeepsALineWithANulWhole)
{
    using namespace std::string_literals;
    // The s suffix builds the string from the literal's full length. A plain literal would be cut
    // at the NUL, and the test would lose the very byte it is about.
    const std::string kept = "alice:1025:XX\0YY:[U          ]:\n"s + "bob:1026:ZZZZ:[U          ]:\n";
    // The daemon entry has a NUL as well, but its id of 2 stands before it, so the entry is still
    // recognised and must go as a whole, with nothing after the NUL left behind.
    WriteFile(kSmbPasswd, "root:0:XXXX:\n" + kept + "daemon:2:\0:\n"s);
    ASSERT_EQ(UpdateSmbPasswdDropSystemUsers(), 0);
    EXPECT_EQ(ReadFile(kSmbPasswd), kept);
}

// Only the "max protocol" lines of [global] go; every other byte stays: quoted lists (samba reads
// "@domain admins" as one group, unquoted as two names), indented comments, a line without '=', a blank line,
// the order of the keys and a file's missing last newline. Samba's own reader sees the same settings.
TEST(SambaSteps, MaxProtocolLeavesEveryOtherByteOfTheFile)
{
    // The key appears in [global] twice, once without and once with blanks around the equals sign,
    // and once more in [public], where it must stay.
    const std::string before = "# shipped by the appliance\n"
                               "[global]\n"
                               "\tworkgroup=HOME\n"
                               "\t; an indented note\n"
                               "   # another one\n"
                               "\tmax protocol=SMB2\n"
                               "\tadmin users = \"@domain admins\"\n"
                               "\n"
                               "\tserver string = \"a\" \"b\"\n"
                               "\tstray line without equals\n"
                               "\tmax protocol = NT1\n"
                               "\tsecurity=user\n"
                               "[public]\n"
                               "\tmax protocol=kept outside global\n"
                               "\tpath=/volume1/Public";
    // The expected text is the input minus the two exact lines. The line in [public] has a
    // different value, so neither search can hit it.
    std::string after = before;
    for (const char *line : {"\tmax protocol=SMB2\n", "\tmax protocol = NT1\n"}) {
        after.erase(after.find(line), std::string(line).size());
    }
    for (const char *file : {kSmbDefaults, kSmbConf}) {
        WriteFile(file, before);
    }
    ASSERT_EQ(MigrateRemoveSmbMaxProtocol(), 0);
    for (const char *file : {kSmbDefaults, kSmbConf}) {
        EXPECT_EQ(ReadFile(file), after) << file;
    }
    EXPECT_EQ(MigrateRemoveSmbMaxProtocol(), 0) << "a second run finds nothing to do";
    EXPECT_EQ(ReadFile(kSmbConf), after);

    const RunResult parsed = SambaReads(kSmbConf);
    ASSERT_EQ(parsed.exitCode, 0) << "samba's testparm (Debian package samba-common-bin) must be installed: "
                                  << parsed.err;
    // Samba prints its settings with blanks around the equals sign, so workgroup=HOME in the file
    // is looked for as "workgroup = HOME".
    for (const char *line :
         {"\tadmin users = \"@domain admins\"\n", "\tserver string = \"a\" \"b\"\n", "\tworkgroup = HOME\n"}) {
        EXPECT_NE(parsed.out.find(line), std::string::npos) << line << "\n" << parsed.out;
    }
    // The file still has the key under [public], but the limit is a global parameter, so Samba
    // must not list it from there either.
    EXPECT_EQ(parsed.out.find("max protocol"), std::string::npos) << parsed.out;
}

// Samba reads a repeated [global] as one section: the key goes from the later one also when the first holds
// none, and every other line stays.
TEST(SambaSteps, MaxProtocolGoesFromARepeatedGlobal)
{
    const std::string head = "[global]\n\tworkgroup=HOME\n[public]\n\tpath=/volume1/Public\n[global]\n";
    WriteFile(kSmbConf, head + "\tmax protocol=NT1\n\tsecurity=user\n");
    ASSERT_EQ(RemoveSmbConfMaxProtocol(kSmbConf), 0);
    // The second [global] header stays although one of its two keys is gone, and the two sections
    // are not merged.
    EXPECT_EQ(ReadFile(kSmbConf), head + "\tsecurity=user\n");
    const RunResult parsed = SambaReads(kSmbConf);
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err;
    EXPECT_EQ(parsed.out.find("max protocol"), std::string::npos) << parsed.out;
    EXPECT_NE(parsed.out.find("\tworkgroup = HOME\n"), std::string::npos) << parsed.out;
}

// Samba matches section names without case and blanks around them, and joins a line ending in a backslash
// with the next one (save a comment's): the limit goes from a "[Global]" too, with every line it runs on over
// and also when the backslash cuts its name, while a line that merely continues another key stays whatever it
// reads like.
TEST(SambaSteps, MaxProtocolFollowsSambasReadingOfHeadersAndContinuedLines)
{
    // Each case gives the file before and after. In "continued twice" the three lines ending in "=
    // \", "SM\" and "B2" join to the value SMB2 and go together; in "key cut by a continuation"
    // the name exists only once "max \" and "protocol" are joined, so both lines go.
    const struct {
        const char *name;
        std::string before;
        std::string after;
    } cases[] = {
        {"capitalised header", "[Global]\n\tworkgroup=HOME\n\tmax protocol=SMB2\n", "[Global]\n\tworkgroup=HOME\n"},
        {"continued value", "[global]\n\tmax protocol = \\\n\t\tSMB2\n\tworkgroup=HOME\n",
         "[global]\n\tworkgroup=HOME\n"},
        {"continued twice", "[GLOBAL]\n\tmax protocol = \\\nSM\\\nB2\n\tworkgroup=HOME\n",
         "[GLOBAL]\n\tworkgroup=HOME\n"},
        {"continuation of another key", "[global]\n\tserver string = a \\\nmax protocol = b\n\tworkgroup=HOME\n",
         "[global]\n\tserver string = a \\\nmax protocol = b\n\tworkgroup=HOME\n"},
        {"comment ending in a backslash", "[global]\n  # note \\\n\tmax protocol=SMB2\n\tworkgroup=HOME\n",
         "[global]\n  # note \\\n\tworkgroup=HOME\n"},
        {"key cut by a continuation", "[global]\n\tmax \\\nprotocol = SMB2\n\tworkgroup=HOME\n",
         "[global]\n\tworkgroup=HOME\n"},
        {"blanks in the header", "[ global ]\n\tmax protocol=SMB2\n\tworkgroup=HOME\n",
         "[ global ]\n\tworkgroup=HOME\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(kSmbConf, c.before);
        ASSERT_EQ(RemoveSmbConfMaxProtocol(kSmbConf), 0);
        EXPECT_EQ(ReadFile(kSmbConf), c.after);
        const RunResult parsed = SambaReads(kSmbConf);
        ASSERT_EQ(parsed.exitCode, 0) << parsed.err;
        // The search includes the value because one case keeps "max protocol = b" as part of its
        // server string, where the bare name could match rightly.
        EXPECT_EQ(parsed.out.find("max protocol = SMB2"), std::string::npos) << parsed.out;
        // The workgroup line follows the removed lines, so its presence shows that the removal did
        // not run on too far.
        EXPECT_NE(parsed.out.find("\tworkgroup = HOME\n"), std::string::npos) << parsed.out;
    }
}

TEST(SambaSteps, RegisterNicDropsVanishedInterfaces)
{
    constexpr int kUp = IFF_UP | IFF_BROADCAST | IFF_RUNNING | IFF_MULTICAST;
    // Just eth0 and eth1 are set up, so eth8 and eth9 in the cases below stand for interfaces that
    // have vanished.
    AddStandinInterface({"eth0", kUp, "00:11:32:aa:bb:01", "192.168.1.5", "255.255.255.0", ""});
    AddStandinInterface({"eth1", kUp, "00:11:32:aa:bb:02", "192.168.2.5", "255.255.255.0", ""});
    // Names without an interface are taken out of the list: "eth0,eth9" becomes "eth0", and
    // "eth8,eth9" becomes an empty value with the key still there. A list that needs no change,
    // the empty one included, must leave the file alone.
    struct Case {
        const char *before;
        const char *after; // nullptr: the file is not rewritten
    } cases[] = {
        {"eth0,eth9", "eth0"},
        {"eth8,eth9", ""},
        {"eth0,eth1", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        const std::string file = std::string("[global]\n    log level=1\n    register nic=") + c.before + "\n";
        WriteFile(kSmbInfo, file);
        ASSERT_EQ(MigrateCheckRegisterNic(), 0) << c.before;
        if (c.after == nullptr) {
            EXPECT_EQ(ReadFile(kSmbInfo), file) << c.before;
        } else {
            const std::string text = ReadFile(kSmbInfo);
            // The newlines on both sides tie the match to the whole line, so a leftover such as
            // "eth0,eth9" cannot pass for "eth0".
            EXPECT_NE(text.find(std::string("\n    register nic=") + c.after + "\n"), std::string::npos) << text;
            EXPECT_NE(text.find("\n    log level=1\n"), std::string::npos) << "share options stay";
            // This option is not in the input, so it marks a real rewrite; the cases with nullptr
            // would fail if it were added to them.
            EXPECT_NE(text.find("\n    enable nt4 enum=no\n"), std::string::npos) << "domain options written";
        }
    }
}

TEST(SambaSteps, NsswitchFollowsTheDirectoryService)
{
    const std::string files = "passwd: files\nshadow: files\ngroup: files\n";
    // The order of the sources matters, since lookups ask them from left to right. With both flags
    // set ldap comes before winbind, with the domain alone winbind comes first, and an empty info
    // file gives the same result as two explicit "no" values.
    struct Case {
        const char *info;
        std::string after;
    } cases[] = {
        {"ldapbinded=\"yes\"\ndomainjoined=\"yes\"\n",
         "passwd: files ldap winbind\nshadow: files ldap winbind\ngroup: files ldap winbind\n"},
        {"domainjoined=\"yes\"\n",
         "passwd: files winbind ldap\nshadow: files winbind ldap\ngroup: files winbind ldap\n"},
        {"ldapbinded=\"no\"\ndomainjoined=\"no\"\n", files},
        {"", files},
    };
    for (const Case &c : cases) {
        WriteFile("/etc/zuvoinfo.conf", c.info);
        // The switch file is reset for each case, as the step edits it in place and the sources
        // added by one case would otherwise carry over into the next.
        WriteFile(kSwitch, files);
        ASSERT_EQ(UpdateNsswitchConf(), 0) << c.info;
        EXPECT_EQ(ReadFile(kSwitch), c.after) << c.info;
    }
    ::unlink(kSwitch);
    // The domain flag gives the step something to add; with "files" alone wanted, the missing
    // switch file might not matter.
    WriteFile("/etc/zuvoinfo.conf", "domainjoined=\"yes\"\n");
    EXPECT_EQ(UpdateNsswitchConf(), -1) << "no switch file and no factory copy";
    EXPECT_TRUE(SyslogContains("Failed to set winbind to [/etc/nsswitch.conf]"));
}

TEST(SambaSteps, DomainMembershipBySecurity)
{
    // Both "ads" and "domain" count as membership, while "user" does not. The first element spells
    // out std::pair so that the type of the list can be deduced for the others.
    for (const auto &[security, member] : {std::pair{"ads", 1}, {"domain", 1}, {"user", 0}}) {
        WriteSmbGlobal(security, "CORP", "CORP.EXAMPLE");
        EXPECT_EQ(IsDomainEnabled(), member) << security;
    }
    ::unlink(kSmbConf);
    // A missing smb.conf is reported as "not a member" with 0, not as an error code, so the log
    // entry is the one trace of the failed read.
    EXPECT_EQ(IsDomainEnabled(), 0);
    EXPECT_TRUE(SyslogContains("Failed to WINIQuery1.[0x"));
}

} // namespace
