#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/host_dir_tool.h"
#include "tests/support/sandbox.h"
#include "tests/support/signal_recorder.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoservices/daemon.h"

using namespace zuvo::test;

namespace {

const char kInfo[] = "/etc/zuvoinfo.conf";
const std::string kRc = "/usr/zuvo/etc/rc.d/";

// Gives an empty string both when the lookup finds nothing or fails and when the stored value is
// empty, so a comparison with "" cannot tell a removed key from a blank one.
std::string Info(const std::string &key)
{
    char value[512];
    return ZUVLCFileGetKeyValue(kInfo, key.c_str(), value, sizeof value, 0) > 0 ? value : "";
}

// The argument lists of every call of the stand-in at path.
std::vector<std::vector<std::string>> Args(const std::string &path)
{
    std::vector<std::vector<std::string>> args;
    for (const ToolCall &call : ToolCalls(path)) {
        args.push_back(call.args);
    }
    return args;
}

// A child that sleeps until a signal ends it, with its pid in pidFile.
pid_t Sleeper(const std::string &pidFile)
{
    // The caller has to end and reap this child, normally with kill followed by EndSignal;
    // otherwise it lives for the full 30 seconds.
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char *>(nullptr));
        // Reached only if exec fails. _exit leaves without running the exit handlers or flushing
        // the stdio buffers copied from the test process, which would otherwise print output
        // twice.
        _exit(127);
    }
    WriteFile(pidFile, std::to_string(pid) + "\n");
    return pid;
}

// Blocks until the child ends and reaps it. Gives the number of the signal that killed it, or 0 if
// it exited by itself, so the caller can tell which signal came first.
int EndSignal(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Replaces the ps listing that the running checks see. Each line needs its own newline, and a new
// call supersedes the previous listing, which is how a test makes a daemon appear or vanish
// without a real process.
void Processes(const std::string &lines)
{
    InstallTool("/bin/ps", ToolAnswer("  PID COMMAND\n" + lines));
}

} // namespace

