/*
 * Drives the steps of a domain join one at a time: finding the realm, the LDAP servers and the
 * workgroup, running the net join, writing smb.conf and krb5.conf, logging in to Kerberos and
 * checking the appliance's name for conflicts. Scripts stand in for the tools; some save the
 * configuration file or standard input they were given, because a temporary file is gone, or
 * rewritten, once the step returns. Most steps take a ZUVO_WIN_JOIN_INFO built by WorkingCopy, and
 * WINIGetRealm may change its realm in place. Exact argument lists are compared, since their order
 * and number show which controllers were tried.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <net/if.h>

#include "tests/support/domain_fixture.h"
#include "tests/support/net_fixture.h"
#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoservices/domain.h"

using namespace zuvo::test;

namespace {

constexpr char kNet[] = "/usr/zuvo/bin/net";
constexpr char kState[] = "/var/log/winlock.state";
constexpr char kKrb5[] = "/etc/krb5.conf";

using Args = std::vector<std::string>;

// Reduces the recorded calls to their arguments, in call order. Whole sequences are compared, so
// an extra or a swapped call fails the test as well.
std::vector<Args> CallsOf(const std::string &tool)
{
    std::vector<Args> calls;
    for (const ToolCall &call : ToolCalls(tool)) {
        calls.push_back(call.args);
    }
    return calls;
}

// The domain, user and password are pointers into static arrays shared by all copies. Point a copy
// at another buffer to change one of them; writing through the pointer would change later copies
// too.
ZUVO_WIN_JOIN_INFO WorkingCopy(const char *dc = "", const char *fqdn = "CORP.EXAMPLE", const char *netbios = "CORP")
{
    static char user[] = "admin";
    static char pass[] = "s3cret pass";
    static char domain[] = "CORP.EXAMPLE";
    // The zero fill supplies the last NUL of the fixed-size fields, as strncpy below copies at
    // most one byte less than each field holds. It also leaves szKDC empty.
    ZUVO_WIN_JOIN_INFO info{};
    info.iMode = 1;
    info.szDomain = domain;
    info.szUser = user;
    info.szPass = pass;
    std::strncpy(info.szDCServer, dc, sizeof info.szDCServer - 1);
    std::strncpy(info.szFQDN, fqdn, sizeof info.szFQDN - 1);
    std::strncpy(info.szNetBIOS, netbios, sizeof info.szNetBIOS - 1);
    return info;
}

std::string StateOf(const char *key)
{
    char buf[256] = {};
    return ZUVLCFileGetKeyValue(kState, key, buf, sizeof buf, 0) > 0 ? buf : "<absent>";
}

// Makes the private directory in which the steps leave adsinfo, kdc_ip, workgroup and
// last_join_info for one another.
class JoinSteps : public ::testing::Test {
protected:
    void SetUp() override { MakeDirs("/usr/zuvo/etc/private"); }
};

TEST_F(JoinSteps, DirectoryInformationFromTheFirstServerThatAnswers)
{
    // Answers "-S" of 10.0.0.5 only.
    InstallScriptTool(kNet, "case \"$*\" in\n"
                            "'ads info -S 10.0.0.5') echo 'Realm=Corp.Example'; echo 'LDAP server=10.0.0.5' ;;\n"
                            "*) exit 1 ;;\nesac\n");
    // The port is cut from the address. One server is asked twice, first with -w, which the script
    // refuses, then with -S, which it answers; the star behind it is not reached.
    ASSERT_EQ(WINIAdsInfoGet("10.0.0.5:389,*"), 0);
    EXPECT_EQ(CallsOf(kNet), (std::vector<Args>{{"ads", "info", "-w", "10.0.0.5"}, {"ads", "info", "-S", "10.0.0.5"}}));
    EXPECT_EQ(ReadFile("/usr/zuvo/etc/private/adsinfo"), "Realm=Corp.Example\nLDAP server=10.0.0.5\n");
    EXPECT_EQ(WINIAdsInfoGet("*,10.0.0.9"), -1);
    EXPECT_EQ(WINIAdsInfoGet(""), -1);
    EXPECT_TRUE(SyslogContains("Invalid parameter, empty IP list"));

    // Neither dc9 nor NOSUCH is answered by the script, so the realm can only come from the
    // address put into szKDC.
    ZUVO_WIN_JOIN_INFO info = WorkingCopy("dc9", "CORP.EXAMPLE", "NOSUCH");
    std::strcpy(info.szKDC, "10.0.0.5:389");
    ASSERT_EQ(WINIGetRealm(&info), 0) << "the LDAP servers are the last source";
    EXPECT_STREQ(info.szFQDN, "CORP.EXAMPLE") << "the same realm in another case stays";
    // The answer differs from CORP by more than case, so it replaces szFQDN, spelled as the server
    // gave it.
    info = WorkingCopy("10.0.0.5", "CORP");
    ASSERT_EQ(WINIGetRealm(&info), 0);
    EXPECT_STREQ(info.szFQDN, "Corp.Example");
    EXPECT_TRUE(SyslogHas("write realm = Corp.Example"));
    // No controller, NetBIOS name or KDC is left to ask, and the script does not answer for CORP.
    info = WorkingCopy("", "CORP", "");
    EXPECT_EQ(WINIGetRealm(&info), -1);
    EXPECT_TRUE(SyslogContains("WINIGetRealm(") && SyslogContains(") can't get ads realm"));
    // Here the tool succeeds but names no realm, which is a failure with a log message of its own.
    InstallTool(kNet, ToolAnswer("Realm=\n"));
    info = WorkingCopy("10.0.0.5");
    EXPECT_EQ(WINIGetRealm(&info), -1);
    EXPECT_TRUE(SyslogContains("get empty realm"));
}

// The search stores the tool's lines in kdc_ip and returns 1 when the tool succeeded, 0 when it
// failed. The reader joins the lines with commas.
TEST_F(JoinSteps, LdapServersFromDns)
{
    InstallTool(kNet, ToolAnswer("10.0.0.5:389\n10.0.0.6\n"));
    ASSERT_EQ(ZUVOWinISearchLDAP("corp.example"), 1);
    EXPECT_EQ(CallsOf(kNet), (std::vector<Args>{{"lookup", "ldap", "corp.example"}}));
    char kdc[64];
    ASSERT_EQ(ZUVOWinIGetKDCIP(kdc, sizeof kdc), 1);
    EXPECT_STREQ(kdc, "10.0.0.5:389,10.0.0.6");
    char small[8];
    // Eight bytes hold seven characters and the NUL, so the list is cut to "10.0.0." and the call
    // still returns 1. A caller has to bring enough room, as the result does not show the cut.
    ASSERT_EQ(ZUVOWinIGetKDCIP(small, sizeof small), 1);
    EXPECT_STREQ(small, "10.0.0.");

    InstallTool(kNet, ToolAnswer("", 1));
    EXPECT_EQ(ZUVOWinISearchLDAP("corp.example"), 0);
    EXPECT_TRUE(SyslogContains("lookup ldap fail,name=corp.example"));
    WriteFile("/usr/zuvo/etc/private/kdc_ip", "");
    EXPECT_EQ(ZUVOWinIGetKDCIP(kdc, sizeof kdc), -1);
}

TEST_F(JoinSteps, WorkgroupFromTheNameTable)
{
    // This host lists a #1c$ group, but only INet~Services, which is not a workgroup name. The
    // next host has the same entry followed by the real one, so the search must go on past it.
    WriteFile("/.standin/nmb.10.0.0.1", "Looking up status of 10.0.0.1\n"
                                        "\tDC1             #00$ -         B #ACTIVE$\n"
                                        "\tINet~Services   #1c$ - #GROUP$ B #ACTIVE$\n");
    WriteFile("/.standin/nmb.10.0.0.2", "Looking up status of 10.0.0.2\n"
                                        "\tINet~Services   #1c$ - #GROUP$ B #ACTIVE$\n"
                                        "\tCORPNB          #1c$ - #GROUP$ B #ACTIVE$\n");
    InstallScriptTool("/usr/zuvo/bin/nmblookup", "cat /.standin/nmb.$2 2>/dev/null || exit 1\n");
    char name[16];
    ASSERT_EQ(WINIWorkgroup(name, sizeof name, "*,10.0.0.1:445,10.0.0.2"), 0);
    EXPECT_STREQ(name, "CORPNB");
    EXPECT_TRUE(SyslogHas("didn't find workgroup name!! check target=10.0.0.1"));
    EXPECT_EQ(ReadFile("/usr/zuvo/etc/private/workgroup"), "Workgroup: CORPNB\n");
    char back[64];
    ASSERT_EQ(WINIReadADSWorkgroup(back, sizeof back), 0);
    EXPECT_STREQ(back, "CORPNB");
    EXPECT_EQ(StateOf("WINIWorkgroup"), "<absent>");
    WriteFile("/usr/zuvo/etc/private/workgroup", "Workgroup: CORPNB");
    ASSERT_EQ(WINIReadADSWorkgroup(back, sizeof back), 0);
    EXPECT_STREQ(back, "CORPNB") << "a line without line end keeps its last letter";
    // Gives the file its line end back, for the comparison after the failed lookup below.
    WriteFile("/usr/zuvo/etc/private/workgroup", "Workgroup: CORPNB\n");

    EXPECT_EQ(WINIWorkgroup(name, sizeof name, "10.0.0.1"), -1);
    EXPECT_EQ(StateOf("WINIWorkgroup"), "Can't get domain workgroup.");
    EXPECT_EQ(ReadFile("/usr/zuvo/etc/private/workgroup"), "Workgroup: CORPNB\n") << "the old file stays";

    // Each kind of unusable content has its own message: no text after the colon, a blank but no
    // name, and an empty file.
    struct Case {
        const char *content;
        const char *log;
    } bad[] = {{"Workgroup:\n", "get workgroup fail"},
               {"Workgroup: \n", "can't get workgroup name from file (1)"},
               {"", "can't get workgroup information"}};
    for (const Case &c : bad) {
        WriteFile("/usr/zuvo/etc/private/workgroup", c.content);
        EXPECT_EQ(WINIReadADSWorkgroup(back, sizeof back), -1) << c.content;
        EXPECT_TRUE(SyslogContains(c.log)) << c.log;
    }
}

TEST_F(JoinSteps, AdsJoinRetriesUsableControllersFromTheLast)
{
    // Every join fails but the one pointed at dc1; each call leaves what smb.ads held.
    InstallScriptTool(kNet, "cat /usr/zuvo/etc/smb.ads >> /.standin/smb.ads.seen\n"
                            "read -r pw; echo \"$pw\" > /.standin/net.stdin\n"
                            "echo \"join output $*\"\n"
                            "[ \"$7 $8\" = '-S dc1' ]\n");
    // "dc two" contains a blank and "*" is no host, so only dc1 and dc3:389 are usable. The join
    // first runs without -S, then with dc3:389, then with dc1, where the script gives in: three
    // calls.
    ZUVO_WIN_JOIN_INFO info = WorkingCopy("dc1,dc two,*,dc3:389");
    // The script's exit status is its last test, on arguments seven and eight. In "ads join -U
    // admin -s file -S dc1" these are -S and dc1; the plain call has only six and fails.
    ASSERT_EQ(WINICheckAndJoinDomain(&info, 1, 1), 0);
    const Args plain = {"ads", "join", "-U", "admin", "-s", "/usr/zuvo/etc/smb.ads"};
    Args viaDc3 = plain, viaDc1 = plain;
    viaDc3.insert(viaDc3.end(), {"-S", "dc3:389"});
    viaDc1.insert(viaDc1.end(), {"-S", "dc1"});
    EXPECT_EQ(CallsOf(kNet), (std::vector<Args>{plain, viaDc3, viaDc1}));
    // The sign setting belongs to the third argument being 1. The password server line takes the
    // list as given, with the entries that the retries pass over.
    const std::string smbAds = "[global]\nsecurity=ads\nworkgroup=CORP\nclient ldap sasl wrapping=sign\n"
                               "realm=CORP.EXAMPLE\npassword server=dc1,dc two,*,dc3:389\n";
    // The script appends the file on each call, so three equal copies show that it was there,
    // unchanged, for each try.
    EXPECT_EQ(ReadFile("/.standin/smb.ads.seen"), smbAds + smbAds + smbAds);
    EXPECT_EQ(ReadFile("/.standin/net.stdin"), "s3cret pass\n") << "the password came on standard input";
    EXPECT_FALSE(Exists("/usr/zuvo/etc/smb.ads"));
    EXPECT_NE(ReadFile("/usr/zuvo/etc/private/last_join_info")
                  .find("join output ads join -U admin -s "
                        "/usr/zuvo/etc/smb.ads -S dc1\n"),
              std::string::npos);
    EXPECT_TRUE(SyslogContains("joined domain with signing"));

    // The only entry is one that the retries pass over, so no call points at dc1 and the script
    // fails.
    info = WorkingCopy("dc two");
    EXPECT_EQ(WINICheckAndJoinDomain(&info, 1, 0), -1);
    EXPECT_EQ(StateOf("winstate_error"), "join domain fail");
    EXPECT_EQ(StateOf("winstate_func"), "WINICheckAndJoinDomain");
    // The temporary file has to go after a failed join as well as after a successful one.
    EXPECT_FALSE(Exists("/usr/zuvo/etc/smb.ads"));
    for (const std::string &line : SyslogTexts()) {
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    }
}

// The zero as second argument selects the rpc join. Two controllers are listed, yet one call is
// made: the retry per controller belongs to the ADS join.
TEST_F(JoinSteps, Nt4JoinIsTriedOnce)
{
    InstallScriptTool(kNet, "cat /usr/zuvo/etc/smb.ads > /.standin/smb.ads.seen\nexit 1\n");
    ZUVO_WIN_JOIN_INFO info = WorkingCopy("dc1,dc2", "", "CORP");
    EXPECT_EQ(WINICheckAndJoinDomain(&info, 0, 0), -1);
    EXPECT_EQ(CallsOf(kNet), (std::vector<Args>{{"rpc", "join", "-U", "admin", "-s", "/usr/zuvo/etc/smb.ads"}}));
    // For an NT4 domain the file has realm=* and turns client NTLMv2 authentication off.
    EXPECT_EQ(ReadFile("/.standin/smb.ads.seen"), "[global]\nsecurity=domain\nworkgroup=CORP\nrealm=*\n"
                                                  "client NTLMv2 auth=no\npassword server=dc1,dc2\n");

    ZUVO_WIN_JOIN_INFO injected = WorkingCopy("", "CORP.EXAMPLE", "CORP\nsecurity=user");
    EXPECT_EQ(WINICheckAndJoinDomain(&injected, 1, 0), -1);
    EXPECT_EQ(CallsOf(kNet).size(), 1u) << "a name with a line break is never written";
}

// The settings reach smb.conf only once the join itself succeeded; starting from security=user
// shows that the values read below were written by this call.
TEST_F(JoinSteps, AdsJoinThenSmbConf)
{
    WriteSmbGlobal("user", "HOME", "", "");
    InstallTool(kNet);
    ZUVO_WIN_JOIN_INFO info = WorkingCopy("10.0.0.5");
    ASSERT_EQ(WINIAdsJoinSetConf(&info, 0), 0);
    char value[64];
    ZUVLCFileGetSectionValue("/usr/zuvo/etc/smb.conf", "global", "security", value, sizeof value);
    EXPECT_STREQ(value, "ads");
    ZUVLCFileGetSectionValue("/usr/zuvo/etc/smb.conf", "global", "password server", value, sizeof value);
    EXPECT_STREQ(value, "10.0.0.5");

    InstallTool(kNet, ToolAnswer("", 1));
    EXPECT_EQ(WINIAdsJoinSetConf(&info, 1), -1);
    EXPECT_TRUE(SyslogContains("check and join failed (-1) (1)"));
}

TEST_F(JoinSteps, KerberosLoginWithTheControllersThenWithout)
{
    // The time tool fails on purpose: the login below still has to succeed, so a failed clock sync
    // does not stop it.
    InstallScriptTool("/usr/zuvo/bin/zuvosyncdctime", "exit 3\n");
    // Saves krb5.conf as it stands at the moment of the login. Appending makes a second try
    // visible as a second copy, even though the file itself is overwritten in between.
    InstallScriptTool("/usr/zuvo/sbin/kinit", "cat /etc/krb5.conf >> /.standin/krb5.seen\n"
                                              "read -r pw\n"
                                              "[ \"$pw\" = 's3cret pass' ] && exit 0\n"
                                              "echo 'kinit: Password incorrect while getting initial credentials' >&2\n"
                                              "exit 1\n");
    const std::string head = "[libdefaults]\n\tdefault_realm = CORP.EXAMPLE\n\tdns_lookup_realm = true\n";
    const std::string realm = "[realms]\n\tCORP.EXAMPLE = {\n";
    const std::string withDns = head + "\tdns_lookup_kdc = true\n\n" + realm;
    const std::string withoutDns = head + "\tdns_lookup_kdc = false\n\n" + realm;
    const std::string kdc = "\t\tkdc = 10.0.0.5\n\t}\n";

    // The expected kdc line has neither the port 88 nor an entry for the star.
    ZUVO_WIN_JOIN_INFO info = WorkingCopy("10.0.0.5:88,*");
    ASSERT_EQ(WINIDoKrb5Login(&info, 1), 0);
    EXPECT_EQ(ReadFile("/.standin/krb5.seen"), withDns + kdc);
    EXPECT_EQ(CallsOf("/usr/zuvo/sbin/kinit"), (std::vector<Args>{{"admin@CORP.EXAMPLE"}}));
    EXPECT_EQ(CallsOf("/usr/zuvo/bin/zuvosyncdctime"), (std::vector<Args>{{"CORP.EXAMPLE"}}));

    // Static, as WorkingCopy's own texts are; szPass only points at it, and it serves again
    // further down.
    static char wrong[] = "wrong";
    info.szPass = wrong;
    ::unlink("/.standin/krb5.seen");
    EXPECT_EQ(WINIDoKrb5Login(&info, 1), -1);
    EXPECT_EQ(ReadFile("/.standin/krb5.seen"), withDns + kdc + withoutDns + kdc) << "a second try without DNS";
    EXPECT_EQ(StateOf("WINIDoKrb5Login"), "kinit: Password incorrect while getting initial credentials");
    EXPECT_TRUE(SyslogContains("wins_do_krb5login:") && SyslogContains(" kinit failed kinit: Password incorrect"));

    info = WorkingCopy("");
    // The fresh copy points at the right password again, so the wrong one has to be set once more.
    info.szPass = wrong;
    ::unlink("/.standin/krb5.seen");
    EXPECT_EQ(WINIDoKrb5Login(&info, 1), -1);
    EXPECT_EQ(ReadFile("/.standin/krb5.seen"), withDns + "\t}\n") << "no controllers: one try, DNS lookups";
    EXPECT_EQ(ReadFile(kKrb5), withDns + "\t}\n");

    info = WorkingCopy("10.0.0.5\n[libdefaults]\n\tdefault_realm = EVIL");
    EXPECT_EQ(ZUVOWinCreateKrb5Conf(&info, 1, 1), -1) << "a line break in a name would add settings";
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ReadFile(kKrb5), withDns + "\t}\n") << "the file stays";
}

// libkrb5 reads the written file: each controller becomes a KDC host as listed, IPv6 addresses included
// (bracketed, with or without a port), and a port after a host is dropped.
TEST_F(JoinSteps, Krb5ConfControllersAsTheKerberosLibraryReadsThem)
{
    ZUVO_WIN_JOIN_INFO info = WorkingCopy("10.0.0.5:88,[2001:db8::5]:88,2001:db8::6,[2001:db8::7],*");
    // An IPv6 address is written in brackets whether or not it came with them, and the port behind
    // a bracket is dropped.
    ASSERT_EQ(ZUVOWinCreateKrb5Conf(&info, 1, 0), 1);
    EXPECT_NE(ReadFile(kKrb5).find("\t\tkdc = [2001:db8::5]\n\t\tkdc = [2001:db8::6]\n\t\tkdc = [2001:db8::7]\n"),
              std::string::npos)
        << ReadFile(kKrb5);
    // The sandbox has no network: the library names every KDC it tries, then gives up.
    const RunResult kinit = RunProgram({"/usr/bin/env", "KRB5_CONFIG=/etc/krb5.conf", "KRB5_TRACE=/dev/stderr",
                                        "/usr/bin/kinit", "admin@CORP.EXAMPLE"});
    // If the library did not get this far, the absence of a bad host name below would prove
    // nothing.
    ASSERT_NE(kinit.err.find("Getting initial credentials for admin@CORP.EXAMPLE"), std::string::npos)
        << "kinit (Debian package krb5-user) must be installed and read the file: " << kinit.err;
    for (const char *host : {"10.0.0.5", "2001:db8::5", "2001:db8::6", "2001:db8::7"}) {
        // The line end in the pattern matters: it makes sure that no port is left behind the host.
        EXPECT_NE(kinit.err.find(std::string("Resolving hostname ") + host + "\n"), std::string::npos)
            << host << "\n" << kinit.err;
    }
    EXPECT_EQ(kinit.err.find("Resolving hostname [2001"), std::string::npos) << kinit.err;
}

// The NetBIOS name of smb.conf goes before the host name, and that name is what gets compared with
// the controller and with DNS.
TEST_F(JoinSteps, ApplianceNameAgainstTheDomain)
{
    SetHostname("nas1");
    WriteSmbGlobal("user", "HOME");
    char name[64];
    ASSERT_EQ(WINIHostNameGet(name, sizeof name), 0);
    EXPECT_STREQ(name, "nas1") << "the host name without a netbios name";
    // Refused although nas1 has four letters and the same call with 64 bytes works: the size is
    // judged, not the length of the name.
    EXPECT_EQ(WINIHostNameGet(name, 63), -1);
    WriteSmbGlobal("user", "HOME", "", "\tnetbios name=CorpDC\n");
    ASSERT_EQ(WINIHostNameGet(name, sizeof name), 0);
    EXPECT_STREQ(name, "CorpDC");
    EXPECT_EQ(WINICheckDCNameConflict("CORPDC"), 1) << "only ASCII case differs";
    EXPECT_TRUE(SyslogContains("QV HostName [CorpDC] is the same as DC netbios name [CORPDC]"));
    // CORP is only the beginning of CorpDC; the whole name has to match.
    EXPECT_EQ(WINICheckDCNameConflict("CORP"), 0);

    // Drops the NetBIOS name, so that the DNS check asks for nas1 in the domain.
    WriteSmbGlobal("user", "HOME");
    constexpr int kUp = IFF_UP | IFF_BROADCAST | IFF_RUNNING | IFF_MULTICAST;
    AddStandinInterface({"eth0", kUp, "00:11:32:aa:bb:01", "192.168.1.5", "255.255.255.0", ""});
    WriteFile("/etc/sysconfig/network-scripts/ifcfg-eth0", "BOOTPROTO=static\nIPADDR=192.168.1.5\n");
    // Limits host lookups to /etc/hosts, which each row below writes anew.
    WriteFile("/etc/nsswitch.conf", "hosts: files\n");
    struct Case {
        const char *hosts;
        int result;
    } cases[] = {
        {"10.0.0.77 nas1.corp.example\n", 1},
        {"192.168.1.5 nas1.corp.example\n10.0.0.77 nas1.corp.example\n", 0},
        {"10.0.0.77 other.corp.example\n", 0},
    };
    for (const Case &c : cases) {
        WriteFile("/etc/hosts", c.hosts);
        EXPECT_EQ(CheckDNSHostConflict("corp.example"), c.result) << c.hosts;
    }
    EXPECT_EQ(CheckDNSHostConflict(""), -1);
}

} // namespace
