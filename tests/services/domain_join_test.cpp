/*
 * Runs complete joins and leaves through ZUVOWinJoin1 and checks what remains: smb.conf,
 * krb5.conf, the name-service switch, the cached user and group lists, the state file, and the
 * calls made to the file service and the plug-ins. The request's mode decides the action: 0
 * leaves, 1 and 2 join. Each test first puts the appliance into a known state with Member or
 * StandAlone, since smb.conf tells the service what it is leaving, then installs scripts that make
 * chosen tools succeed or fail. Failing requests are compared with copies of the files taken
 * before the call.
 */
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "tests/support/domain_fixture.h"
#include "tests/support/foreign_file.h"
#include "tests/support/samba_reader.h"
#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/lock.h"
#include "zuvoservices/domain.h"

using namespace zuvo::test;

namespace {

constexpr char kNet[] = "/usr/zuvo/bin/net";
constexpr char kSmbConf[] = "/usr/zuvo/etc/smb.conf";
constexpr char kSamba[] = "/usr/zuvo/etc/rc.d/S80samba.sh";
constexpr char kWorkgroup[] = "/usr/zuvo/etc/private/workgroup";
constexpr char kUserList[] = "/usr/zuvo/etc/private/domain_user";
constexpr char kGroupList[] = "/usr/zuvo/etc/private/domain_group";
constexpr char kState[] = "/var/log/winlock.state";
constexpr char kSwitch[] = "/etc/nsswitch.conf";
// The blank inside would show up a password that was split on its way to a tool.
constexpr char kPassword[] = "Pa55 w0rd";

std::string StateOf(const char *key)
{
    char buf[256] = {};
    return ZUVLCFileGetKeyValue(kState, key, buf, sizeof buf, 0) > 0 ? buf : "<absent>";
}

// Gives the first argument of each service call in order, such as stop and start. Tests with
// several rows remove /.sandbox/calls before each row, as the record would otherwise still hold
// the calls of the row before.
std::vector<std::string> SambaActions()
{
    std::vector<std::string> actions;
    for (const ToolCall &call : ToolCalls(kSamba)) {
        actions.push_back(call.args.empty() ? "" : call.args[0]);
    }
    return actions;
}

// Bounded wait for a detached child's trace.
bool WaitFor(const std::function<bool()> &done)
{
    // 600 rounds of 50 milliseconds make a limit of about 30 seconds. The condition is tried
    // before the first sleep, so a child that is already done costs no wait.
    for (int i = 0; i < 600; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A dirsvs plug-in script recording the events it saw into /tmp/dirsvs.
void DirsvsScript(const std::string &event)
{
    // A call with --sdk-mod-ver is answered with a version and leaves no trace, so /tmp/dirsvs
    // holds only real events, with the values passed in the environment.
    WriteFile("/usr/libexec/" + event + "/record",
              "#!/bin/sh\nif [ \"$1\" = --sdk-mod-ver ]; then echo 1.0; exit 0; fi\n"
              "echo \"" + event + " $1 TYPE=$TYPE DOMAIN=$DOMAIN RESULT=$RESULT\" >> /tmp/dirsvs\n",
              0755);
}

// The appliance as a member of the NT4 domain CORP, or stand-alone in HOME; the file service, winbind and the
// dirsvs plug-ins are stand-ins.
class DomainJoin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A process-wide setting, changed here and set to -1 in TearDown so that it does not carry
        // over to tests outside this fixture.
        zuvo::platform::SetSleepScale(1);
        MakeDirs("/usr/zuvo/etc/private");
        InstallScriptTool(kSamba, "exit 0\n");
        SetSambaEnabled(true);
        // winbind knows OTHER as well as CORP, because one test moves from the first domain to the
        // second.
        StartWinbind({{"CORP", "S-1-5-21-1"}, {"OTHER", "S-1-5-21-2"}}, {});
        WriteFile(kSwitch, "passwd: files winbind\nshadow: files winbind\ngroup: files winbind\n");
        WriteFile(kWorkgroup, "CORP\n");
        // The two lists serve as markers: the tests see from their presence whether the call got
        // as far as dropping the cached accounts.
        WriteFile(kUserList, "CORP\\alice\r\n");
        WriteFile(kGroupList, "CORP\\staff\r\n");
        DirsvsScript("dirsvs_join");
        DirsvsScript("dirsvs_leave");
    }
    void TearDown() override { zuvo::platform::SetSleepScale(-1); }

    void Member() { WriteSmbGlobal("domain", "CORP", "*", "\tpassword server=*\n"); }
    void StandAlone() { WriteSmbGlobal("user", "HOME"); }
    // The tools of an ADS join that succeeds.
    static void AdsJoinTools()
    {
        // The scripts that receive a password read their standard input to the end before they
        // exit, so the writer does not meet a closed pipe. Any net command other than "ads join"
        // fails.
        InstallScriptTool("/usr/zuvo/bin/zuvosyncdctime", "exit 0\n");
        InstallScriptTool("/usr/zuvo/sbin/kinit", "cat > /dev/null; exit 0\n");
        InstallScriptTool(kNet, "case \"$1 $2\" in\n"
                                "  'ads join') cat > /dev/null; exit 0;;\n"
                                "  *) cat > /dev/null; exit 1;;\n"
                                "esac\n");
    }

    // The request points into static strings that the next call of this function overwrites, so
    // only the newest request may be used. The user carries both a domain prefix and a realm, to
    // show that the join strips them.
    static ZUVO_WIN_JOIN_INFO Request(int mode, const char *domain, int keep = 0)
    {
        static std::string d, u, p;
        d = domain;
        u = "CORP\\Admin@corp.example";
        p = kPassword;
        ZUVO_WIN_JOIN_INFO info{};
        info.iMode = mode;
        // With 1 the service is not stopped before the change; with 0 it is.
        info.blKeepService = keep;
        info.szDomain = d.data();
        info.szUser = u.data();
        info.szPass = p.data();
        return info;
    }

    // Nothing the join ran saw the password among its arguments.
    static void PasswordNeverOnACommandLine()
    {
        // Looks at the recorded calls of all tools, not just net, as kinit and the service script
        // run in a join too.
        for (const ToolCall &call : ToolCalls()) {
            for (const std::string &arg : call.args) {
                EXPECT_EQ(arg.find(kPassword), std::string::npos) << call.path;
            }
        }
    }
};

// A leave turns the member into a server with security=user: the service is stopped, the files are
// changed, winbind leaves the name-service switch, and the service is started again.
TEST_F(DomainJoin, LeaveBecomesAStandAloneServer)
{
    Member();
    const ZUVO_WIN_JOIN_INFO req = Request(0, "WorkGroup");
    ASSERT_EQ(ZUVOWinJoin1(&req), 0);
    EXPECT_EQ(SambaActions(), (std::vector<std::string>{"stop", "start"}));
    // Reading the value back from smb.conf shows that it was really written, which the return
    // value alone would not.
    char buf[64] = {};
    ASSERT_GT(ZUVLCFileGetKeyValue(kSmbConf, "security", buf, sizeof buf, 0), 0);
    EXPECT_STREQ(buf, "user");
    EXPECT_EQ(ReadFile(kSwitch).find("winbind"), std::string::npos);
    EXPECT_EQ(StateOf("ZUVOWinJoin1"), "success");
    EXPECT_EQ(ReadFile("/tmp/dirsvs"), "dirsvs_leave --post TYPE=domain DOMAIN=CORP RESULT=0\n")
        << "a leave tells only the domain left";
    char joined[8] = {};
    ZUVLCFileGetKeyValue("/etc/zuvoinfo.conf", "domainjoined", joined, sizeof joined, 0);
    EXPECT_STREQ(joined, "no");
    EXPECT_TRUE(Exists("/usr/zuvo/etc/smb.conf.bak")) << "the copies stay until the next call";

    // A second leave while not a member tells nobody.
    ::unlink("/tmp/dirsvs");
    // The first call already made the appliance stand-alone, so there is no domain left to report;
    // the call itself still succeeds.
    ASSERT_EQ(ZUVOWinJoin1(&req), 0);
    EXPECT_FALSE(Exists("/tmp/dirsvs"));
}

// A bad name is refused before the service or the lists are touched. A failure at the name-service
// switch comes later: smb.conf and the workgroup file are put back, the deleted lists are not, and
// the service is started again.
TEST_F(DomainJoin, FailedLeaveStepsPutTheFilesBack)
{
    // breakIt does the damage just before the call; a lambda without captures converts to this
    // plain pointer. actions and listsRemoved tell how far the leave got before it failed.
    struct Case {
        const char *name;
        const char *workgroup;
        int keep;
        void (*breakIt)();
        std::vector<std::string> actions; // of the file service
        bool listsRemoved;
        const char *state;
    };
    // Compare the last two rows: with keep set to 1 the roll-back still starts the service, so the
    // only action is start; with 0 it is stop and then start.
    const Case cases[] = {
        {"a name with a comma", "WORK,GROUP", 0, [] {}, {}, false, "Invalid workgroup name."},
        {"a name with a slash", "WORK/GROUP", 1, [] {}, {}, false, "Invalid workgroup name."},
        {"no name-service switch", "WORKGROUP", 1, [] { ::unlink(kSwitch); }, {"start"}, true, "Error System."},
        {"no name-service switch, service stopped first", "WORKGROUP", 0, [] { ::unlink(kSwitch); },
         {"stop", "start"}, true, "Error System."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Member();
        // Written again for each row, because a row may have deleted the file.
        WriteFile(kSwitch, "passwd: files\nshadow: files\ngroup: files\n");
        WriteFile(kWorkgroup, "CORP\n");
        WriteFile(kUserList, "CORP\\alice\r\n");
        WriteFile(kGroupList, "CORP\\staff\r\n");
        ::unlink(kState);
        ::unlink("/.sandbox/calls");
        // Taken after Member has written the file and before the call, so it is exactly what the
        // roll-back has to restore.
        const std::string smbConf = ReadFile(kSmbConf);
        c.breakIt();
        const ZUVO_WIN_JOIN_INFO req = Request(0, c.workgroup, c.keep);
        EXPECT_EQ(ZUVOWinJoin1(&req), -1);
        EXPECT_EQ(StateOf("winstate_error"), c.state);
        EXPECT_EQ(ReadFile(kSmbConf), smbConf);
        EXPECT_EQ(ReadFile(kWorkgroup), "CORP\n");
        EXPECT_EQ(Exists(kUserList), !c.listsRemoved);
        EXPECT_EQ(Exists(kGroupList), !c.listsRemoved);
        EXPECT_EQ(SambaActions(), c.actions);
        EXPECT_FALSE(Exists("/tmp/dirsvs"));
    }
}

TEST_F(DomainJoin, LeaveWhoseSmbConfCannotBeWrittenRollsBack)
{
    Member();
    const std::string smbConf = ReadFile(kSmbConf);
    // Another process holds smb.conf's lock for the whole call.
    int ready[2];
    // The pipe orders the two processes: the leave must not begin before the child holds the lock.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Reports whether the lock was obtained. Without it a child that failed to lock would let
        // the leave succeed and the test would fail for an unclear reason.
        const char ok = ZUVLCFileLock(0x40 | ZUVLC_LOCK_EXCLUSIVE, 5) == 0 ? '1' : '0';
        ::write(ready[1], &ok, 1);
        ::pause();
        // Leaves without the exit handlers of the test program, which belong to the parent.
        _exit(0);
    }
    char ok = 0;
    // Blocks until the child has reported; a closed pipe gives 0 and fails the assertion.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    const ZUVO_WIN_JOIN_INFO req = Request(0, "WORKGROUP", 1);
    EXPECT_EQ(ZUVOWinJoin1(&req), -1);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // The leave fails at smb.conf, after the lists are gone. The roll-back restores the workgroup
    // file but does not bring the lists back.
    EXPECT_EQ(ReadFile(kSmbConf), smbConf);
    EXPECT_EQ(ReadFile(kWorkgroup), "CORP\n");
    EXPECT_FALSE(Exists(kUserList));
    EXPECT_EQ(SambaActions(), (std::vector<std::string>{"start"})) << "the roll-back starts the service";
    EXPECT_TRUE(SyslogContains("ZUVOWinJoin1(") && SyslogContains("modify smb failed:"));
    EXPECT_EQ(ReadFile(kSwitch), "passwd: files winbind\nshadow: files winbind\ngroup: files winbind\n")
        << "the server is still a member: winbind stays in the name-service switch";
}

// A control character in any name would start a line of settings in smb.conf or krb5.conf: the request is
// refused before any file or service is touched.
TEST_F(DomainJoin, AControlCharacterInAnyFieldTouchesNothing)
{
    Member();
    const std::string smbConf = ReadFile(kSmbConf);
    const std::string nsswitch = ReadFile(kSwitch);
    // net would accept the join, so a request that slipped through the check would show up as a
    // recorded call.
    InstallScriptTool(kNet, "cat > /dev/null; exit 0\n");
    enum Field { kDomain, kUser, kServer, kFqdn, kNetBios };
    // The rows use line feed, carriage return, tab and the delete character 0x7f, on the leave as
    // well as on the joins.
    struct Case {
        int mode;
        Field field;
        const char *value;
    } cases[] = {{0, kDomain, "WORK\nGROUP"}, {0, kNetBios, "WORK\rGROUP"}, {1, kDomain, "corp\x7f"},
                 {1, kUser, "Admin\n[x]"},   {1, kServer, "10.0.0.5\nkdc"},  {1, kFqdn, "corp.example\t"},
                 {2, kNetBios, "CORP\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << "/" << c.field);
        ZUVO_WIN_JOIN_INFO req = Request(c.mode, c.field == kDomain ? c.value : "corp");
        // Has to live until after the call, because szUser only points at it.
        std::string user = c.value;
        switch (c.field) {
        case kUser:
            req.szUser = user.data();
            break;
        case kServer:
            std::strcpy(req.szDCServer, c.value);
            break;
        case kFqdn:
            std::strcpy(req.szFQDN, c.value);
            break;
        case kNetBios:
            std::strcpy(req.szNetBIOS, c.value);
            break;
        // Nothing to do here: Request has already put the bad value into szDomain.
        case kDomain:
            break;
        }
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOWinJoin1(&req), -1);
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
        EXPECT_EQ(ReadFile(kSmbConf), smbConf);
        EXPECT_EQ(ReadFile(kSwitch), nsswitch);
        EXPECT_EQ(ReadFile(kWorkgroup), "CORP\n");
        EXPECT_TRUE(SambaActions().empty());
        EXPECT_TRUE(ToolCalls(kNet).empty());
    }
}

// On a leave, a given NetBIOS name is the workgroup that smb.conf receives: it is checked as one.
TEST_F(DomainJoin, ALeaveRefusesANetBiosNameThatIsNoWorkgroupName)
{
    Member();
    const std::string smbConf = ReadFile(kSmbConf);
    // The domain text is a valid workgroup name, so the refusal can only come from the NetBIOS
    // name set on the next line.
    ZUVO_WIN_JOIN_INFO req = Request(0, "WORKGROUP", 1);
    std::strcpy(req.szNetBIOS, "WORK;GROUP");
    EXPECT_EQ(ZUVOWinJoin1(&req), -1);
    EXPECT_EQ(StateOf("winstate_error"), "Invalid workgroup name.");
    EXPECT_EQ(ReadFile(kSmbConf), smbConf);
}

// Samba reads a value that ends in a backslash together with the line after it in smb.conf: a join that
// wrote one reported success with the realm, the controller list or the workgroup swallowing the next key.
// Such a request is refused before any file or tool is touched; the names as a join takes them are read by
// samba as they were given.
TEST_F(DomainJoin, ANameEndingInABackslashIsRefusedBeforeSmbConfIsTouched)
{
    StandAlone();
    // All tools succeed, so a failure below is due to the names and not to a tool.
    AdsJoinTools();
    const std::string smbConf = ReadFile(kSmbConf);
    // The second server value ends in two backslashes and the third realm in a backslash and a
    // blank; both are refused like a single one. Leaving the realm or the NetBIOS name empty shows
    // that the domain itself is checked too.
    struct Case {
        int mode;
        const char *domain;
        const char *server;
        const char *fqdn;
        const char *netbios;
    } cases[] = {
        {2, "corp.example", "10.0.0.5\\", "corp.example", "corp"},
        {2, "corp.example", "10.0.0.5,dc2\\\\", "corp.example", "corp"},
        {2, "corp.example", "10.0.0.5", "corp.example\\ ", "corp"},
        {2, "corp.example", "10.0.0.5", "corp.example", "corp\\"},
        {2, "corp.example\\", "10.0.0.5", "", "corp"},
        {2, "corp\\", "10.0.0.5", "corp.example", ""},
        {0, "WORKGROUP", "10.0.0.5\\", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.domain << " " << c.server << " " << c.fqdn << " "
                                        << c.netbios);
        ZUVO_WIN_JOIN_INFO req = Request(c.mode, c.domain, 1);
        std::strcpy(req.szDCServer, c.server);
        std::strcpy(req.szFQDN, c.fqdn);
        std::strcpy(req.szNetBIOS, c.netbios);
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOWinJoin1(&req), -1);
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
        EXPECT_TRUE(ToolCalls(kNet).empty());
        // Shows how samba reads the damaged file, then puts the file back so that the following
        // rows do not fail because of this one.
        if (ReadFile(kSmbConf) != smbConf) {
            const RunResult parsed = SambaReads(kSmbConf);
            ADD_FAILURE() << "smb.conf was written:\n"
                          << ReadFile(kSmbConf) << "testparm:\n"
                          << parsed.out << parsed.err;
            WriteFile(kSmbConf, smbConf);
        }
    }