TEST(DaemonSwitchFtp, StoresTheSwitchAndRunsTheScriptWhateverItsStatus)
{
    WriteFile(kInfo, "runftpd=\"no\"\n");
    // The script fails with 3, yet both calls below must give 0: the stored switch decides the
    // outcome, not the script.
    InstallScriptTool(kRc + "S99ftpd.sh", "exit 3");
    EXPECT_EQ(ZUVOServiceFtp(1), 0);
    EXPECT_EQ(Info("runftpd"), "yes");
    EXPECT_EQ(ZUVOServiceFtp(0), 0);
    EXPECT_EQ(Info("runftpd"), "no");
    EXPECT_EQ(Args(kRc + "S99ftpd.sh"), (std::vector<std::vector<std::string>>{{"start"}, {"stop"}}));

    EXPECT_EQ(ZUVOServiceFtp(2), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    // The bracketed 0 is the value of the failed condition, not the argument, which was 2.
    EXPECT_TRUE(SyslogContains("Invaild Argument (op == 1 || op == 0)=[0]"));
}

TEST(DaemonSwitchFtp, EnabledAndRunningNeedTheSwitchAndAProcess)
{
    Processes("   40 /usr/bin/ftpd -D\n");
    // Upper case YES has to count as enabled, although the switch itself is stored as lower case
    // yes.
    WriteFile(kInfo, "runftpd=\"YES\"\n");
    EXPECT_EQ(ZUVOServiceFtpIsEnabled(), 1);
    EXPECT_EQ(ZUVOServiceFtpIsRunning(), 1);
    Processes("   41 /usr/bin/other\n");
    EXPECT_EQ(ZUVOServiceFtpIsRunningEx(), 0);
    WriteFile(kInfo, "runftpd=\"no\"\n");
    // The process is back in the listing but the switch is off, so the pair of checks shows that a
    // live ftpd alone does not count as running.
    Processes("   40 /usr/bin/ftpd -D\n");
    EXPECT_EQ(ZUVOServiceFtpIsEnabled(), 0);
    EXPECT_EQ(ZUVOServiceFtpIsRunning(), 0);
}

TEST(DaemonSwitchDdns, ActsOnlyOnARunningDaemonForStopAndReload)
{
    InstallScriptTool(kRc + "S09DDNS.sh", "exit 0");
    // The listing holds no ddnsd, so stop (1) and reload (4) have nothing to act on and give 0.
    // Action 9 gives 1, and none of the three may run the script.
    Processes("   50 /bin/sh\n");
    EXPECT_EQ(ZUVOServiceDDNSDaemonAction(1), 0);
    EXPECT_EQ(ZUVOServiceDDNSDaemonAction(4), 0);
    EXPECT_EQ(ZUVOServiceDDNSDaemonAction(9), 1);
    EXPECT_TRUE(ToolCalls(kRc + "S09DDNS.sh").empty());
    // Actions 2 and 3 work without a running daemon, and both reach the script as restart. That
    // accounts for the first two entries of the list checked below; the third is the stop sent
    // once ddnsd is listed.
    EXPECT_EQ(ZUVOServiceDDNSDaemonAction(2), 1);
    EXPECT_EQ(ZUVOServiceDDNSDaemonAction(3), 1);
    Processes("   51 /usr/zuvo/sbin/ddnsd\n");
    EXPECT_EQ(ZUVOServiceDDNSDaemonAction(1), 1);
    EXPECT_EQ(Args(kRc + "S09DDNS.sh"), (std::vector<std::vector<std::string>>{{"restart"}, {"restart"}, {"stop"}}));

    InstallScriptTool(kRc + "S09DDNS.sh", "exit 2");
    // Here a script status other than 0 turns into -1 and is logged, in contrast to the FTP
    // switch, which ignores it.
    EXPECT_EQ(ZUVOServiceDDNSDaemonAction(1), -1);
    EXPECT_TRUE(SyslogContains("Failed to do action 1 on DDNS daemon, return value=2"));
}

TEST(DaemonSwitchDdns, ReloadHangsUpTheDaemonEvenWithoutHeartbeat)
{
    // The listing only makes the daemon look alive. The signal goes to the pid in the pid file,
    // which belongs to the recorder and not to process 51.
    Processes("   51 /usr/zuvo/sbin/ddnsd\n");
    {
        SignalRecorder ddnsd{"/var/run/ddnsd.pid", "ddnsd"};
        // No heartbeatd pid file exists yet, so that half of the reload fails and is logged, but
        // the result still follows ddnsd, which was reached.
        EXPECT_EQ(ZUVOServiceDDNSDaemonAction(4), 1);
        EXPECT_EQ(ddnsd.ReceivedSoFar(), std::vector<int>{SIGHUP});
        EXPECT_TRUE(SyslogContains("failed to [/bin/kill -HUP `cat /var/run/heartbeatd.pid`], ret="));

        SignalRecorder heartbeatd{"/var/run/heartbeatd.pid", "heartbeatd"};
        EXPECT_EQ(ZUVOServiceDDNSDaemonAction(4), 1);
        EXPECT_EQ(heartbeatd.ReceivedSoFar(), std::vector<int>{SIGHUP});
        EXPECT_EQ(ddnsd.ReceivedSoFar(), std::vector<int>{SIGHUP});
    }

    // Done after the block, when the recorders are gone. With ddnsd listed but its pid file
    // missing, the reload has no target and must fail.
    RemoveTree("/var/run/ddnsd.pid");
    EXPECT_EQ(ZUVOServiceDDNSDaemonAction(4), -1);
}

TEST(DaemonSwitchDdns, ReloadSignalsNeitherAPidBelowTwoNorAnotherProcess)
{
    Processes("   51 /usr/zuvo/sbin/ddnsd\n");
    // For kill, -1 means all processes it may signal and 0 means the caller's process group. This
    // child is in the reach of both, so its survival shows that such a pid file never got as far
    // as kill.
    const pid_t bystander = Sleeper("/tmp/bystander.pid");
    for (const char *content : {"-1\n", "0\n", "1\n"}) {
        WriteFile("/var/run/heartbeatd.pid", content);
        WriteFile("/var/run/ddnsd.pid", content);
        EXPECT_EQ(ZUVOServiceDDNSDaemonAction(4), -1) << content;
    }
    EXPECT_TRUE(SyslogContains("Failed to do action 4 on DDNS daemon, return value=-1"));
    // With WNOHANG, 0 means the child exists and has not changed state; its pid would be returned
    // if a signal had ended it.
    EXPECT_EQ(waitpid(bystander, nullptr, WNOHANG), 0) << "the bystander was signalled";

    // A stale pid file naming a process that took the pid over: not the daemon, so not signalled.
    SignalRecorder other{"/tmp/other.pid", "ddnsd-old"};
    WriteFile("/var/run/heartbeatd.pid", std::to_string(other.Pid()) + "\n");
    WriteFile("/var/run/ddnsd.pid", std::to_string(other.Pid()) + "\n");
    EXPECT_EQ(ZUVOServiceDDNSDaemonAction(4), -1);
    EXPECT_EQ(other.ReceivedSoFar(), std::vector<int>{});
    kill(bystander, SIGKILL);
    // SIGKILL as the cause of death confirms that nothing ended the bystander earlier.
    EXPECT_EQ(EndSignal(bystander), SIGKILL);
}

TEST(DaemonSwitchPppoe, ADialThatFailsLeavesTheLinkOff)
{
    // Pairs the dial tool's exit status with the result and the switch left behind. Status 19 is
    // passed through to the caller, while status 1 becomes -1; in both cases the switch goes back
    // to no.
    struct Case {
        int status;
        int result;
        const char *enable;
    } cases[] = {{0, 0, "yes"}, {19, 19, "no"}, {1, -1, "no"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        WriteFile(kInfo, "pppoe_enable=\"no\"\n");
        InstallHostDirTool("/usr/sbin/adsl-start", ToolAnswer("", c.status));
        EXPECT_EQ(ZUVOServicePPPoE(1), c.result);
        EXPECT_EQ(Info("pppoe_enable"), c.enable);
    }
    // Hanging up succeeds even though the tool exits with 1, and the switch ends as no.
    InstallHostDirTool("/usr/sbin/adsl-stop", ToolAnswer("", 1));
    EXPECT_EQ(ZUVOServicePPPoE(0), 0);
    EXPECT_EQ(Info("pppoe_enable"), "no");
    EXPECT_EQ(ToolCalls("/usr/sbin/adsl-stop").size(), 1u);
    EXPECT_EQ(ZUVOServicePPPoE(5), -1);
    EXPECT_TRUE(SyslogContains("Invaild Argument (op == 1 || op == 0)=[0]"));
}

TEST(DaemonSwitchPppoe, SettingsRoundTripWithEscapedNumberSigns)
{
    ZUVO_PPPOE_CONF conf{};
    std::strcpy(conf.szEth, "eth0");
    std::strcpy(conf.szUser, "dsl#user#1");
    std::strcpy(conf.szPassword, "pa ss\"word");
    // A leftover temporary file with wider permissions must not lend its content or mode to the
    // secrets: the final file has to be 0600 and the temporary name gone.
    WriteFile("/etc/ppp/pap-secrets.tmp", "planted\n", 0644);
    ASSERT_EQ(ZUVOServicePPPoEConfSet(&conf), 0);
    EXPECT_EQ(ReadFile("/etc/ppp/pppoe.conf"), "ETH=eth0\nUSER=dsl\\#user\\#1\n");
    // The two columns are escaped differently: the user gets a backslash before each #, while the
    // password is put in quotes with its inner quote escaped.
    EXPECT_EQ(ReadFile("/etc/ppp/pap-secrets"), "dsl\\#user\\#1\t*\t\"pa ss\\\"word\"\n")
        << "pppd splits an unquoted secret at the blank";
    struct stat st;
    ASSERT_EQ(stat("/etc/ppp/pap-secrets", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_FALSE(Exists("/etc/ppp/pap-secrets.tmp"));

    ZUVO_PPPOE_CONF back;
    // Filling the struct with x first makes a field that is left unset or unterminated show up in
    // the string comparisons.
    std::memset(&back, 'x', sizeof back);
    ASSERT_EQ(ZUVOServicePPPoEConfGet(&back), 0);
    EXPECT_STREQ(back.szEth, "eth0");
    EXPECT_STREQ(back.szUser, "dsl#user#1");
    EXPECT_STREQ(back.szPassword, "pa ss\"word");
}

TEST(DaemonSwitchPppoe, ReadsTheMatchingSecretsLine)
{
    WriteFile("/etc/ppp/pppoe.conf", "ETH=eth1\nUSER=bob\n");
    // Only the third line may match: the first is a comment and the second has a longer name that
    // begins with bob. Blanks around the fields and the quotes are dropped, and the later bob line
    // must not override the earlier match.
    WriteFile("/etc/ppp/pap-secrets", "# bob * comment\nbobby\t*\twrong\n bob \t*\t \"s3cret\" \nbob * later\n");
    ZUVO_PPPOE_CONF conf;
    ASSERT_EQ(ZUVOServicePPPoEConfGet(&conf), 0);
    EXPECT_STREQ(conf.szUser, "bob");
    EXPECT_STREQ(conf.szPassword, "s3cret");

    // Without a secrets line for bob the call still succeeds, but the user is blanked along with
    // the password, although pppoe.conf names one. The interface is kept.
    WriteFile("/etc/ppp/pap-secrets", "alice\t*\tx\n");
    ASSERT_EQ(ZUVOServicePPPoEConfGet(&conf), 0);
    EXPECT_STREQ(conf.szEth, "eth1");
    EXPECT_STREQ(conf.szUser, "");
    EXPECT_STREQ(conf.szPassword, "");

    WriteFile("/etc/ppp/pppoe.conf", "ETH=eth1\n");
    ASSERT_EQ(ZUVOServicePPPoEConfGet(&conf), 0);
    EXPECT_STREQ(conf.szEth, "eth1");
    // A missing USER was accepted above; a missing ETH is an error.
    WriteFile("/etc/ppp/pppoe.conf", "USER=bob\n");
    EXPECT_EQ(ZUVOServicePPPoEConfGet(&conf), -1);
    EXPECT_TRUE(SyslogContains("Failed to get PPPoE ETH setting.[0x"));
    EXPECT_EQ(ZUVOServicePPPoEConfGet(nullptr), -1);
}

TEST(DaemonSwitchPppoe, RefusesLineBreaksThatWouldAddSettings)
{
    WriteFile("/etc/ppp/pap-secrets", "old\t*\tkept\n", 0600);
    ZUVO_PPPOE_CONF conf{};
    std::strcpy(conf.szEth, "eth0");
    // Written as is, this user would add a second ETH line to pppoe.conf. The password further
    // down would likewise add a line for another user to the secrets file.
    std::strcpy(conf.szUser, "bob\nETH=evil");
    EXPECT_EQ(ZUVOServicePPPoEConfSet(&conf), -1);
    std::strcpy(conf.szUser, "bob");
    std::strcpy(conf.szPassword, "pw\nmallory\t*\tpw");
    EXPECT_EQ(ZUVOServicePPPoEConfSet(&conf), -1);
    EXPECT_EQ(ReadFile("/etc/ppp/pap-secrets"), "old\t*\tkept\n");
    EXPECT_FALSE(Exists("/etc/ppp/pppoe.conf"));
}

// pppoe.conf is sourced by the dial script as root; a value a shell would act on is refused, and neither file
// changes.
TEST(DaemonSwitchPppoe, RefusesValuesTheDialScriptWouldRun)
{
    WriteFile("/etc/ppp/pppoe.conf", "ETH=eth1\nUSER=old\n");
    WriteFile("/etc/ppp/pap-secrets", "old\t*\tkept\n", 0600);
    struct Case {
        const char *eth;
        const char *user;
    } bad[] = {{"eth0;reboot", "bob"}, {"eth0", "bob smith"}, {"eth0", "$(reboot)"}, {"eth0", "`id`"},
               {"eth0", "a|b"},        {"eth0", "a&b"},       {"eth0", "a\tb"},      {"eth0", "o'k"},
               {"eth0", "x\\y"},       {"eth 0", "bob"},      {"eth0", "a>b"},       {"eth0", "a*"},
               {"eth0", "~root"},      {"eth0", "a\x7f"},     {"eth0", "{a}"},       {"eth0", "[a]"}};
    for (const Case &c : bad) {
        ZUVO_PPPOE_CONF conf{};
        std::strcpy(conf.szEth, c.eth);
        std::strcpy(conf.szUser, c.user);
        std::strcpy(conf.szPassword, "new");
        // Clearing the error first means the code checked below was set by this call and not left
        // over from the previous case.
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOServicePPPoEConfSet(&conf), -1) << c.eth << " / " << c.user;
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER) << c.user;
    }
    EXPECT_EQ(ReadFile("/etc/ppp/pppoe.conf"), "ETH=eth1\nUSER=old\n");
    EXPECT_EQ(ReadFile("/etc/ppp/pap-secrets"), "old\t*\tkept\n");

    ZUVO_PPPOE_CONF conf{};
    // These punctuation marks are allowed in interface and user. The password may also hold a
    // backslash, quote, # and blank, since it is written only to the secrets file and never
    // sourced by a shell.
    std::strcpy(conf.szEth, "eth0.5");
    std::strcpy(conf.szUser, "me@isp.example/a-b_c+d=e,f:g#1");
    std::strcpy(conf.szPassword, "p\\w\"# x");
    ASSERT_EQ(ZUVOServicePPPoEConfSet(&conf), 0);
    ZUVO_PPPOE_CONF back{};
    ASSERT_EQ(ZUVOServicePPPoEConfGet(&back), 0);
    EXPECT_STREQ(back.szUser, conf.szUser);
    EXPECT_STREQ(back.szPassword, conf.szPassword);
    // Lets a real shell source the file, so the escaped # is checked the way the dial script reads
    // it and not just by the matching get function.
    const RunResult sourced =
        RunProgram({"/bin/sh", "-c", ". /etc/ppp/pppoe.conf && printf '%s|%s' \"$ETH\" \"$USER\""});
    EXPECT_EQ(sourced.out, "eth0.5|me@isp.example/a-b_c+d=e,f:g#1") << sourced.err;
}

// A secrets file that cannot be put in place must not leave the new user paired with the old password.
TEST(DaemonSwitchPppoe, AFailedSecretsWriteKeepsTheOldPair)
{
    WriteFile("/etc/ppp/pppoe.conf", "ETH=eth1\nUSER=old\n");
    WriteFile("/etc/ppp/pap-secrets", "old\t*\tkept\n", 0600);
    // A folder with something in it can neither be opened for writing nor removed by unlink or
    // rmdir, so the new secrets cannot even be written.
    MakeDirs("/etc/ppp/pap-secrets.tmp");
    WriteFile("/etc/ppp/pap-secrets.tmp/x", "");
    ZUVO_PPPOE_CONF conf{};
    std::strcpy(conf.szEth, "eth0");
    std::strcpy(conf.szUser, "new");
    std::strcpy(conf.szPassword, "pw");
    EXPECT_EQ(ZUVOServicePPPoEConfSet(&conf), -1);
    EXPECT_EQ(ReadFile("/etc/ppp/pppoe.conf"), "ETH=eth1\nUSER=old\n");
    EXPECT_EQ(ReadFile("/etc/ppp/pap-secrets"), "old\t*\tkept\n");
}

// Secrets that cannot be put in place (a folder stands at their name) take the new interface and user back
// out of the settings file, whether it existed before or not.
TEST(DaemonSwitchPppoe, AFailedSecretsRenamePutsBothKeysBack)
{
    // Here the temporary file can be written, but a file cannot be renamed over a folder. The
    // failure therefore comes at the last step, which the rename error code confirms.
    MakeDirs("/etc/ppp/pap-secrets");
    WriteFile("/etc/ppp/pap-secrets/x", "old\t*\tkept\n");
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed);
        // The comment line and DEMAND are not part of the settings struct; they show that the old
        // file comes back byte for byte, and the mode check does the same for its permissions.
        const std::string before = "# dial settings\nETH=eth1\nUSER=old\nDEMAND=no\n";
        if (existed) {
            WriteFile("/etc/ppp/pppoe.conf", before, 0640);
        } else {
            RemoveTree("/etc/ppp/pppoe.conf");
        }
        ZUVO_PPPOE_CONF conf{};
        std::strcpy(conf.szEth, "eth0");
        std::strcpy(conf.szUser, "new");
        std::strcpy(conf.szPassword, "pw");
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOServicePPPoEConfSet(&conf), -1);
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_RENAME);
        if (existed) {
            EXPECT_EQ(ReadFile("/etc/ppp/pppoe.conf"), before);
            struct stat st;
            ASSERT_EQ(stat("/etc/ppp/pppoe.conf", &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        } else {
            EXPECT_FALSE(Exists("/etc/ppp/pppoe.conf"));
        }
        EXPECT_EQ(ReadFile("/etc/ppp/pap-secrets/x"), "old\t*\tkept\n");
        EXPECT_FALSE(Exists("/etc/ppp/pap-secrets.tmp"));
    }
}

