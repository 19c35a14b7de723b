/*
 * Drives ZUVLNetService with a mask of services, an action and an optional event, and checks which
 * services it reaches, in which order and with what result. Fake rc.d scripts and tools are
 * installed first; the calls they record are read back through ScriptCalls and ToolCalls, while
 * real child processes show which signals arrive. The returned bits use another numbering than the
 * mask: mask 0x100 selects network backup, but result 0x100 belongs to S86zuvowmg.sh. Recorded
 * calls add up within a test, so later checks compare against the earlier count.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/support/host_dir_tool.h"
#include "tests/support/sandbox.h"
#include "tests/support/signal_recorder.h"
#include "zuvocore/err.h"
#include "zuvocore/lock.h"
#include "zuvoservices/daemon.h"

using namespace zuvo::test;

namespace {

// The closing slash matters: a script name is appended directly, and ScriptCalls cuts off exactly
// this prefix to get the bare name back.
const std::string kRc = "/usr/zuvo/etc/rc.d/";

// S84rsyncd.sh and S85zuvonetbkpd.sh are left out, so a walk over all services records neither of
// them; the network backup test installs those two itself.
const char *const kScripts[] = {
    "S81atalk.sh",      "S80samba.sh",        "S99ftpd.sh",          "S99sftpd.sh",    "S86zuvowmg.sh",
    "S66zuvoindexd.sh", "S82surveillance.sh", "S23zuvologd.sh",      "S20pgsql.sh",    "S21mysql.sh",
    "S97apache-sys.sh", "S97apache-user.sh",  "S97apache-webdav.sh", "S55cupsd.sh",    "S56gcpd.sh",
    "S04crond.sh",      "S77zuvomkthumbd.sh", "S88zuvomkflvd.sh",    "S83nfsd.sh",     "S99avahi.sh",
    "S13zuvorelayd.sh", "S11nslcd.sh",        "S10slapd.sh",         "S78iscsitrg.sh", "S02pppoerelay.sh",
};

// Every init script, answering with body.
void InstallScripts(const std::string &body = "exit 0")
{
    // Calling this again gives all the scripts a new body, which is how the table test switches
    // exit status between cases.
    for (const char *s : kScripts) {
        InstallScriptTool(kRc + s, body);
    }
}

using Call = std::pair<std::string, std::string>; // script name, argument

// Narrows the recorded tool calls to rc.d scripts, in call order, so helpers such as killall or ps
// don't disturb a comparison of script sequences. An empty result therefore proves only that no
// script ran, not that no tool did.
std::vector<Call> ScriptCalls()
{
    std::vector<Call> calls;
    for (const ToolCall &call : ToolCalls()) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (call.path.rfind(kRc, 0) == 0) {
            // Only the first argument is kept, and a call without arguments yields an empty string
            // rather than reading past the end.
            calls.emplace_back(call.path.substr(kRc.size()), call.args.empty() ? "" : call.args[0]);
        }
    }
    return calls;
}

// Starts a real process with the default signal handling, so a SIGHUP ends it and EndSignal can
// tell. The parent writes the pid file, so it is complete when this returns. The caller has to
// reap the child; the 30 seconds keep a missed signal from blocking that wait for good.
pid_t Sleeper(const std::string &pidFile)
{
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char *>(nullptr));
        // Reached only if the exec failed; _exit keeps the forked copy from running the test
        // program's exit handlers.
        _exit(127);
    }
    WriteFile(pidFile, std::to_string(pid) + "\n");
    return pid;
}

// Blocks until the child ends and reaps it. Gives the signal that killed it, or 0 for a normal
// exit, so a sleeper that ran out its time doesn't pass for a signalled one.
int EndSignal(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// A "service" plug-in script that appends its phase and arguments to /tmp/plugin.log.
void InstallServicePlugin()
{
    // The version query is answered and leaves before the echo, so the log holds nothing but the
    // phases. Each phase appends one line, which makes the order of the lines the order of the
    // phases.
    WriteFile("/usr/libexec/service/recorder",
              "#!/bin/sh\nif [ \"$1\" = --sdk-mod-ver ]; then echo 1.0; exit 0; fi\n"
              "echo \"$1 ip=$SERVICE_IP_CHANGE host=$SERVICE_HOSTNAME_CHANGE mtu=$SERVICE_MTU_CHANGE "
              "action=$SERVICE_DAEMON_ACTION result=$RESULT\" >> /tmp/plugin.log\n",
              0755);
}

} // namespace

TEST(DaemonNetService, WalksEveryServiceInItsOrder)
{
    InstallScripts();
    // ASSERT rather than EXPECT: with a wrong result the long sequence below would only add noise.
    // Bit 0x80, the network backup result, is absent because its scripts aren't installed here.
    ASSERT_EQ(ZUVLNetService(0xFFFFFFFF, ZUVO_SERVICE_ACTION_STOP, nullptr),
              static_cast<int>(0x1 | 0x4 | 0x8 | 0x10000000 | 0x10000 | 0x100 | 0x2000 | 0x200000 | 0x20 | 0x10 |
                               0x200 | 0x800 | 0x4000 | 0x8000 | 0x20000 | 0x40000 | 0x80000 | 0x100000 | 0x400000 |
                               0x1000000 | 0x8000000 | 0x800000));
    // There are 26 calls for 25 scripts: S23zuvologd.sh is stopped once among the services around
    // the databases and again later for its own mask bit. The order is part of the check, since
    // vectors compare element by element.
    const std::vector<Call> expected = {
        {"S81atalk.sh", "stop"},         {"S80samba.sh", "stop"},        {"S99ftpd.sh", "stop"},
        {"S99sftpd.sh", "stop"},         {"S82surveillance.sh", "stop"}, {"S86zuvowmg.sh", "stop"},
        {"S66zuvoindexd.sh", "stop"},    {"S23zuvologd.sh", "stop"},     {"S20pgsql.sh", "stop"},
        {"S21mysql.sh", "stop"},         {"S97apache-sys.sh", "stop"},   {"S97apache-user.sh", "stop"},
        {"S97apache-webdav.sh", "stop"}, {"S55cupsd.sh", "stop"},        {"S56gcpd.sh", "stop"},
        {"S04crond.sh", "stop"},         {"S77zuvomkthumbd.sh", "stop"}, {"S88zuvomkflvd.sh", "stop"},
        {"S83nfsd.sh", "stop"},          {"S99avahi.sh", "stop"},        {"S13zuvorelayd.sh", "stop"},
        {"S23zuvologd.sh", "stop"},      {"S78iscsitrg.sh", "stop"},     {"S11nslcd.sh", "stop"},
        {"S10slapd.sh", "stop"},         {"S02pppoerelay.sh", "stop"},
    };
    EXPECT_EQ(ScriptCalls(), expected);
}

TEST(DaemonNetService, ResultBitsFollowHowEachServiceIsJudged)
{
    // Each row runs on its own: mask, action, the body given to every script, then the expected
    // result and calls. In the 0x20 restart, the dependents stop from surveillance down to the log
    // daemon, both databases restart, and the dependents start again in the reverse order. So one
    // mask bit yields ten calls and six result bits.
    struct Case {
        unsigned mask;
        // In these rows 1 leads to "stop", 2 to "start", 3 to "restart" or a stop and start pair,
        // and 4 to "reload", "hup", "restart" or no script at all, depending on the service.
        int action;
        // The body decides how a call ends. "exit 1" is a script that ran and failed, while "kill
        // -9 $$" dies by a signal and has no exit status; the 0x8 and 0x80 restarts show that only
        // the latter holds back the start. The body testing $0 succeeds for S56gcpd.sh alone, and
        // 0x800 is still reported although S55cupsd.sh failed.
        const char *body; // of every script
        int result;
        std::vector<Call> calls;
    } cases[] = {
        // A started file service counts once its script ran, whatever its status.
        {0x4, 2, "exit 1", 0x4, {{"S80samba.sh", "start"}}},
        {0x1, 2, "exit 1", 0x1, {{"S81atalk.sh", "start"}}},
        {0x1, 1, "exit 1", 0, {{"S81atalk.sh", "stop"}}},
        {0x1, 1, "exit 0", 0x1, {{"S81atalk.sh", "stop"}}},
        {0x1, 3, "exit 0", 0x1, {{"S81atalk.sh", "stop"}, {"S81atalk.sh", "start"}}},
        // The log daemon needs a clean exit.
        {0x80000, 2, "exit 1", 0, {{"S23zuvologd.sh", "start"}}},
        // The administration web service starts once, inside the database group.
        {0x22,
         2,
         "exit 1",
         0x20 | 0x10 | 0x200000 | 0x2000 | 0x100 | 0x10000,
         {{"S20pgsql.sh", "start"},
          {"S21mysql.sh", "start"},
          {"S23zuvologd.sh", "start"},
          {"S66zuvoindexd.sh", "start"},
          {"S86zuvowmg.sh", "start"},
          {"S82surveillance.sh", "start"}}},
        {0x20,
         3,
         "exit 0",
         0x20 | 0x10 | 0x200000 | 0x2000 | 0x100 | 0x10000,
         {{"S82surveillance.sh", "stop"},
          {"S86zuvowmg.sh", "stop"},
          {"S66zuvoindexd.sh", "stop"},
          {"S23zuvologd.sh", "stop"},
          {"S20pgsql.sh", "restart"},
          {"S21mysql.sh", "restart"},
          {"S23zuvologd.sh", "start"},
          {"S66zuvoindexd.sh", "start"},
          {"S86zuvowmg.sh", "start"},
          {"S82surveillance.sh", "start"}}},
        {0x800, 4, "exit 0", 0x1000, {}},
        {0x200, 4, "exit 0", 0, {}},
        {0x200, 1, "exit 0", 0x40, {}},
        // A stop that could not run is not followed by a start.
        {0x8, 3, "kill -9 $$", 0, {{"S04crond.sh", "stop"}}},
        {0x80, 3, "exit 1", 0x8000, {{"S77zuvomkthumbd.sh", "stop"}, {"S77zuvomkthumbd.sh", "start"}}},
        {0x2, 4, "exit 1", 0x100, {{"S86zuvowmg.sh", "restart"}}},
        {0x40000, 4, "exit 1", 0x100000, {{"S13zuvorelayd.sh", "hup"}}},
        {0x400,
         4,
         "[ \"$0\" = /usr/zuvo/etc/rc.d/S56gcpd.sh ]",
         0x800,
         {{"S55cupsd.sh", "reload"}, {"S56gcpd.sh", "reload"}}},
        {0x400, 2, "exit 1", 0, {{"S55cupsd.sh", "start"}, {"S56gcpd.sh", "start"}}},
        {0x4000000, 3, "exit 1", 0x10000000, {{"S99sftpd.sh", "restart"}}},
        {0x80000, 4, "exit 0", 0, {}},
        // Unknown actions act on nothing.
        {0xFFFFFFFF, 5, "exit 0", 0, {}},
    };
    for (const Case &c : cases) {
        // Names the row in a failure message, as all rows share the same two checks.
        SCOPED_TRACE(testing::Message() << std::hex << "mask 0x" << c.mask << " action " << c.action << " " << c.body);
        InstallScripts(c.body);
        // Calls of earlier rows stay recorded, so the count is taken before the call and that many
        // entries are dropped afterwards, leaving just this row's calls.
        const size_t before = ScriptCalls().size();
        EXPECT_EQ(ZUVLNetService(c.mask, c.action, nullptr), c.result);
        std::vector<Call> calls = ScriptCalls();
        calls.erase(calls.begin(), calls.begin() + static_cast<long>(before));
        EXPECT_EQ(calls, c.calls);
    }
}

TEST(DaemonNetService, FileServicesReloadBySignals)
{
    InstallScripts();
    // The "YES" in capitals is deliberate input: winbindd must still be told. FTP is switched off
    // and AFP has no run key, so the expected result has no bit for either.
    WriteFile("/etc/zuvoinfo.conf", "runsamba=\"yes\"\ndomainjoined=\"YES\"\nrunftpd=\"no\"\n");
    WriteFile("/usr/zuvo/etc/afpd.conf", "- -tcp -noddp\n");
    WriteFile("/etc.defaults/zuvoinfo.conf", "");
    // Each recorder runs under the daemon's own name, since a pid file that leads to a process of
    // another name counts as a daemon that isn't running.
    SignalRecorder smbd{"/var/run/smbd.pid", "smbd"};
    SignalRecorder winbindd{"/var/run/winbindd.pid", "winbindd"};
    // Only the file with the webfm.domain.validshare prefix is a cache entry to be removed;
    // "other" shows that the rest of the directory is left alone.
    WriteFile("/tmp/webfm/webfm.domain.validshare.alice", "x");
    WriteFile("/tmp/webfm/other", "x");
    // nmbd has no pid file: SMB still counts, its other daemons were told. SFTP on port 22 is told through
    // the SSH daemon's tool.
    InstallTool("/usr/zuvo/bin/zuvosshdutils");
    // 0x4 is SMB, 0x40000 NFS and 0x10000000 SFTP.
    EXPECT_EQ(ZUVOServiceFileServerReload(), 0x4 | 0x40000 | 0x10000000);
    EXPECT_EQ(ToolCalls("/usr/zuvo/bin/zuvosshdutils").size(), 1u);
    // Comparing the whole list also catches a second SIGHUP, not just a missing one.
    EXPECT_EQ(smbd.ReceivedSoFar(), std::vector<int>{SIGHUP});
    EXPECT_EQ(winbindd.ReceivedSoFar(), std::vector<int>{SIGHUP});
    EXPECT_EQ(ListDir("/tmp/webfm"), std::vector<std::string>{"other"});
    EXPECT_TRUE(ScriptCalls().empty());
    EXPECT_FALSE(Exists("/tmp/webfm/webfm.domain.validshare.alice"));
}

TEST(DaemonNetService, AfpReloadHangsUpTheServerThenPapd)
{
    InstallScripts();
    InstallTool("/usr/bin/killall");
    WriteFile("/etc/zuvoinfo.conf", "runafp=\"yes\"\n");
    WriteFile("/usr/zuvo/etc/afpd.conf", "- -tcp -noddp\n");
    {
        // The inner block limits the recorder's life: once it closes, the second reload below
        // meets no running server.
        SignalRecorder afpd{"/var/run/afpd.pid", "afpd"};
        EXPECT_EQ(ZUVLNetService(0x1, ZUVO_SERVICE_ACTION_RELOAD, nullptr), 0x1);
        EXPECT_EQ(afpd.ReceivedSoFar(), std::vector<int>{SIGHUP});
        ASSERT_EQ(ToolCalls("/usr/bin/killall").size(), 1u);
        EXPECT_EQ(ToolCalls("/usr/bin/killall")[0].args, (std::vector<std::string>{"-HUP", "papd"}));
    }
    // Without a running server nothing is signalled.
    EXPECT_EQ(ZUVLNetService(0x1, ZUVO_SERVICE_ACTION_RELOAD, nullptr), 0);
    // Still the one call from the first reload: papd is told only after the server itself was
    // signalled.
    EXPECT_EQ(ToolCalls("/usr/bin/killall").size(), 1u);
}

TEST(DaemonNetService, WebAndCronReloadThroughTheirPidFiles)
{
    InstallScripts();
    // A plain sleeper is enough here, because its death by SIGHUP is itself the evidence; the cron
    // recorder survives the signal and reports it.
    const pid_t webdav = Sleeper("/var/run/httpd-webdav.pid");
    {
        SignalRecorder crond{"/var/run/crond.pid", "crond"};
        EXPECT_EQ(ZUVLNetService(0x400000 | 0x40 | 0x8, ZUVO_SERVICE_ACTION_RELOAD, nullptr), 0x200 | 0x4000);
        EXPECT_EQ(EndSignal(webdav), SIGHUP);
        EXPECT_EQ(crond.ReceivedSoFar(), std::vector<int>{SIGHUP});
    }
    EXPECT_TRUE(ScriptCalls().empty());
    // A directory with a similar name is no pid file, so with the recorder gone the cron reload
    // has nothing to signal and returns 0.
    MakeDirs("/var/run/crond.pid.d");
    EXPECT_EQ(ZUVLNetService(0x8, ZUVO_SERVICE_ACTION_RELOAD, nullptr), 0);
}

// A pid file is only a number someone wrote: "-1" would have root hang up every process, "0" its own group.
TEST(DaemonNetService, APidFileNamingNoSingleDaemonSignalsNothing)
{
    InstallScripts();
    WriteFile("/etc/zuvoinfo.conf", "runsamba=\"yes\"\ndomainjoined=\"yes\"\nrunafp=\"yes\"\n");
    WriteFile("/usr/zuvo/etc/afpd.conf", "- -tcp -noddp\n");
    InstallTool("/usr/bin/killall");
    // Stands for the processes a kill with pid -1 would reach. Its pid file lies outside /var/run,
    // so no reload is led to it by name.
    const pid_t bystander = Sleeper("/tmp/bystander.pid");
    // 1 is a valid single pid, but it belongs to init and must be refused like the other two.
    for (const char *content : {"-1\n", "0\n", "1\n"}) {
        for (const char *file : {"crond", "smbd", "nmbd", "winbindd", "afpd"}) {
            WriteFile(std::string("/var/run/") + file + ".pid", content);
        }
        EXPECT_EQ(ZUVLNetService(0x8 | 0x4 | 0x1, ZUVO_SERVICE_ACTION_RELOAD, nullptr), 0) << content;
    }
    // With WNOHANG, waitpid returns 0 while the child is still running; had a SIGHUP ended it, its
    // pid would come back instead.
    EXPECT_EQ(waitpid(bystander, nullptr, WNOHANG), 0) << "the bystander was signalled";
    EXPECT_TRUE(ToolCalls("/usr/bin/killall").empty());
    // Ends and reaps the sleeper, and confirms that this SIGKILL is what ended it.
    kill(bystander, SIGKILL);
    EXPECT_EQ(EndSignal(bystander), SIGKILL);
}

// A stale pid file may name a process that took the pid over: a process of another name is not the daemon,
// is not signalled, and the reload counts that daemon as not running.
TEST(DaemonNetService, APidFileNamingAnotherProcessSignalsNothing)
{
    InstallScripts();
    WriteFile("/etc/zuvoinfo.conf", "runsamba=\"yes\"\ndomainjoined=\"yes\"\nrunafp=\"yes\"\n");
    WriteFile("/usr/zuvo/etc/afpd.conf", "- -tcp -noddp\n");
    InstallTool("/usr/bin/killall");
    // A near name too: the kernel keeps the whole of these short names, so "smbd2" is no smbd.
    SignalRecorder other{"/tmp/other.pid", "smbd2"};
    for (const char *file : {"crond", "smbd", "nmbd", "winbindd", "afpd"}) {
        WriteFile(std::string("/var/run/") + file + ".pid", std::to_string(other.Pid()) + "\n");
    }
    EXPECT_EQ(ZUVLNetService(0x8 | 0x4 | 0x1, ZUVO_SERVICE_ACTION_RELOAD, nullptr), 0);
    EXPECT_EQ(other.ReceivedSoFar(), std::vector<int>{});
    EXPECT_TRUE(ToolCalls("/usr/bin/killall").empty());
}

TEST(DaemonNetService, NfsReloadReexportsOnlyForARunningServer)
{
    InstallScripts();
    // Without nfsd in the process list the reload still reports 0x40000, but exportfs isn't run.
    InstallTool("/bin/ps", ToolAnswer("  PID COMMAND\n    1 init\n"));
    EXPECT_EQ(ZUVLNetService(0x8000, ZUVO_SERVICE_ACTION_RELOAD, nullptr), 0x40000);
    EXPECT_TRUE(ToolCalls().size() == 1); // the process list only
    InstallTool("/bin/ps", ToolAnswer("  PID COMMAND\n  300 [nfsd]\n"));
    // An exportfs killed by a signal costs the result bit, whereas one that merely exits with 1
    // keeps it, as the next step shows.
    InstallHostDirScriptTool("/usr/sbin/exportfs", "kill -9 $$");
    EXPECT_EQ(ZUVLNetService(0x8000, ZUVO_SERVICE_ACTION_RELOAD, nullptr), 0);
    InstallHostDirTool("/usr/sbin/exportfs", ToolAnswer("", 1));
    EXPECT_EQ(ZUVLNetService(0x8000, ZUVO_SERVICE_ACTION_RELOAD, nullptr), 0x40000);
    EXPECT_EQ(ToolCalls("/usr/sbin/exportfs").back().args, std::vector<std::string>{"-ar"});
}

TEST(DaemonNetService, NetworkBackupStopsPendingTasksFirst)
{
    InstallScripts();
    // These two aren't in kScripts, so they need their own installation.
    for (const char *s : {"S84rsyncd.sh", "S85zuvonetbkpd.sh"}) {
        InstallScriptTool(kRc + s, "exit 0");
    }
    WriteFile("/etc.defaults/zuvoinfo.conf", "supportssh=\"no\"\n");
    InstallTool("/usr/zuvo/bin/backup_taskcancel_all");
    WriteFile("/etc/zuvoinfo.conf", "runnetbkp=\"yes\"\n");
    EXPECT_EQ(ZUVLNetService(0x100, ZUVO_SERVICE_ACTION_STOP, nullptr), 0x80);
    // The first of all recorded calls must be the cancel tool, ahead of both stop scripts.
    EXPECT_EQ(ToolCalls().at(0).path, "/usr/zuvo/bin/backup_taskcancel_all");
    EXPECT_EQ(ScriptCalls(), (std::vector<Call>{{"S84rsyncd.sh", "stop"}, {"S85zuvonetbkpd.sh", "stop"}}));
    WriteFile("/etc/zuvoinfo.conf", "runnetbkp=\"no\"\n");
    // With runnetbkp set to "no" a start does nothing; the count of 2 below is still that of the
    // earlier stop.
    EXPECT_EQ(ZUVLNetService(0x100, ZUVO_SERVICE_ACTION_START, nullptr), 0);
    EXPECT_EQ(ScriptCalls().size(), 2u);
}

TEST(DaemonNetService, RecoveryFlagsGoWithAStop)
{
    WriteFile("/tmp/do_recover.chk", "1");
    WriteFile("/tmp/do_recover_status.chk", "1");
    // Both calls return 0, so the result doesn't show the difference; only the flag files do, and
    // a start must leave them in place.
    EXPECT_EQ(ZUVLNetService(0x10000, ZUVO_SERVICE_ACTION_START, nullptr), 0);
    EXPECT_TRUE(Exists("/tmp/do_recover.chk"));
    EXPECT_EQ(ZUVLNetService(0x10000, ZUVO_SERVICE_ACTION_STOP, nullptr), 0);
    EXPECT_FALSE(Exists("/tmp/do_recover.chk"));
    EXPECT_FALSE(Exists("/tmp/do_recover_status.chk"));
}

TEST(DaemonNetService, AnEventAddsItsServicesAndRunsThePlugin)
{
    InstallScripts("exit 0");
    InstallServicePlugin();
    // Zeroed first, so that only the host name bit set below is on; the plug-in log confirms it
    // with ip=0 and mtu=0.
    ZUVO_NET_SERVICE_EVENT event{};
    event.changeBits = ZUVO_SERVICE_CHANGE_HOSTNAME;
    // The mask is 0, which is accepted because the event itself brings in AFP, SMB, avahi and the
    // PPPoE relay.
    EXPECT_EQ(ZUVLNetService(0, ZUVO_SERVICE_ACTION_RESTART, &event), 0x1 | 0x4 | 0x80000 | 0x800000);
    EXPECT_EQ(ScriptCalls(), (std::vector<Call>{{"S81atalk.sh", "stop"},
                                                {"S81atalk.sh", "start"},
                                                {"S80samba.sh", "stop"},
                                                {"S80samba.sh", "start"},
                                                {"S99avahi.sh", "restart"},
                                                {"S02pppoerelay.sh", "restart"}}));
    // The pre phase sees result 0 because nothing has run yet. The post phase gets the returned
    // bits in decimal: 0x1 + 0x4 + 0x80000 + 0x800000 = 1 + 4 + 524288 + 8388608 = 8912901.
    EXPECT_EQ(ReadFile("/tmp/plugin.log"), "--pre ip=0 host=1 mtu=0 action=3 result=0\n"
                                           "--post ip=0 host=1 mtu=0 action=3 result=8912901\n");
}

TEST(DaemonNetService, TheCallerSeesTheWalksErrorNotThePostPhases)
{
    InstallScripts("exit 0");
    InstallServicePlugin();
    ZUVO_NET_SERVICE_EVENT event{};
    event.changeBits = ZUVO_SERVICE_CHANGE_IP;
    // A leftover error from the caller, with a code and file that differ from the expected ones,
    // so the checks below can't pass on an old value.
    ZUVLCErrSetEx(0x1234, "caller.cpp", 7);
    // Without "/tmp/webfm" the cache removal after the SMB start leaves its open failure.
    EXPECT_GE(ZUVLNetService(0x8, ZUVO_SERVICE_ACTION_START, &event), 0);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
    EXPECT_STREQ(ZUVLCErrGetFile(), "win_webfm_cache_remove.cpp");
    EXPECT_EQ(ReadFile("/tmp/plugin.log").substr(0, 6), "--pre ");
}

TEST(DaemonNetService, RefusesAnEmptyRequestAndALockHeldElsewhere)
{
    EXPECT_EQ(ZUVLNetService(0, ZUVO_SERVICE_ACTION_START, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_TRUE(SyslogContains("ZUVLNetService("));
    EXPECT_TRUE(SyslogContains("):  bad parameter"));
    ZUVO_NET_SERVICE_EVENT none{};
    // An event without change bits adds no service, so it is refused like a null one.
    EXPECT_EQ(ZUVLNetService(0, ZUVO_SERVICE_ACTION_START, &none), -1);

    InstallScripts();
    // Has to come before the fork: the child opens the lock file without O_CREAT, so the file must
    // already exist.
    ASSERT_EQ(ZUVLCFileLockCheckDir(), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        int fd = open("/tmp/lock/lock_srvmgr", O_RDWR);
        flock(fd, LOCK_EX);
        // The byte is sent only after flock returned, so the parent's read doubles as the signal
        // that the lock is held.
        char c = 1;
        (void)!write(ready[1], &c, 1);
        // Keeps the process, and with it the lock, alive until the parent kills it.
        pause();
        _exit(0);
    }
    char c;
    // Blocks until the child holds the lock; without this the call below could get there first and
    // succeed.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(ZUVLNetService(0x4, ZUVO_SERVICE_ACTION_START, nullptr), -1);
    EXPECT_TRUE(SyslogContains("): lock failed"));
    EXPECT_TRUE(ScriptCalls().empty());
    kill(holder, SIGKILL);
    // Waiting for the child's end makes sure the kernel has dropped its lock before the parent
    // asks for it.
    waitpid(holder, nullptr, 0);
    // A caller that holds the lock itself may call again.
    ASSERT_EQ(ZUVLCFileLock(0x1000000 | ZUVLC_LOCK_EXCLUSIVE, 1), 0);
    EXPECT_EQ(ZUVLNetService(0x4, ZUVO_SERVICE_ACTION_START, nullptr), 0x4);
    ZUVLCFileUnlock(0x1000000);
}