    // The counterpart to the refused rows: ordinary names, a list with a comma and a port, must
    // get through unharmed.
    ZUVO_WIN_JOIN_INFO req = Request(2, "corp.example", 1);
    std::strcpy(req.szDCServer, "10.0.0.5,dc2.corp.example:389");
    std::strcpy(req.szFQDN, "corp.example");
    std::strcpy(req.szNetBIOS, "corp");
    ASSERT_EQ(ZUVOWinJoin1(&req), 0);
    const RunResult parsed = SambaReads(kSmbConf);
    ASSERT_EQ(parsed.exitCode, 0) << "samba's testparm (Debian package samba-common-bin) must be installed: "
                                  << parsed.err;
    // Samba's own reading is compared, not the raw file, so a value that swallowed the next line
    // would be noticed. The leading tab and the line end make each match a complete line.
    for (const char *line : {"\tpassword server = 10.0.0.5,dc2.corp.example:389\n", "\trealm = CORP.EXAMPLE\n",
                             "\tsecurity = ADS\n", "\tworkgroup = CORP\n"}) {
        EXPECT_NE(parsed.out.find(line), std::string::npos) << line << "\n" << ReadFile(kSmbConf) << parsed.out;
    }
}

// The request's text fields of a fixed size hold no NUL when the caller filled them to their end: each is read
// within its size, and samba receives it cut as a longer text would be. The request lies at the very end of a
// mapping followed by a page that cannot be read, so that a read past it faults.
TEST_F(DomainJoin, AFieldFilledToItsEndIsReadWithinIt)
{
    StandAlone();
    AdsJoinTools();
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds the request up to whole pages and adds one more. With pages of 4096 bytes, a request
    // of 1000 bytes gives 4096 + 4096 = 8192.
    const size_t span = (sizeof(ZUVO_WIN_JOIN_INFO) + page - 1) / page * page + page;
    void *mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char *const end = static_cast<char *>(mapped) + span - page;
    ASSERT_EQ(::mprotect(end, page, PROT_NONE), 0);
    // The request ends exactly where the unreadable page begins. The address is properly aligned,
    // as the page start is and a type's size is a multiple of its alignment.
    auto *req = reinterpret_cast<ZUVO_WIN_JOIN_INFO *>(end - sizeof(ZUVO_WIN_JOIN_INFO));

    // Each row fills the fields from the first named to the end of the request (the padding after the last
    // field too): only the last can be filled alone.
    enum From { kNetBios, kFqdn, kServer };
    struct Case {
        int mode;
        From from;
    } cases[] = {{0, kNetBios}, {2, kFqdn}, {0, kServer}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << "/" << c.from);
        const ZUVO_WIN_JOIN_INFO base = Request(c.mode, c.mode == 0 ? "WORKGROUP" : "corp.example", 1);
        // Renews the whole request, which removes the letters that the previous row left in the
        // other fields.
        std::memcpy(req, &base, sizeof base);
        char *const first = c.from == kNetBios ? req->szNetBIOS : c.from == kFqdn ? req->szFQDN : req->szDCServer;
        // Writes over each NUL up to the page border, so nothing in memory would stop a read that
        // ignores the size of the field.
        std::memset(first, 'W', static_cast<size_t>(end - first));
        ZUVLCErrSet(0);
        ASSERT_EQ(ZUVOWinJoin1(req), 0) << std::hex << ZUVLCErrGet();
        char buf[512] = {};
        ASSERT_GT(ZUVLCFileGetKeyValue(kSmbConf, "workgroup", buf, sizeof buf, 0), 0);
        // The NetBIOS name is filled in each row, since it lies behind the other two. One byte
        // less than the field is expected, the room a terminated text has.
        EXPECT_EQ(buf, std::string(sizeof req->szNetBIOS - 1, 'W'));
        if (c.from == kFqdn) {
            ASSERT_GT(ZUVLCFileGetKeyValue(kSmbConf, "realm", buf, sizeof buf, 0), 0);
            EXPECT_EQ(buf, std::string(sizeof req->szFQDN - 1, 'W'));
        }
        if (c.from == kServer) {
            ASSERT_GT(ZUVLCFileGetKeyValue(kSmbConf, "password server", buf, sizeof buf, 0), 0);
            EXPECT_EQ(buf, std::string(sizeof req->szDCServer - 1, 'W'));
        }
        // Undoes the join or leave of this row, so that the next one starts from the same
        // smb.conf.
        StandAlone();
    }
    ::munmap(mapped, span);
}