// A user name that fills its whole field with '#' is cut at a whole escaped character: the dial script's
// shell reads the name back and the line after it stays a setting of its own.
TEST(DaemonSwitchPppoe, ALongUserNameIsCutBeforeItIsEscaped)
{
    WriteFile("/etc/ppp/pppoe.conf", "ETH=eth1\nUSER=old\nDEMAND=no\n");
    ZUVO_PPPOE_CONF conf{};
    std::strcpy(conf.szEth, "eth0");
    // Fills the whole field and leaves no terminating zero, so the set function has to stop at the
    // field size by itself.
    std::memset(conf.szUser, '#', sizeof conf.szUser);
    std::strcpy(conf.szPassword, "pw");
    ASSERT_EQ(ZUVOServicePPPoEConfSet(&conf), 0);
    const RunResult sourced =
        RunProgram({"/bin/sh", "-c", ". /etc/ppp/pppoe.conf && printf '%s|%s|%s' \"$ETH\" \"$USER\" \"$DEMAND\""});
    // The field holds 256 characters, which would escape to 512 bytes; 255 of them give 510.
    // Cutting after escaping could leave a lone backslash at the line end, and the shell would
    // then join the DEMAND line to the user name.
    EXPECT_EQ(sourced.out, "eth0|" + std::string(255, '#') + "|no") << sourced.err;
    std::string escaped;
    for (int i = 0; i < 255; ++i) {
        escaped += "\\#";
    }
    EXPECT_EQ(ReadFile("/etc/ppp/pap-secrets"), escaped + "\t*\t\"pw\"\n");
}

