/*
 * Checks how the domain services log join steps, remember the controller of the latest join, hand
 * the winbind account to the net tool and keep the list of trusted domains. Each test writes input
 * files or installs scripts in place of net and wbinfo, calls the service, then compares return
 * values, error codes, files and syslog. Paths are fixed, so what one step writes is the input of
 * the next and the order inside a test matters. The trusted-domain tests start from one shared
 * fixture function, which has to run before the calls because it also sets up ADS membership and
 * the support switch.
 */
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include "tests/support/domain_fixture.h"
#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/szlist.h"
#include "zuvoservices/domain.h"

using namespace zuvo::test;

namespace {

// Key=value file with one key for each reporting step, plus the pair winstate_func and
// winstate_error that sums up the run.
constexpr char kState[] = "/var/log/winlock.state";
// Keys carry the join type as a prefix, ads: or rpc:, so the records of both kinds of join can lie
// side by side.
constexpr char kDomainInfo[] = "/usr/zuvo/etc/private/domain_info";
constexpr char kTrustInfo[] = "/usr/zuvo/etc/private/trust_domain_info";
constexpr char kDomainList[] = "/usr/zuvo/etc/private/domain_list";

// A lookup result of zero or less becomes "<absent>", so a comparison with a real text cannot pass
// on a key that was not found. The text is copied into the returned string before buf goes away.
std::string Value(const char *file, const char *key)
{
    char buf[256] = {};
    return ZUVLCFileGetKeyValue(file, key, buf, sizeof buf, 0) > 0 ? buf : "<absent>";
}

void SupportTrustDomains(bool on)
{
    WriteFile("/etc.defaults/zuvoinfo.conf", std::string("supporttrustdomain=\"") + (on ? "yes" : "no") + "\"\n");
}

// The summary pair follows each step until one reports an error and then stays. "start" and
// "success" are not errors: the third step stores "join domain fail", and neither the later
// "success" nor the later "Error System." replaces it.
TEST(DomainState, TheFirstErrorOfARunStays)
{
    // winFunc and winError are the summary expected after the step. The rows are one run on one
    // state file, so reordering them changes the expected values.
    struct Step {
        const char *func, *text, *winFunc, *winError;
    } steps[] = {
        {"ZUVOWinJoin1", "start", "ZUVOWinJoin1", "start"},
        {"WINIWorkgroup", "success", "WINIWorkgroup", "success"},
        {"WINICheckAndJoinDomain", "join domain fail", "WINICheckAndJoinDomain", "join domain fail"},
        {"ZUVOWinJoin1", "success", "WINICheckAndJoinDomain", "join domain fail"},
        {"WINIDoKrb5Login", "Error System.", "WINICheckAndJoinDomain", "join domain fail"},
    };
    for (const Step &s : steps) {
        ASSERT_EQ(ZUVOWinState1Set(s.func, s.text), 0) << s.func;
        EXPECT_EQ(Value(kState, s.func), s.text) << "the step's own key always";
        EXPECT_EQ(Value(kState, "winstate_func"), s.winFunc) << s.func << " " << s.text;
        EXPECT_EQ(Value(kState, "winstate_error"), s.winError) << s.func << " " << s.text;
    }
    // "st" and "succ" are mere beginnings of the two harmless texts. The setter has to take them,
    // and an empty value, as no error yet, so that the real error that follows is recorded.
    for (const char *cut : {"st", "succ", ""}) {
        WriteFile(kState, std::string("winstate_func=X\nwinstate_error=") + cut + "\n");
        ASSERT_EQ(ZUVOWinState1Set("WINIGetRealm", "Error System."), 0);
        EXPECT_EQ(Value(kState, "winstate_error"), "Error System.") << "'" << cut << "' is no error";
    }
    EXPECT_EQ(ZUVOWinState1Set(nullptr, "start"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_TRUE(SyslogContains("Invaild Argument"));
}

// The lookup has three results: -1 without a file, 1 with the controller copied out, and 0 when no
// controller is stored or its record is older than 30 seconds. A record without a time, or with
// one in the future, still counts as usable.
TEST(DomainInfo, ControllerOfTheLatestJoin)
{
    char dc[64];
    ::unlink(kDomainInfo);
    EXPECT_EQ(ZUVOWinDomainDCGet("ads:dc_name", "ads:mtime", dc, sizeof dc), -1) << "no file";
    // Read once for all rows. Time passing during the test only makes the 31-second record older,
    // and the 10-second record has 20 seconds to spare, so a slow run does not flip a result.
    const long now = static_cast<long>(std::time(nullptr));
    struct Case {
        const char *name;
        std::string content;
        int result;
    } cases[] = {
        {"no time key", "ads:dc_name=dc1.corp.example\n", 1},
        {"10 seconds old", "ads:dc_name=dc1.corp.example\nads:mtime=" + std::to_string(now - 10) + "\n", 1},
        {"31 seconds old", "ads:dc_name=dc1.corp.example\nads:mtime=" + std::to_string(now - 31) + "\n", 0},
        {"in the future", "ads:dc_name=dc1.corp.example\nads:mtime=" + std::to_string(now + 600) + "\n", 1},
        {"no controller", "rpc:desthost=dc9\nads:mtime=" + std::to_string(now) + "\n", 0},
    };
    for (const Case &c : cases) {
        WriteFile(kDomainInfo, c.content);
        // Without this reset, the name copied by an earlier row would satisfy the check below even
        // if this call wrote nothing.
        std::strcpy(dc, "junk");
        EXPECT_EQ(ZUVOWinDomainDCGet("ads:dc_name", "ads:mtime", dc, sizeof dc), c.result) << c.name;
        if (c.result == 1) {
            EXPECT_STREQ(dc, "dc1.corp.example") << c.name;
        }
    }
    // A time of 100 seconds ago is past the 30-second limit, so the lookup below gives 0 although
    // the host is stored.
    ASSERT_EQ(ZUVOWinDomainInfoSet("rpc:mtime", "%ld", now - 100), 0);
    ASSERT_EQ(ZUVOWinDomainInfoSet("rpc:desthost", "%s", "dc9"), 0);
    EXPECT_EQ(ZUVOWinDomainDCGet("rpc:desthost", "rpc:mtime", dc, sizeof dc), 0) << "older than 30 seconds";
    char value[8];
    // The result is 4 for the three letters of dc9, one more than the text length; it must not be
    // used as a string length.
    EXPECT_EQ(ZUVOWinDomainInfoGet("rpc:desthost", value, sizeof value), 4);
    EXPECT_STREQ(value, "dc9");
    // A key that is not stored gives 0, while a null key is an error and gives -1.
    EXPECT_EQ(ZUVOWinDomainInfoGet("ads:realm", value, sizeof value), 0);
    EXPECT_EQ(ZUVOWinDomainInfoGet(nullptr, value, sizeof value), -1);
    EXPECT_EQ(ZUVOWinDomainInfoSet("k", "%s", std::string(2000, 'x').c_str()), -1) << "never a cut value";
}

// The address is the first line up to a colon or the line end. It has to fit a 16-byte buffer:
// 255.255.255.2555 has 16 characters and would need 17 bytes with its NUL, so it is refused with
// 0x1100 and not cut.
TEST(DomainInfo, PrimaryControllerAddress)
{
    struct Case {
        const char *content;
        int result;
        const char *address;
        int code;
    } cases[] = {
        {"192.168.10.200:something more\nsecond\n", 1, "192.168.10.200", 0},
        {"10.0.0.1\n", 1, "10.0.0.1", 0},
        {"10.0.0.1", 1, "10.0.0.1", 0},
        {"255.255.255.2555:x\n", -1, "", 0x1100},
        {"", -1, "", 0x0A00},
    };
    for (const Case &c : cases) {
        WriteFile("/usr/zuvo/etc/private/pdc_ip", c.content);
        char ip[16] = "junk";
        // Cleared for each row, so that the code checked on failure comes from this call and not
        // from the row before.
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOWinGetPDCIP(ip), c.result) << c.content;
        if (c.result == 1) {
            EXPECT_STREQ(ip, c.address);
        } else {
            EXPECT_EQ(ZUVLCErrGet(), c.code) << c.content;
        }
    }
    ::unlink("/usr/zuvo/etc/private/pdc_ip");
    char ip[16];
    // A file that does not exist gives 0x0900, unlike an empty one, which gives 0x0A00 in the
    // table.
    EXPECT_EQ(ZUVOWinGetPDCIP(ip), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
}

// The name is compared with the workgroup, not the realm, so CORP.EXAMPLE is not the current
// domain. Both a different name and an empty one return 0; only the error code, 0x0F00 or 0x0D00,
// tells them apart.
TEST(DomainInfo, CurrentDomainIgnoresAsciiCase)
{
    WriteSmbGlobal("ads", "Corp", "CORP.EXAMPLE");
    EXPECT_EQ(WINIIsCurrentDomain("CORP"), 1);
    EXPECT_EQ(WINIIsCurrentDomain("corp"), 1);
    EXPECT_EQ(WINIIsCurrentDomain("CORP.EXAMPLE"), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x0F00);
    EXPECT_EQ(WINIIsCurrentDomain(""), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

TEST(WinbindAccount, PasswordGoesOnStandardInputOnly)
{
    InstallTool("/usr/zuvo/bin/net", ToolAnswer().RecordStdin());
    ZUVOWinSetWbinfoAuthUser("CORP", "admin", "s3cret pass");
    auto calls = ToolCalls("/usr/zuvo/bin/net");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"setauthuser", "-U", "admin"}));
    // The input is compared whole: no line end is added after the password.
    EXPECT_EQ(calls[0].input, "s3cret pass");
    ZUVOWinSetWbinfoAuthUser(nullptr, "admin", "x");
    // The count stays at one, so the call with a null domain was turned down before the tool was
    // started.
    EXPECT_EQ(ToolCalls("/usr/zuvo/bin/net").size(), 1u);
    EXPECT_TRUE(SyslogHas("set auth user parameter fail"));
    for (const std::string &line : SyslogTexts()) {
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    }
}

// The tool's line is split at the backslash and at the first percent sign; the rest is the
// password, so "pa%ss" keeps its own percent sign. An account without a password still succeeds
// and leaves the password buffer as it was.
TEST(WinbindAccount, ReadsTheStoredAccountBack)
{
    // "keep" in an expected column means that the buffer was not written. VERYLONGDOMAINNAME has
    // 18 letters and cannot fit in 16 bytes, and that failure must leave all three buffers alone,
    // not just the domain.
    struct Case {
        const char *out;
        int cbDomain;
        int result;
        const char *domain, *user, *pass, *log;
    } cases[] = {
        {"CORP\\admin%pa%ss\n", 16, 0, "CORP", "admin", "pa%ss", nullptr},
        {"CORP\\admin\n", 16, 0, "CORP", "admin", "keep", nullptr},
        {"VERYLONGDOMAINNAME\\admin%x\n", 16, -1, "keep", "keep", "keep",
         "get auth user, domain buffer size not enough"},
        {"", 16, -1, "keep", "keep", "keep", "verify auth user fail"},
    };
    for (const Case &c : cases) {
        InstallTool("/usr/zuvo/bin/net", ToolAnswer(c.out));
        char domain[16] = "keep", user[16] = "keep", pass[16] = "keep";
        EXPECT_EQ(ZUVOWinGetWbinfoAuthUser(domain, c.cbDomain, user, sizeof user, pass, sizeof pass), c.result)
            << c.out;
        EXPECT_STREQ(domain, c.domain) << c.out;
        EXPECT_STREQ(user, c.user) << c.out;
        EXPECT_STREQ(pass, c.pass) << c.out;
        if (c.log != nullptr) {
            EXPECT_TRUE(SyslogContains(c.log)) << c.log;
        }
    }
    char b[4];
    EXPECT_EQ(ZUVOWinGetWbinfoAuthUser(b, 0, b, 4, b, 4), -1);
    EXPECT_TRUE(SyslogContains("get auth user parameter fail"));
}

// A winbind that lists the joined domain CORP and four trusted domains, and a net tool that lets the machine
// account into CORP and TRUSTED only; the others fail their probes at different depths.
void TrustedDomainsFixture()
{
    MakeDirs("/usr/zuvo/etc/private");
    SupportTrustDomains(true);
    WriteSmbGlobal("ads", "CORP", "CORP.EXAMPLE");
    // CORP and TRUSTED also have a line that leads from the DNS name back to the short name. The
    // other three have only FQDN, so a reverse lookup finds nothing for them.
    WriteFile("/.standin/trust_info", "[CORP]\nFQDN=corp.example\nCORP.EXAMPLE=CORP\n"
                                      "[TRUSTED]\nFQDN=trusted.example\nTRUSTED.EXAMPLE=TRUSTED\n"
                                      "[BADBIND]\nFQDN=badbind.example\n"
                                      "[NOLDAP]\nFQDN=noldap.example\n"
                                      "[NODNS]\nFQDN=nodns.example\n");
    // The plain list holds an empty line and NOFQDN, a domain without a section in the verbose
    // answer; the refresh has to pass over both.
    InstallScriptTool("/usr/zuvo/bin/wbinfo",
                      "case \"$*\" in\n"
                      "'-e --verbose') cat /.standin/trust_info ;;\n"
                      "-e) printf 'CORP\\nTRUSTED\\n\\nBADBIND\\nNOLDAP\\nNODNS\\nNOFQDN\\n' ;;\n"
                      "*) exit 1 ;;\nesac\n");
    // BADBIND answers the info query but not the authentication, NOLDAP only the controller
    // lookup, and NODNS nothing. Each therefore ends in a different log message of the refresh.
    InstallScriptTool("/usr/zuvo/bin/net", "case \"$*\" in\n"
                                           "'ads auth -P'|'ads auth -S trusted.example -P') exit 0 ;;\n"
                                           "'ads info -S badbind.example') exit 0 ;;\n"
                                           "'lookup DC noldap.example') exit 0 ;;\n"
                                           "*) exit 1 ;;\nesac\n");
}

// The list keeps wbinfo's order and names the joined domain too, while the info file is the
// verbose answer unchanged.
TEST(TrustedDomains, RefreshListsTheDomainsThatTakeTheMachineAccount)
{
    TrustedDomainsFixture();
    ASSERT_EQ(ZUVOWinTrustDomainInfoRefresh(), 0);
    EXPECT_EQ(ReadFile(kDomainList), "CORP\nTRUSTED\n");
    EXPECT_EQ(ReadFile(kTrustInfo), ReadFile("/.standin/trust_info"));
    EXPECT_TRUE(SyslogContains("domain [BADBIND] auth/bind fail"));
    EXPECT_TRUE(SyslogContains("domain [NOLDAP] LDAP service fail"));
    EXPECT_TRUE(SyslogContains("domain [NODNS] DNS check LDAP srv fail"));
    EXPECT_FALSE(SyslogContains("NOFQDN")) << "a domain without a DNS name is not probed";
    std::vector<std::vector<std::string>> netCalls;
    for (const ToolCall &call : ToolCalls("/usr/zuvo/bin/net")) {
        netCalls.push_back(call.args);
    }
    EXPECT_EQ(netCalls.front(), (std::vector<std::string>{"ads", "auth", "-P"})) << "the joined domain";

    ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
    ::unlink(kDomainList);
    ASSERT_EQ(ZUVOWinGetAllTrustDomain(&list), 0) << "builds the missing list first";
    ASSERT_EQ(list->nItem, 2);
    EXPECT_STREQ(ZUVLCSzListGet(list, 0), "CORP");
    EXPECT_STREQ(ZUVLCSzListGet(list, 1), "TRUSTED");
    ZUVLCSzListFree(list);

    // The empty line must not become an item, hence two items and not three.
    WriteFile(kDomainList, "CORP\n\nTRUSTED");
    list = ZUVLCSzListAlloc(512);
    ASSERT_EQ(ZUVOWinGetAllTrustDomain(&list), 0);
    ASSERT_EQ(list->nItem, 2);
    EXPECT_STREQ(ZUVLCSzListGet(list, 1), "TRUSTED") << "a last line without line end keeps its last letter";
    ZUVLCSzListFree(list);
}

TEST(TrustedDomains, RefreshStandsBackWhileAListBuildRuns)
{
    TrustedDomainsFixture();
    WriteFile(kTrustInfo, "old info\n");
    WriteFile(kDomainList, "OLD\n");
    // A running builder leads a process group of its own.
    const pid_t builder = StartFakeListBuilder();
    // Each pid file has to hold the refresh back by itself, so the first is removed before the
    // second is tried. Standing back counts as success: the call returns 0 and both old files
    // stay.
    for (const char *pid : {"/tmp/domain_user.pid", "/tmp/domain_group.pid"}) {
        WriteFile(pid, std::to_string(builder) + "\n");
        EXPECT_EQ(ZUVOWinTrustDomainInfoRefresh(), 0) << pid;
        EXPECT_EQ(ReadFile(kTrustInfo), "old info\n");
        EXPECT_EQ(ReadFile(kDomainList), "OLD\n");
        ::unlink(pid);
    }
    EXPECT_TRUE(ToolCalls("/usr/zuvo/bin/wbinfo").empty());
    EndFakeListBuilder(builder);
}

TEST(TrustedDomains, LookupsBothWays)
{
    TrustedDomainsFixture();
    // Written directly, without a refresh: the lookups work from the stored file.
    WriteFile(kTrustInfo, ReadFile("/.standin/trust_info"));
    char buf[64];
    ASSERT_EQ(ZUVOWinTrustDomainNameToFQDN("trusted", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "trusted.example");
    ASSERT_EQ(ZUVOWinTrustDomainFQDNToName("trusted.example", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "TRUSTED");
    EXPECT_EQ(ZUVOWinTrustDomainNameToFQDN("NOFQDN", buf, sizeof buf), -1);
    // This domain has a section, but no line leading back from its DNS name, so it fails for
    // another reason than NOFQDN above.
    EXPECT_EQ(ZUVOWinTrustDomainFQDNToName("nodns.example", buf, sizeof buf), -1);

    WriteSmbGlobal("domain", "CORP");
    EXPECT_EQ(ZUVOWinTrustDomainNameToFQDN("TRUSTED", buf, sizeof buf), -1) << "only for an ADS member";
    // Membership is put back to ADS so that the next failure can only come from the removed info
    // file.
    WriteSmbGlobal("ads", "CORP", "CORP.EXAMPLE");
    ::unlink(kTrustInfo);
    EXPECT_EQ(ZUVOWinTrustDomainNameToFQDN("TRUSTED", buf, sizeof buf), -1);
    EXPECT_TRUE(SyslogContains("trust domain info miss"));

    // With support off, the name lookup, the refresh, the list read and the enable switch are each
    // expected to return -1.
    SupportTrustDomains(false);
    ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
    for (int r : {ZUVOWinTrustDomainNameToFQDN("TRUSTED", buf, sizeof buf), ZUVOWinTrustDomainInfoRefresh(),
                  ZUVOWinGetAllTrustDomain(&list), ZUVOWinIsEnableTrustDomain(1)}) {
        EXPECT_EQ(r, -1);
        EXPECT_EQ(ZUVLCErrGet(), 0xD900);
    }
    ZUVLCSzListFree(list);
    SupportTrustDomains(true);
    // The choice to enable goes to /etc/zuvoinfo.conf, while support is declared in the file under
    // /etc.defaults. Matching up to the line end checks the complete value.
    ASSERT_EQ(ZUVOWinIsEnableTrustDomain(1), 0);
    EXPECT_NE(ReadFile("/etc/zuvoinfo.conf").find("enabletrustdomain=\"yes\"\n"), std::string::npos);
    ASSERT_EQ(ZUVOWinIsEnableTrustDomain(0), 0);
    EXPECT_NE(ReadFile("/etc/zuvoinfo.conf").find("enabletrustdomain=\"no\"\n"), std::string::npos);
}

} // namespace