TEST_F(DomainJoin, FailedJoinRollsBackAndTestsTheControllers)
{
    StandAlone();
    const std::string smbConf = ReadFile(kSmbConf);
    // Each net command fails, so neither the ADS attempt nor the rpc join can succeed.
    InstallScriptTool(kNet, "cat > /dev/null; exit 1\n");
    InstallScriptTool("/usr/zuvo/bin/zuvodctest", "exit 0\n");
    ZUVO_WIN_JOIN_INFO req = Request(1, "corp");
    ASSERT_EQ(ZUVOWinJoin1(&req), -1);
    EXPECT_EQ(ReadFile(kSmbConf), smbConf);
    EXPECT_EQ(ReadFile(kWorkgroup), "CORP\n");
    EXPECT_FALSE(Exists(kUserList));
    EXPECT_FALSE(Exists(kGroupList));
    EXPECT_TRUE(SambaActions().empty()) << "a failed attempt neither stops nor starts the service";
    EXPECT_TRUE(SyslogContains("ads get FQDN name fail")) << "no DNS name: the ADS attempt gives up";
    EXPECT_TRUE(SyslogContains("rpc join: use NetBios name=CORP")) << "the domain is the NetBIOS name";
    // The controller test runs detached and may start after ZUVOWinJoin1 has returned, hence the
    // wait before its arguments are read.
    ASSERT_TRUE(WaitFor([] { return !ToolCalls("/usr/zuvo/bin/zuvodctest").empty(); }));
    // The second argument is empty because the request named no controller.
    EXPECT_EQ(ToolCalls("/usr/zuvo/bin/zuvodctest")[0].args, (std::vector<std::string>{"CORP", ""}));
    std::vector<std::vector<std::string>> joins;
    for (const ToolCall &call : ToolCalls(kNet)) {
        if (call.args.size() > 1 && call.args[1] == "join") {
            joins.push_back(call.args);
        }
    }
    ASSERT_FALSE(joins.empty());
    // The ADS attempt stopped before its own join command, so the first join on record is the rpc
    // one.
    EXPECT_EQ(joins[0][0], "rpc");
    EXPECT_EQ(joins[0][3], "Admin") << "the account loses its domain prefix and realm";
    EXPECT_FALSE(Exists("/tmp/dirsvs"));
    PasswordNeverOnACommandLine();
}