// The longest names and passwords the set writes read back whole: a name that fills the field, one that is
// written as 511 bytes once its '#' are escaped, and a password that fills its field, also with the
// characters that are escaped in the secrets file.
TEST(DaemonSwitchPppoe, LongNamesAndPasswordsReadBackAsWritten)
{
    WriteFile("/etc/ppp/pppoe.conf", "ETH=eth1\nUSER=old\n");
    // The second name is one u and 255 signs, so 1 + 2 * 255 = 511 bytes once escaped. The last
    // password is 2 + 28 + 2 = 32 characters, four of which need a backslash, giving 36 between
    // the quotes.
    struct Case {
        std::string name;
        std::string password;
    } cases[] = {{std::string(256, 'u'), "pw\"word"},
                 {"u" + std::string(255, '#'), "pw"},
                 {"bob", std::string(32, 'p')},
                 {"bob", "\"\\" + std::string(28, 'p') + "\\\""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.size());
        SCOPED_TRACE(c.password);
        ZUVO_PPPOE_CONF conf{};
        std::strcpy(conf.szEth, "eth0");
        // Copies by length because a name or password that fills its field has no room for a
        // terminator; shorter ones are ended by the zeroed struct. The strnlen calls below are
        // bounded for the same reason.
        std::memcpy(conf.szUser, c.name.data(), c.name.size());
        std::memcpy(conf.szPassword, c.password.data(), c.password.size());
        ASSERT_EQ(ZUVOServicePPPoEConfSet(&conf), 0);
        ZUVO_PPPOE_CONF back;
        std::memset(&back, 'x', sizeof back);
        ASSERT_EQ(ZUVOServicePPPoEConfGet(&back), 0);
        EXPECT_EQ(std::string(back.szUser, ::strnlen(back.szUser, sizeof back.szUser)), c.name);
        EXPECT_EQ(std::string(back.szPassword, ::strnlen(back.szPassword, sizeof back.szPassword)), c.password);
    }
}