TEST_F(DomainJoin, Nt4JoinAfterAFailedAdsAttempt)
{
    StandAlone();
    // Only the rpc join succeeds. It stores the line read from standard input, which shows how the
    // password arrived.
    InstallScriptTool(kNet, "case \"$1 $2\" in\n"
                            "  'rpc join') read -r pw; echo \"$pw\" > /.standin/join.pw; exit 0;;\n"
                            "  *) cat > /dev/null; exit 1;;\n"
                            "esac\n");
    // Mode 2 with a plain name: without a DNS name the ADS attempt fails, and the rpc join follows
    // it.
    ZUVO_WIN_JOIN_INFO req = Request(2, "corp");
    ASSERT_EQ(ZUVOWinJoin1(&req), 0);
    EXPECT_EQ(ReadFile("/.standin/join.pw"), std::string(kPassword) + "\n");
    char buf[64] = {};
    ASSERT_GT(ZUVLCFileGetKeyValue(kSmbConf, "security", buf, sizeof buf, 0), 0);
    EXPECT_STREQ(buf, "domain");
    EXPECT_EQ(SambaActions(), (std::vector<std::string>{"stop", "start"}));
    EXPECT_NE(ReadFile(kSwitch).find("passwd: files winbind"), std::string::npos);
    EXPECT_EQ(StateOf("ZUVOWinJoin1"), "success");
    EXPECT_EQ(ReadFile("/tmp/dirsvs"), "dirsvs_join --post TYPE=domain DOMAIN=CORP RESULT=0\n");
    char joined[8] = {};
    ZUVLCFileGetKeyValue("/etc/zuvoinfo.conf", "domainjoined", joined, sizeof joined, 0);
    EXPECT_STREQ(joined, "yes");
    PasswordNeverOnACommandLine();

    // Joining the same domain again tells nobody; a join of another domain tells both.
    ::unlink("/tmp/dirsvs");
    ASSERT_EQ(ZUVOWinJoin1(&req), 0);
    EXPECT_FALSE(Exists("/tmp/dirsvs"));
    ZUVO_WIN_JOIN_INFO other = Request(2, "other");
    ASSERT_EQ(ZUVOWinJoin1(&other), 0);
    // The order counts: the old domain is reported as left before the new one is reported as
    // joined.
    EXPECT_EQ(ReadFile("/tmp/dirsvs"), "dirsvs_leave --post TYPE=domain DOMAIN=CORP RESULT=0\n"
                                       "dirsvs_join --post TYPE=domain DOMAIN=OTHER RESULT=0\n");
}

TEST_F(DomainJoin, ModeOneEndsRunningBuildersAndStartsTheRebuild)
{
    StandAlone();
    WriteFile("/etc.defaults/zuvoinfo.conf", "supporttrustdomain=\"yes\"\n");
    // setauthuser has to succeed here too, since this join also stores the winbind account.
    InstallScriptTool(kNet, "case \"$1 $2\" in\n"
                            "  'rpc join'|'setauthuser -U') cat > /dev/null; exit 0;;\n"
                            "  *) cat > /dev/null; exit 1;;\n"
                            "esac\n");
    // A process waiting in a process group of its own; -1 when the fork failed.
    const auto parked = [] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            ::pause();
            _exit(0);
        }
        // Parent and child both set the process group, so it exists whichever of them runs first.
        // Otherwise the join could look for a group that is not there yet.
        if (pid > 0) {
            ::setpgid(pid, pid);
        }
        return pid;
    };
    // A running builder.
    const pid_t builder = parked();
    ASSERT_GE(builder, 0);
    WriteFile("/tmp/domain_user.pid", std::to_string(builder) + "\n");
    // Another user's pid file naming a process group that is no builder.
    pid_t victim = -1;
    // The second process can only be set up where the test may create a file of another user. Its
    // pid file must not lead the join to end it.
    if (HaveForeignFile()) {
        victim = parked();
        ASSERT_GE(victim, 0);
        PlantForeignFile("/tmp/domain_group.pid");
        WriteFile("/tmp/domain_group.pid", std::to_string(victim) + "\n");
    }
    // Left-over list files, one with a plain name and one with a number behind it; the join has to
    // clear away both.
    WriteFile("/usr/zuvo/etc/private/.db.domain_user", "old");
    WriteFile("/usr/zuvo/etc/private/.db.domain_group.1234", "old");
    ZUVO_WIN_JOIN_INFO req = Request(1, "corp");
    ASSERT_EQ(ZUVOWinJoin1(&req), 0);
    // Signal 0 only asks whether the process exists, and one that ended but was not waited for
    // still does. A failure of kill therefore shows that the builder was ended and reaped.
    if (::kill(builder, 0) == 0) {
        ::kill(builder, SIGKILL);
        ::waitpid(builder, nullptr, 0);
        ADD_FAILURE() << "the builder was not ended";
    }
    // The join runs in this process and so is the builder's parent; -1 means that no such child is
    // left to wait for.
    EXPECT_EQ(::waitpid(builder, nullptr, WNOHANG), -1) << "the join reaped its own child";
    if (victim > 0) {
        // With WNOHANG a result of 0 means that the child is still running.
        EXPECT_EQ(::waitpid(victim, nullptr, WNOHANG), 0) << "a process named by another user's pid file was ended";
        ::kill(victim, SIGKILL);
        ::waitpid(victim, nullptr, 0);
    }
    EXPECT_FALSE(Exists("/tmp/domain_user.pid"));
    EXPECT_FALSE(Exists("/usr/zuvo/etc/private/.db.domain_user"));
    EXPECT_FALSE(Exists("/usr/zuvo/etc/private/.db.domain_group.1234"));
    bool stored = false;
    for (const ToolCall &call : ToolCalls(kNet)) {
        stored = stored || (!call.args.empty() && call.args[0] == "setauthuser");
    }
    EXPECT_TRUE(stored) << "the winbind account is stored";
    // The rebuild goes on in the background after the join has returned; a last service call of
    // bkptdb is the sign that it got to its end.
    ASSERT_TRUE(WaitFor([] { return !ToolCalls(kSamba).empty() && ToolCalls(kSamba).back().args[0] == "bkptdb"; }));
    EXPECT_TRUE(SyslogContains("waitting winbindd start error"));
    PasswordNeverOnACommandLine();
    // Comes last, so that the checks that need no foreign file have run before the test may be
    // skipped.
    SkipWithoutForeignFile();
}