TEST(DaemonSwitchPppoe, StateRepairsALinkWithoutProcess)
{
    WriteFile(kInfo, "pppoe_enable=\"yes\"\n");
    Processes("   60 /usr/sbin/adsl-connect\n");
    EXPECT_EQ(ZUVOServicePPPoEIsRunning(0), 1);
    Processes("   61 /bin/sh\n");
    // The switch says yes but no dial process exists. This form, called with 0, reports the link
    // as down and leaves the switch alone; the Ex form below also writes no back.
    EXPECT_EQ(ZUVOServicePPPoEIsRunning(0), 0);
    EXPECT_EQ(Info("pppoe_enable"), "yes");
    EXPECT_EQ(ZUVOServicePPPoEIsRunningEx(), 0);
    EXPECT_EQ(ReadFile(kInfo), "pppoe_enable=\"no\"\n");

    InstallHostDirTool("/usr/sbin/adsl-stop");
    // The opposite mismatch: the switch is off while the process still lives. The check reports 0
    // and runs adsl-stop once to bring the two in line.
    Processes("   62 /usr/sbin/adsl-connect\n");
    EXPECT_EQ(ZUVOServicePPPoEIsRunning(0), 0);
    EXPECT_EQ(ToolCalls("/usr/sbin/adsl-stop").size(), 1u);
    // A missing key counts as off, whereas a missing file, tested next, is an error.
    WriteFile(kInfo, "other=\"1\"\n");
    EXPECT_EQ(ZUVOServicePPPoEIsRunning(1), 0);
    RemoveTree(kInfo);
    EXPECT_EQ(ZUVOServicePPPoEIsRunning(1), -1);
}