TEST_F(DomainJoin, UnreachableControllerUndoesTheJoin)
{
    InstallScriptTool("/usr/zuvo/bin/zuvodctest", "exit 0\n");
    // The script accepts the rpc join but writes no controller record, so the one planted below is
    // what the reachability check finds.
    InstallScriptTool(kNet, "case \"$1 $2\" in\n"
                            "  'rpc join') cat > /dev/null; exit 0;;\n"
                            "  *) cat > /dev/null; exit 1;;\n"
                            "esac\n");
    // Nothing listens on the loopback's port 445; a record older than 30 seconds is not checked.
    for (const long age : {0L, 120L}) {
        SCOPED_TRACE(age);
        StandAlone();
        const std::string smbConf = ReadFile(kSmbConf);
        WriteFile(kWorkgroup, "CORP\n");
        ::unlink(kState);
        ::unlink("/.sandbox/calls");
        // The host goes in together with a time of 0 or 120 seconds ago. With 0 the record is
        // within the 30-second limit and port 445 is tried; with 120 it is ignored and the join
        // succeeds.
        ASSERT_EQ(ZUVOWinDomainInfoSet("rpc:desthost", "%s", "127.0.0.1"), 0);
        ASSERT_EQ(ZUVOWinDomainInfoSet("rpc:mtime", "%ld", static_cast<long>(::time(nullptr)) - age), 0);
        ZUVO_WIN_JOIN_INFO req = Request(2, "corp");
        if (age == 0) {
            EXPECT_EQ(ZUVOWinJoin1(&req), -1);
            EXPECT_EQ(StateOf("winstate_error"),
                      "445/tcp is unreachable for DC. Please check the network and firewall settings.");
            EXPECT_EQ(ReadFile(kSmbConf), smbConf) << "the join's smb.conf is undone";
            // The check comes before the service is stopped, so a join undone here has not
            // interrupted it.
            EXPECT_TRUE(SambaActions().empty());
            ASSERT_TRUE(WaitFor([] { return !ToolCalls("/usr/zuvo/bin/zuvodctest").empty(); }));
        } else {
            EXPECT_EQ(ZUVOWinJoin1(&req), 0);
            EXPECT_EQ(SambaActions(), (std::vector<std::string>{"stop", "start"}));
        }
    }
}

// The join writes krb5.conf before the controller may refuse it: a failed join puts the old file back, or
// removes the new one when there was none.
TEST_F(DomainJoin, AFailedAdsJoinPutsKrb5ConfBack)
{
    InstallScriptTool("/usr/zuvo/bin/zuvosyncdctime", "exit 0\n");
    InstallScriptTool("/usr/zuvo/bin/zuvodctest", "exit 0\n");
    // Kerberos accepts the login and net then refuses the join, so the failure falls after
    // krb5.conf was written.
    InstallScriptTool("/usr/zuvo/sbin/kinit", "cat > /dev/null; exit 0\n");
    InstallScriptTool(kNet, "cat > /dev/null; exit 1\n");
    for (const bool hadOne : {true, false}) {
        SCOPED_TRACE(hadOne);
        StandAlone();
        ::unlink("/etc/krb5.conf");
        if (hadOne) {
            WriteFile("/etc/krb5.conf", "[libdefaults]\n\tdefault_realm = OLD.EXAMPLE\n");
        }
        ZUVO_WIN_JOIN_INFO req = Request(2, "corp.example");
        // The realm, the NetBIOS name and the controller are given, because net fails in this test
        // and could not supply them.
        std::strcpy(req.szFQDN, "corp.example");
        std::strcpy(req.szNetBIOS, "corp");
        std::strcpy(req.szDCServer, "10.0.0.5");
        ASSERT_EQ(ZUVOWinJoin1(&req), -1);
        EXPECT_TRUE(ToolCalls("/usr/zuvo/sbin/kinit").size() > 0) << "the join got as far as Kerberos";
        if (hadOne) {
            EXPECT_EQ(ReadFile("/etc/krb5.conf"), "[libdefaults]\n\tdefault_realm = OLD.EXAMPLE\n");
        } else {
            EXPECT_FALSE(Exists("/etc/krb5.conf"));
        }
    }
}