TEST(DaemonSwitchNetBkp, RestartsSshAfterAStopOnModelsWithSsh)
{
    for (const char *s : {"S84rsyncd.sh", "S85zuvonetbkpd.sh", "S95sshd.sh"}) {
        // All three scripts fail, yet the service calls below give 0, so the script status does
        // not reach the caller.
        InstallScriptTool(kRc + s, "exit 1");
    }
    WriteFile("/etc.defaults/zuvoinfo.conf", "supportssh=\"yes\"\n");
    EXPECT_EQ(ZUVONetBkpService(1), 0);
    EXPECT_EQ(ZUVONetBkpService(2), 0);
    std::vector<std::pair<std::string, std::string>> calls;
    // Called without a path, this returns the calls of the different scripts in one sequence, so
    // the order between them is checked too.
    for (const ToolCall &call : ToolCalls()) {
        calls.emplace_back(call.path.substr(call.path.rfind('/') + 1), call.args.at(0));
    }
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, std::string>>{{"S84rsyncd.sh", "stop"},
                                                                       {"S85zuvonetbkpd.sh", "stop"},
                                                                       {"S95sshd.sh", "restart"},
                                                                       {"S84rsyncd.sh", "start"},
                                                                       {"S85zuvonetbkpd.sh", "start"},
                                                                       {"S95sshd.sh", "start"}}));
    // This comparison is case sensitive: Yes does not count as SSH support, and the script stays
    // at its two earlier calls. The runnetbkp switch below does accept upper case.
    WriteFile("/etc.defaults/zuvoinfo.conf", "supportssh=\"Yes\"\n");
    EXPECT_EQ(ZUVONetBkpService(2), 0);
    EXPECT_EQ(ToolCalls(kRc + "S95sshd.sh").size(), 2u);
    WriteFile("/etc.defaults/zuvoinfo.conf", "other=\"1\"\n");
    EXPECT_EQ(ZUVONetBkpService(2), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_READ);
    EXPECT_EQ(ZUVONetBkpService(3), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);

    WriteFile(kInfo, "runnetbkp=\"YES\"\n");
    EXPECT_EQ(ZUVONetBkpIsEnabled(), 1);
    WriteFile(kInfo, "runnetbkp=\"no\"\n");
    EXPECT_EQ(ZUVONetBkpIsEnabled(), 0);
}

TEST(DaemonSwitchAfp, TransportsComeFromTheFirstLine)
{
    // The result adds 1 for -tcp and 2 for -ddp, so both together give 3. Each transport has to be
    // named, either on or off; with only -tcp given the answer is -1.
    struct Case {
        const char *conf;
        int result;
    } cases[] = {
        {"- -tcp -noddp\n", 1}, {"- -notcp -ddp\n", 2}, {"-\t-tcp  -ddp -other\n", 3}, {"- -tcp\n", -1}, {"", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.conf);
        WriteFile("/usr/zuvo/etc/afpd.conf", c.conf);
        EXPECT_EQ(ZUVOAfpQueryNetwork(), c.result);
    }
    RemoveTree("/usr/zuvo/etc/afpd.conf");
    EXPECT_EQ(ZUVOAfpQueryNetwork(), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
}

TEST(DaemonSwitchAfp, RunningNeedsTheSwitchAndALiveProcess)
{
    // The live process is a plain sleep, so this check goes by the pid alone and not by the
    // process name, unlike the DDNS reload.
    const pid_t afpd = Sleeper("/var/run/afpd.pid");
    WriteFile(kInfo, "runafp=\"yes\"\n");
    EXPECT_EQ(ZUVOAfpIsRunning(), 1);
    WriteFile(kInfo, "runafp=\"NO\"\n");
    EXPECT_EQ(ZUVOAfpIsRunning(), 0);
    WriteFile(kInfo, "other=\"1\"\n");
    EXPECT_EQ(ZUVOAfpIsRunning(), 0);
    kill(afpd, SIGKILL);
    // Reaping matters here: a killed child that nobody waited for keeps its pid and could still
    // pass as alive.
    EndSignal(afpd);
    WriteFile(kInfo, "runafp=\"yes\"\n");
    EXPECT_EQ(ZUVOAfpIsRunning(), 0);
}

TEST(DaemonSwitchTimeMachine, FollowsARenameOnlyOfItsOwnShare)
{
    InstallScriptTool(kRc + "S99avahi.sh", "exit 0");
    struct Case {
        const char *old;
        const char *expected;
        size_t restarts;
    } cases[] = {
        {"Docs", "Archive", 1},
        {"Photos", "DOCS", 0},
        {nullptr, "Archive", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.old ? c.old : "(null)");
        WriteFile(kInfo, "time_machine_share=\"DOCS\"\ntime_machine_share_map=\"DOCS\"\n");
        // Calls add up over the loop, so only the difference belongs to this case.
        const size_t before = ToolCalls(kRc + "S99avahi.sh").size();
        EXPECT_EQ(ZUVOAfpTimeMachineSet(c.old, "Archive"), 0);
        EXPECT_EQ(Info("time_machine_share"), c.expected);
        EXPECT_EQ(Info("time_machine_share_map"), c.expected);
        EXPECT_EQ(ToolCalls(kRc + "S99avahi.sh").size() - before, c.restarts);
    }
    EXPECT_EQ(Args(kRc + "S99avahi.sh").back(), std::vector<std::string>{"restart"});
    EXPECT_EQ(ZUVOAfpTimeMachineSet("Docs", nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(DaemonSwitchTimeMachine, GetAndDelete)
{
    InstallScriptTool(kRc + "S99avahi.sh", "exit 0");
    char name[8];
    WriteFile(kInfo, "other=\"1\"\n");
    EXPECT_EQ(ZUVOAfpTimeMachineGet(name, sizeof name), 0);
    EXPECT_TRUE(SyslogContains("key time_machine_share is not found"));
    // Deleting when no share is stored is a success, not an error.
    EXPECT_EQ(ZUVOAfpTimeMachineDel("Docs"), 0);
    EXPECT_EQ(ZUVOAfpTimeMachineGet(nullptr, 8), -1);
    EXPECT_EQ(ZUVOAfpTimeMachineGet(name, 0), -1);

    WriteFile(kInfo, "time_machine_share=\"Docs\"\ntime_machine_share_map=\"Docs\"\n");
    EXPECT_EQ(ZUVOAfpTimeMachineGet(name, sizeof name), 1);
    EXPECT_STREQ(name, "Docs");
    EXPECT_EQ(ZUVOAfpTimeMachineDel("Photos"), 0);
    EXPECT_EQ(Info("time_machine_share"), "Docs");
    EXPECT_TRUE(ToolCalls(kRc + "S99avahi.sh").empty());
    // The match ignores case again. Only time_machine_share is emptied; the map key keeps its
    // value, and avahi restarts once.
    EXPECT_EQ(ZUVOAfpTimeMachineDel("DOCS"), 0);
    EXPECT_EQ(Info("time_machine_share"), "");
    EXPECT_EQ(Info("time_machine_share_map"), "Docs");
    EXPECT_EQ(ToolCalls(kRc + "S99avahi.sh").size(), 1u);
    EXPECT_EQ(ZUVOAfpTimeMachineDel(nullptr), -1);

    // Without the info file even an unconditional set fails, because the current share is read
    // first.
    RemoveTree(kInfo);
    EXPECT_EQ(ZUVOAfpTimeMachineSet(nullptr, "Docs"), -1);
    EXPECT_TRUE(SyslogContains("Failed to get time machine share, errno=0x["));
}