TEST_F(DomainJoin, AdsJoinWithTheNamesGiven)
{
    StandAlone();
    InstallScriptTool("/usr/zuvo/bin/zuvosyncdctime", "exit 0\n");
    // Succeeds only with the exact password, so the login step is tested and not just passed
    // through.
    InstallScriptTool("/usr/zuvo/sbin/kinit", "read -r pw; [ \"$pw\" = '" + std::string(kPassword) + "' ]\n");
    InstallScriptTool(kNet, "case \"$1 $2\" in\n"
                            "  'ads join') read -r pw; echo \"$pw\" > /.standin/join.pw; exit 0;;\n"
                            "  *) cat > /dev/null; exit 1;;\n"
                            "esac\n");
    // Mode 2 tries ADS first. Only "ads join" succeeds in the script, so a fall-back to rpc would
    // fail the call.
    ZUVO_WIN_JOIN_INFO req = Request(2, "corp.example");
    std::strcpy(req.szFQDN, "corp.example");
    std::strcpy(req.szNetBIOS, "corp");
    std::strcpy(req.szDCServer, "10.0.0.5");
    ASSERT_EQ(ZUVOWinJoin1(&req), 0);
    EXPECT_EQ(ReadFile("/.standin/join.pw"), std::string(kPassword) + "\n");
    char buf[64] = {};
    ASSERT_GT(ZUVLCFileGetKeyValue(kSmbConf, "security", buf, sizeof buf, 0), 0);
    EXPECT_STREQ(buf, "ads");
    ASSERT_GT(ZUVLCFileGetKeyValue(kSmbConf, "realm", buf, sizeof buf, 0), 0);
    EXPECT_STREQ(buf, "CORP.EXAMPLE") << "the request's names are upper-cased";
    // The ADS join was enough; this message would mean that the rpc join had been tried as well.
    EXPECT_FALSE(SyslogContains("Use rpc join"));
    EXPECT_EQ(SambaActions(), (std::vector<std::string>{"stop", "start"}));
    EXPECT_EQ(StateOf("ZUVOWinJoin1"), "success");
    PasswordNeverOnACommandLine();
}

} // namespace
