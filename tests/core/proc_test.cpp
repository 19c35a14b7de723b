/*
 * Runs the process helpers against real children and checks what those children saw. A probe
 * script records its arguments, environment, descriptors and session under /tmp, and the tests
 * read these records once the runner has returned. One parameterised suite puts the same demands
 * on a table of runners; the other tests cover exec variants, forks, pid files, status parsing, ps
 * listings and daemon signalling. Where the order of processes matters, FIFOs, pipes and file
 * locks enforce it. Many results are a return value together with the last error code, so that
 * code is often cleared before a call.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "core/proc/signal_daemon.h"
#include "platform/platform.h"
#include "platform/race_point.h"
#include "tests/support/sandbox.h"
#include "tests/support/signal_recorder.h"
#include "zuvocore/err.h"
#include "zuvocore/lock.h"
#include "zuvocore/proc.h"

using namespace zuvo::test;

namespace {

// A program that writes down what it was given: its arguments, environment, working directory, session and
// open descriptors, under /tmp/probe.*.
const char kProbe[] = "/usr/zuvo/bin/probe";

// In the script $$ stays the script's own pid even inside $(...), so the records describe the
// probe and not the ls or cut it starts. Field 6 of the stat line is the session id, which equals
// the pid for a session leader; counting fields by blanks works because the script's name has
// none. The exit comes last, so the records are complete when the status is returned.
void InstallProbe(int exitStatus = 0)
{
    // The shell's descriptors are listed first and kept in a variable: a redirection would show up in them.
    InstallScriptTool(kProbe, "fds=$(ls -l /proc/$$/fd)\n"
                              "echo \"$fds\" > /tmp/probe.fds\n"
                              "echo \"$#:$*\" > /tmp/probe.args\n"
                              "env > /tmp/probe.env\n"
                              "pwd > /tmp/probe.pwd\n"
                              "echo \"$$ $(cut -d' ' -f6 /proc/$$/stat)\" > /tmp/probe.sid\n"
                              "exit " +
                                  std::to_string(exitStatus));
}

// Descriptor number -> what it is open on, from the probe's listing.
std::map<int, std::string> ProbeFds()
{
    std::map<int, std::string> fds;
    std::istringstream in(ReadFile("/tmp/probe.fds"));
    std::string line;
    while (std::getline(in, line)) {
        size_t arrow = line.find(" -> ");
        // The "total" line that ls prints first has no arrow and is skipped.
        if (arrow == std::string::npos) {
            continue;
        }
        // For a line ending in "10 -> /dev/null", arrow is the blank after 10. Searching back from
        // the 0 finds the blank before the 1, so the number is "10", and arrow + 4 skips " -> " to
        // reach the target.
        size_t numStart = line.rfind(' ', arrow - 1) + 1;
        fds[std::stoi(line.substr(numStart, arrow - numStart))] = line.substr(arrow + 4);
    }
    return fds;
}

// The four runners, each running the probe with one argument and waiting for it.
struct Runner {
    const char *name;
    std::function<int()> run;
    bool newSession; // the child leads a session of its own, in "/"
    // GoogleTest finds this by argument-dependent lookup and prints the runner's name in failure
    // messages instead of its raw bytes.
    friend void PrintTo(const Runner &r, std::ostream *os) { *os << r.name; }
};

// argv takes pointers to writable characters, so these are arrays and not string literals.
char gProbePath[] = "/usr/zuvo/bin/probe";
char gArgOne[] = "one";
char *gProbeArgv[] = {gProbePath, gArgOne, nullptr};

// All entries pass the single argument "one", which lets one expectation serve the whole table.
// ExecArgv needs its last argument 1 to wait for the program, and the timed runner gets five
// seconds, far more than the probe needs.
const Runner kRunners[] = {
    {"Exec", [] { return ZUVLCProcExec(kProbe, "one", nullptr, nullptr, nullptr); }, true},
    {"ExecArgv", [] { return ZUVLCProcExecArgv(kProbe, gProbeArgv, 1); }, false},
    {"TimedExec", [] { return ZUVLCProcTimedExecWithEnv(5, kProbe, "one", nullptr); }, true},
    {"ExecArgvEx", [] { return ZUVLCProcExecArgvEx(kProbe, gProbeArgv, nullptr); }, false},
};

class EveryRunner : public ::testing::TestWithParam<Runner> {};

} // namespace

TEST_P(EveryRunner, ChildHasNullStdioAndNoneOfTheCallersLocks)
{
    // 7 is neither success nor one of the runners' own failure values, so getting it back proves
    // that the probe ran to its end.
    InstallProbe(7);
    // A lock of the lock table and a lock another module holds on a descriptor of its own.
    ASSERT_EQ(ZUVLCFileLock(0x800 | ZUVLC_LOCK_EXCLUSIVE, 1), 0);
    // Opened without O_CLOEXEC, so a plain fork and exec would pass this descriptor on; if the
    // child lacks it, the runner has closed it.
    int own = open("/tmp/own.lock", O_CREAT | O_RDWR, 0644);
    ASSERT_GE(own, 0);
    ASSERT_EQ(flock(own, LOCK_EX), 0);

    EXPECT_EQ(GetParam().run(), 7);

    EXPECT_EQ(ReadFile("/tmp/probe.args"), "1:one\n");
    auto fds = ProbeFds();
    // Looking up a missing descriptor yields an empty string, so a closed standard stream fails
    // here just like one open on something else.
    EXPECT_EQ(fds[0], "/dev/null");
    EXPECT_EQ(fds[1], "/dev/null");
    EXPECT_EQ(fds[2], "/dev/null");
    for (auto &[fd, target] : fds) {
        // Both lock files, /tmp/own.lock and /tmp/lock/lock_zuvoinfo, have "lock" in their path,
        // so one search covers them.
        EXPECT_EQ(target.find("lock"), std::string::npos) << "descriptor " << fd << " on " << target;
    }
    std::istringstream sid(ReadFile("/tmp/probe.sid"));
    int pid = 0;
    int session = 0;
    sid >> pid >> session;
    if (GetParam().newSession) {
        EXPECT_EQ(session, pid);
        EXPECT_EQ(ReadFile("/tmp/probe.pwd"), "/\n");
    } else {
        // A runner without a session of its own leaves the child in the caller's session, whose
        // leader is another process.
        EXPECT_NE(session, pid);
    }
    close(own);
    ZUVLCFileUnlock(0x800);
}

TEST_P(EveryRunner, ChildCanBeWaitedForWhenTheCallerIgnoresSigchld)
{
    InstallProbe(4);
    // The two ways to ignore children: SIG_IGN with flags 0, and the default action with
    // SA_NOCLDWAIT. Under either one the kernel discards a child's status at its end and a wait
    // fails, so a runner that left the setting alone could not return 4.
    for (int flags : {0, SA_NOCLDWAIT}) {
        struct sigaction ign {};
        ign.sa_handler = flags ? SIG_DFL : SIG_IGN;
        ign.sa_flags = flags;
        ASSERT_EQ(sigaction(SIGCHLD, &ign, nullptr), 0);

        EXPECT_EQ(GetParam().run(), 4) << "SIGCHLD flags " << flags;

        // Whatever the runner changes in order to wait, the caller's handler and flag must be back
        // afterwards.
        struct sigaction now {};
        sigaction(SIGCHLD, nullptr, &now);
        EXPECT_EQ(now.sa_handler, ign.sa_handler);
        EXPECT_EQ(now.sa_flags & SA_NOCLDWAIT, flags);
    }
}

// The runner's name becomes the last part of the test name, so a failure shows which runner it
// belongs to. GoogleTest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Proc, EveryRunner, ::testing::ValuesIn(kRunners),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ProcExec, ReturnsTheExitStatusAnd255ForAProgramThatCannotRun)
{
    InstallProbe(3);
    EXPECT_EQ(ZUVLCProcExec(kProbe, "a", "b c", "d", "e"), 3);
    // "b c" stays a single argument: the count is 4, although the joined text looks like five
    // words.
    EXPECT_EQ(ReadFile("/tmp/probe.args"), "4:a b c d e\n");
    // The first null ends the list, so what follows it is not passed on.
    EXPECT_EQ(ZUVLCProcExec(kProbe, "a", nullptr, "ignored", nullptr), 3);
    EXPECT_EQ(ReadFile("/tmp/probe.args"), "1:a\n");

    ZUVLCErrSet(0);
    // A program that could not be started looks like one that exited with 255, and the error code
    // stays untouched. ZUVLCProcExecArgv returns -1 in the same situation.
    EXPECT_EQ(ZUVLCProcExec("/usr/zuvo/bin/missing", nullptr, nullptr, nullptr, nullptr), 255);
    EXPECT_EQ(ZUVLCErrGet(), 0);
}

TEST(ProcExec, KeepsOnlyPathOfTheEnvironment)
{
    InstallProbe();
    setenv("ZUVO_SECRET_SETTING", "x", 1);
    EXPECT_EQ(ZUVLCProcExec(kProbe, nullptr, nullptr, nullptr, nullptr), 0);
    std::string env = ReadFile("/tmp/probe.env");
    EXPECT_EQ(env.find("ZUVO_SECRET_SETTING"), std::string::npos);
    // PATH is not reset to a fixed value: the child gets the one the caller has.
    EXPECT_NE(env.find("PATH=" + std::string(getenv("PATH"))), std::string::npos);
    unsetenv("ZUVO_SECRET_SETTING");
}

TEST(ProcExec, ChildKilledBySignalIsAFailure)
{
    // The script kills itself, so there is no exit status to return; the runner reports -1 and a
    // child error instead of inventing one.
    InstallScriptTool(kProbe, "kill -9 $$");
    EXPECT_EQ(ZUVLCProcExec(kProbe, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_CHILD);
}

TEST(ProcExecArgv, WaitsOrReturnsAtOnceAndFailsForAMissingProgram)
{
    char sh[] = "/bin/sh";
    char c[] = "-c";
    char script[] = "echo done > /tmp/bg.done; exit 9";
    char *argv[] = {sh, c, script, nullptr};
    EXPECT_EQ(ZUVLCProcExecArgv(sh, argv, 1), 9);
    EXPECT_TRUE(Exists("/tmp/bg.done"));
    // Removed so that the file, when it shows up again, can only come from the background run.
    unlink("/tmp/bg.done");

    // The program goes on only once the call has returned and the gate is opened.
    ASSERT_EQ(mkfifo("/tmp/bg.gate", 0600), 0);
    // Opening a FIFO for reading blocks until someone opens it for writing. The script therefore
    // cannot reach its echo before the test opens the gate, which makes the check for a missing
    // file free of races.
    char gated[] = "read x < /tmp/bg.gate; echo done > /tmp/bg.done; exit 9";
    char *argvGated[] = {sh, c, gated, nullptr};
    alarm(60); // a call that waits for the gated program would wait for ever
    // Without waiting, 0 means that the program was started; its own status 9 is left for the
    // caller to collect.
    EXPECT_EQ(ZUVLCProcExecArgv(sh, argvGated, 0), 0);
    alarm(0);
    EXPECT_FALSE(Exists("/tmp/bg.done"));
    WriteFile("/tmp/bg.gate", "go\n");
    int status = 0;
    // The background program is a direct child, so wait collects it, and by then its file has been
    // written.
    ASSERT_GT(wait(&status), 0);
    EXPECT_TRUE(Exists("/tmp/bg.done"));

    char missing[] = "/usr/zuvo/bin/missing";
    char *argvMissing[] = {missing, nullptr};
    EXPECT_EQ(ZUVLCProcExecArgv(missing, argvMissing, 1), -1);
}

TEST(ProcExecArgv, BackgroundChildDoesNotHoldLocksAfterTheCallerEnds)
{
    // An flock belongs to the open file description, which fork shares, and lasts until the last
    // descriptor on it is closed. Ending a separate caller process drops its own copies, so a lock
    // that persists can only be held by the background child.
    pid_t caller = fork();
    ASSERT_GE(caller, 0);
    if (caller == 0) {
        int own = open("/tmp/own.lock", O_CREAT | O_RDWR, 0644);
        if (own < 0 || flock(own, LOCK_EX) != 0 || ZUVLCFileLock(0x800 | ZUVLC_LOCK_EXCLUSIVE, 1) != 0) {
            // Status 2 stands for a failed setup and 1 for a failed start. _exit keeps the forked
            // copy from running the test program's own cleanup.
            _exit(2);
        }
        char sleepPath[] = "/bin/sleep";
        char seconds[] = "30";
        char *argv[] = {sleepPath, seconds, nullptr};
        _exit(ZUVLCProcExecArgv(sleepPath, argv, 0) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(caller, &status, 0), caller);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // The caller is gone without unlocking; its background sleeper must not keep either lock alive (once it
    // runs its program: until the exec it is a copy of the caller).
    for (const char *path : {"/tmp/own.lock", "/tmp/lock/lock_zuvoinfo"}) {
        int fd = open(path, O_RDWR);
        ASSERT_GE(fd, 0) << path;
        bool taken = false;
        // Ten seconds only bound a sleeper that never lets go; the sleeper itself runs for thirty.
        for (int i = 0; i < 500 && !taken; i++) {
            // A non-blocking try every 20 ms, 500 times at most, so a lock that is never released
            // makes the test fail instead of hanging it.
            taken = flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (!taken) {
                usleep(20000);
            }
        }
        EXPECT_TRUE(taken) << path << " is still locked";
        close(fd);
    }
}

TEST(ProcTimedExec, EndsAProgramThatIgnoresSigtermAndItsChildrenAtTheLimit)
{
    // Neither the program nor its child ever ends on its own: the call returns only once both were ended.
    InstallScriptTool(kProbe, "echo $$ > /tmp/timed.pid\n"
                              "trap '' TERM\n"
                              "/bin/sleep infinity &\n"
                              "echo $! > /tmp/timed.child\n"
                              "wait\n"
                              "exit 3");
    // A timeout returns 0, the same as a successful run, so the error code is what tells them
    // apart and has to start out clear. An ignored signal stays ignored across exec, so the
    // sleeper is deaf to SIGTERM as well and both processes need SIGKILL.
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCProcTimedExecWithEnv(1, kProbe, nullptr), 0);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_TIMEOUT);

    int pid = std::stoi(ReadFile("/tmp/timed.pid"));
    // Signal 0 only asks whether the pid exists. A zombie would still count as existing, so the
    // program must also have been reaped.
    EXPECT_NE(kill(pid, 0), 0) << "the program is still there";
    // The sleeper it started was in its process group: gone, or a zombie waiting for init.
    std::string child = "/proc/" + std::to_string(std::stoi(ReadFile("/tmp/timed.child"))) + "/stat";
    for (int i = 0; i < 1000 && Exists(child); i++) {
        std::string stat = ReadFile(child);
        // In a stat line the state letter follows the closing bracket of the name, so ") Z" marks
        // a zombie, which no longer runs.
        if (stat.find(") Z") != std::string::npos) {
            break;
        }
        usleep(20000);
    }
    if (Exists(child)) {
        EXPECT_NE(ReadFile(child).find(") Z"), std::string::npos) << "the program's child still runs";
    }
}

TEST(ProcTimedExec, ReturnsTheExitStatusAndLeavesTheRecordAlone)
{
    InstallProbe(1);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCProcTimedExecWithEnv(2, kProbe, "x", nullptr), 1);
    EXPECT_EQ(ZUVLCErrGet(), 0);

    // An unrelated child that ends during the wait neither ends it early nor stops the limit: the program
    // lets it end, and goes on once it has (a zombie of the caller's, or reaped by it).
    ASSERT_EQ(mkfifo("/tmp/unrelated.gate", 0600), 0);
    char sh[] = "/bin/sh";
    char c[] = "-c";
    // The pid is written to a temporary name and then renamed, so the probe cannot read a
    // half-written number.
    char unrelated[] = "echo $$ > /tmp/unrelated.pid.new && mv /tmp/unrelated.pid.new /tmp/unrelated.pid; "
                       "read x < /tmp/unrelated.gate";
    char *argv[] = {sh, c, unrelated, nullptr};
    ASSERT_EQ(ZUVLCProcExecArgv(sh, argv, 0), 0);
    // The probe waits for the unrelated child's pid, opens its gate, and spins until that process
    // is gone or a zombie. Its end thus falls inside the runner's wait, and the 5 can only come
    // from the probe that went on afterwards.
    InstallScriptTool(kProbe, "while [ ! -s /tmp/unrelated.pid ]; do :; done\n"
                              "pid=$(cat /tmp/unrelated.pid)\n"
                              "echo go > /tmp/unrelated.gate\n"
                              "while [ -e /proc/$pid ] && ! grep -q ') Z' /proc/$pid/stat 2>/dev/null; do :; done\n"
                              "exit 5");
    // A limit far beyond the program's run, which only ends a program that hangs.
    EXPECT_EQ(ZUVLCProcTimedExecWithEnv(60, kProbe, nullptr), 5);
    EXPECT_EQ(ZUVLCErrGet(), 0);
    int status = 0;
    // The result is not checked: the runner may or may not have reaped the unrelated child
    // already.
    wait(&status);
}

TEST(ProcTimedExec, PassesThirtyArgumentsAndTheCallersEnvironment)
{
    InstallProbe();
    setenv("ZUVO_PLUGIN_EVENT", "share_create", 1);
    std::vector<std::string> args;
    // One argument more than the thirty that are passed on, to show what happens at the limit.
    for (int i = 1; i <= 31; i++) {
        args.push_back(std::string("a").append(std::to_string(i)));
    }
    // These point into the strings of args, so args must not change until the call is done.
    const char *a[31];
    for (int i = 0; i < 31; i++) {
        a[i] = args[i].c_str();
    }
    EXPECT_EQ(ZUVLCProcTimedExecWithEnv(5, kProbe, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10],
                                        a[11], a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20], a[21],
                                        a[22], a[23], a[24], a[25], a[26], a[27], a[28], a[29], a[30], nullptr),
              0);
    std::string recorded = ReadFile("/tmp/probe.args");
    // The count is 30 and the line ends with a30: the 31st argument is dropped without an error.
    EXPECT_EQ(recorded.substr(0, 3), "30:");
    EXPECT_NE(recorded.find(" a30\n"), std::string::npos);
    EXPECT_EQ(recorded.find("a31"), std::string::npos);
    // The caller's variable gets through here, whereas ZUVLCProcExec hands on PATH alone.
    EXPECT_NE(ReadFile("/tmp/probe.env").find("ZUVO_PLUGIN_EVENT=share_create\n"), std::string::npos);
    unsetenv("ZUVO_PLUGIN_EVENT");
}

TEST(ProcTimedExec, RefusesBadArgumentsWithTheirCheckLine)
{
    struct Case {
        unsigned long timeout;
        const char *prog;
        // The failed condition as the log line shows it, with NULL in its expanded form. Each case
        // breaks one check, and the single syslog line expected shows that the first failure ends
        // the checking.
        const char *text;
    } cases[] = {{0, kProbe, "0 < ulSecTimeout"}, {1, nullptr, "((void *)0) != szfProg"}, {1, "", "0 != *szfProg"}};
    for (const Case &c : cases) {
        ClearSyslog();
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVLCProcTimedExecWithEnv(c.timeout, c.prog, nullptr), -1) << c.text;
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
        auto texts = SyslogTexts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find("Invaild Argument (" + std::string(c.text) + ")=[0]"), std::string::npos) << texts[0];
    }
}

TEST(ProcExecArgvEx, RedirectsStandardStreamsToFiles)
{
    WriteFile("/tmp/in.txt", "line one\nline two\n");
    // The old content shows whether the first run truncates the file.
    WriteFile("/tmp/out.txt", "old\n");
    char sh[] = "/bin/sh";
    char c[] = "-c";
    char script[] = "cat; echo to-err >&2";
    char *argv[] = {sh, c, script, nullptr};

    ZUVLPROCOPT opt{};
    opt.szStdin = "/tmp/in.txt";
    opt.szStdout = "/tmp/out.txt";
    opt.szStderr = "/tmp/err.txt";
    EXPECT_EQ(ZUVLCProcExecArgvEx(sh, argv, &opt), 0);
    EXPECT_EQ(ReadFile("/tmp/out.txt"), "line one\nline two\n");
    EXPECT_EQ(ReadFile("/tmp/err.txt"), "to-err\n");

    // szStderr is still set, but the flag overrides it: to-err must land at the end of out.txt.
    // Appending keeps the two lines of the first run, so they appear twice.
    opt.flags = ZUVLC_PROC_OUT_APPEND | ZUVLC_PROC_ERR_TO_OUT;
    EXPECT_EQ(ZUVLCProcExecArgvEx(sh, argv, &opt), 0);
    EXPECT_EQ(ReadFile("/tmp/out.txt"), "line one\nline two\nline one\nline two\nto-err\n");
}

// A link planted at the output's name in /tmp is not followed: the file it leads to is neither truncated nor
// appended to, and the program is not run.
TEST(ProcExecArgvEx, OutputIsNeverWrittenThroughALink)
{
    WriteFile("/etc/victim", "precious\n");
    ASSERT_EQ(symlink("/etc/victim", "/tmp/out.txt"), 0);
    char sh[] = "/bin/sh";
    char c[] = "-c";
    char script[] = "echo ran > /tmp/ran; echo out";
    char *argv[] = {sh, c, script, nullptr};
    // Flags 0 opens the output for truncating and the other for appending; both ways of opening
    // must refuse the link.
    for (int flags : {0, static_cast<int>(ZUVLC_PROC_OUT_APPEND)}) {
        ZUVLPROCOPT opt{};
        opt.szStdout = "/tmp/out.txt";
        opt.flags = flags;
        EXPECT_EQ(ZUVLCProcExecArgvEx(sh, argv, &opt), -1) << flags;
        EXPECT_EQ(ReadFile("/etc/victim"), "precious\n") << flags;
        EXPECT_FALSE(Exists("/tmp/ran")) << flags;
    }
}

TEST(ProcExecArgvEx, FeedsInputAndCollectsOutputThroughPipes)
{
    char sh[] = "/bin/sh";
    char c[] = "-c";
    // More than a pipe holds in each direction, so that input and output must move together.
    char script[] = "tr a b; echo \"$ZUVO_X\"";
    char *argv[] = {sh, c, script, nullptr};
    // A Linux pipe holds 65536 bytes by default. A runner that wrote all 300000 before reading
    // would block on a full input pipe while tr blocks on a full output pipe, and neither would
    // move again.
    std::string input(300000, 'a');
    char env0[] = "ZUVO_X=given";
    char *envp[] = {env0, nullptr};

    char *out = nullptr;
    size_t cb = 0;
    ZUVLPROCOPT opt{};
    opt.szInput = input.c_str();
    opt.pszOutput = &out;
    opt.pcbOutput = &cb;
    opt.envp = envp;
    EXPECT_EQ(ZUVLCProcExecArgvEx(sh, argv, &opt), 0);
    ASSERT_NE(out, nullptr);
    // The 6 extra bytes are "given" and its newline. The byte count leaves out the terminating
    // zero, which the next check relies on to read the buffer as a string.
    EXPECT_EQ(cb, 300000u + 6);
    EXPECT_EQ(std::string(out), std::string(300000, 'b') + "given\n");
    // The output buffer belongs to the caller and is released with free.
    free(out);

    // A program that reads nothing and ends: the runner must not die of SIGPIPE.
    char early[] = "exit 6";
    char *argvEarly[] = {sh, c, early, nullptr};
    opt.envp = nullptr;
    // The 300000 bytes of input are still set, so the runner writes to a pipe whose reader is gone
    // and has to treat that as the end of feeding, not as a failure.
    EXPECT_EQ(ZUVLCProcExecArgvEx(sh, argvEarly, &opt), 6);
    free(out);
}

TEST(ProcExecArgvEx, ReportsFailuresWithoutRunningAnything)
{
    InstallProbe();
    ZUVLPROCOPT opt{};
    opt.szStdin = "/tmp/no-such-input";
    EXPECT_EQ(ZUVLCProcExecArgvEx(kProbe, gProbeArgv, &opt), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
    // The input file is opened before the program is started, so a failed open leaves no recorded
    // call of the probe.
    EXPECT_TRUE(ToolCalls(kProbe).empty());

    char missing[] = "/usr/zuvo/bin/missing";
    char *argvMissing[] = {missing, nullptr};
    EXPECT_EQ(ZUVLCProcExecArgvEx(missing, argvMissing, nullptr), -1);
    // Here a program that cannot be run gives -1 and a child error, not the 255 of ZUVLCProcExec.
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_CHILD);

    char sh[] = "/bin/sh";
    char c[] = "-c";
    char loop[] = "echo started; exec sleep 30";
    char *argvLoop[] = {sh, c, loop, nullptr};
    char *out = nullptr;
    // Clears the input path of the first case, which would otherwise fail this run before it
    // starts.
    opt = {};
    opt.ulSecTimeout = 1;
    opt.pszOutput = &out;
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCProcExecArgvEx(sh, argvLoop, &opt), 0);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_TIMEOUT);
    ASSERT_NE(out, nullptr);
    // What the program wrote before the limit is still handed over, although the run was cut off.
    EXPECT_STREQ(out, "started\n");
    free(out);
}

TEST(ProcFork, ChildRunsOnWithNullStdio)
{
    pid_t pid = ZUVLCProcFork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // readlink adds no terminating zero; the zeroed buffer and the one byte held back provide
        // it. The child answers through its exit status because its standard output leads nowhere.
        char target[64] = {};
        ssize_t n = readlink("/proc/self/fd/1", target, sizeof(target) - 1);
        _exit(n > 0 && std::string(target) == "/dev/null" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// What the other processes wrote to the pipe, once the last of them that holds its write end is gone (this
// process's own write end is closed first).
std::string ReadToEnd(int (&pipeFds)[2])
{
    // As long as this process held a write end itself, read would wait for more data instead of
    // reporting the end.
    close(pipeFds[1]);
    std::string text;
    char buf[256];
    // Ends on 0, the end of the data, and on an error alike. Reaching the end also means the
    // writers are gone, which is how the tests wait for a worker that is not their child.
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) {
        text.append(buf, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    return text;
}

// Another open file description of the lock file: true when it can be locked exclusively now.
bool LockFileIsFree(const char *path)
{
    int fd = open(path, O_RDONLY);
    // A fresh open conflicts even with a lock held by this same process, so the answer holds for
    // the test's own locks too. A file that cannot be opened counts as not free, and closing drops
    // a lock taken by the probe.
    bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return free;
}

// A forked child shares the open lock files of its parent: its table must start empty, so that it neither
// counts the parent's locks as its own nor releases them with its unlock.
TEST(ProcFork, ChildNeitherSharesNorReleasesTheParentsLocks)
{
    zuvo::platform::SetSleepScale(10);
    ASSERT_EQ(ZUVLCFileLock(0x800 | ZUVLC_LOCK_EXCLUSIVE, 1), 0);
    for (bool detached : {false, true}) {
        SCOPED_TRACE(detached ? "ForkNoWaitChild" : "Fork");
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        pid_t pid = detached ? ZUVLCProcForkNoWaitChild() : ZUVLCProcFork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The parent holds the lock, so the child's own attempt must fail; its unlocks must change nothing.
            int rc = ZUVLCFileLock(0x800 | ZUVLC_LOCK_EXCLUSIVE, 0);
            ZUVLCFileUnlock(0x800);
            ZUVLCFileUnlock(0x800);
            // Return value and error code travel as text, "-1 " and the code, because an exit
            // status could not carry both.
            const std::string result = std::to_string(rc) + " " + std::to_string(ZUVLCErrGet());
            (void)!write(report[1], result.data(), result.size());
            _exit(0);
        }
        // The detached worker is no child of this process and cannot be waited for; reading the
        // pipe to its end takes the place of the wait.
        if (!detached) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
        }
        EXPECT_EQ(ReadToEnd(report), "-1 " + std::to_string(ZUVLC_ERR_LOCK_TIMEOUT));
        EXPECT_FALSE(LockFileIsFree("/tmp/lock/lock_zuvoinfo"));
    }
    // A single unlock has to be enough: the children's calls must not have changed the parent's
    // count.
    EXPECT_EQ(ZUVLCFileUnlock(0x800), 0);
    EXPECT_TRUE(LockFileIsFree("/tmp/lock/lock_zuvoinfo"));
}

TEST(ProcForkNoWaitChild, WorkerIsNoChildOfTheCaller)
{
    zuvo::platform::SetSleepScale(10);
    // An unrelated child of the caller that ends first must not be taken for the middle process.
    pid_t other = fork();
    if (other == 0) {
        _exit(0);
    }
    // Ended, and left unreaped: a wait for any child would now take it for the middle process.
    siginfo_t ended{};
    ASSERT_EQ(waitid(P_PID, other, &ended, WEXITED | WNOWAIT), 0);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    int rc = ZUVLCProcForkNoWaitChild();
    // The worker gets 0 and the caller gets 1, not a pid, so the worker has to report its own ids
    // through the pipe.
    if (rc == 0) {
        const std::string ids = std::to_string(getppid()) + " " + std::to_string(getpid());
        (void)!write(report[1], ids.data(), ids.size());
        _exit(0);
    }
    EXPECT_EQ(rc, 1);
    int status = 0;
    // The unrelated child can still be collected here, so the helper waited for its own middle
    // process and no other.
    EXPECT_EQ(waitpid(other, &status, 0), other);
    std::istringstream in(ReadToEnd(report));
    int ppid = 0;
    int worker = 0;
    in >> ppid >> worker;
    ASSERT_GT(worker, 0) << "the worker never reported";
    // An orphan goes to init or to another process set to adopt it, so the test only demands that
    // the parent is not the caller.
    EXPECT_NE(ppid, getpid());
    EXPECT_NE(worker, getpid());
}

TEST(ProcPidFile, WritesReadsAndJudgesAliveness)
{
    ASSERT_EQ(ZUVLCProcPidFileWrite("/var/run/me.pid"), 0);
    EXPECT_EQ(ReadFile("/var/run/me.pid"), std::to_string(getpid()) + "\n");
    EXPECT_EQ(ZUVLCProcPidFileRead("/var/run/me.pid"), getpid());
    EXPECT_EQ(ZUVLCProcIsAliveByPidFile("/var/run/me.pid"), 1);
    EXPECT_EQ(ZUVLCProcPidFileWrite(nullptr), -1);
    EXPECT_EQ(ZUVLCProcPidFileWrite("/var/run/no-such-dir/x.pid"), -1);

    pid_t dead = fork();
    if (dead == 0) {
        _exit(0);
    }
    int status = 0;
    // Reaping matters: a zombie keeps its pid, and the pid in dead.pid would still exist.
    waitpid(dead, &status, 0);
    WriteFile("/var/run/dead.pid", std::to_string(dead) + "\n");
    WriteFile("/var/run/garbage.pid", "abc\n");
    WriteFile("/var/run/zero.pid", "0\n");

    struct Case {
        const char *path;
        int read;
    } cases[] = {{"/var/run/garbage.pid", 0}, {"/var/run/zero.pid", 0}, {"/var/run/missing.pid", -1}};
    for (const Case &c : cases) {
        EXPECT_EQ(ZUVLCProcPidFileRead(c.path), c.read) << c.path;
        EXPECT_EQ(ZUVLCProcIsAliveByPidFile(c.path), 0) << c.path;
    }
    EXPECT_EQ(ZUVLCProcIsAliveByPidFile("/var/run/dead.pid"), 0);
    // To kill, 0 and -1 mean a whole group and every process, so a bare signal test would call
    // them alive; they have to be refused first.
    EXPECT_EQ(ZUVLCProcPidIsAlive(0), 0);
    EXPECT_EQ(ZUVLCProcPidIsAlive(-1), 0);
    EXPECT_EQ(ZUVLCProcPidIsAlive(1), 1);
}

TEST(ProcPidFile, SignalsThePidOfTheFile)
{
    pid_t daemon = fork();
    if (daemon == 0) {
        pause();
        _exit(0);
    }
    WriteFile("/var/run/daemon.pid", std::to_string(daemon) + "\n");
    EXPECT_EQ(ZUVLCProcSignalByPidFile("/var/run/daemon.pid", SIGTERM), 0);
    int status = 0;
    // Once reaped, the pid no longer exists, which the first case below relies on.
    ASSERT_EQ(waitpid(daemon, &status, 0), daemon);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);

    struct Case {
        const char *path;
        int sig;
        int code;
    } cases[] = {{"/var/run/daemon.pid", 0, ZUVLC_ERR_SIGNAL_OR_TIMES}, // the process is gone
                 {"/var/run/missing.pid", SIGHUP, ZUVLC_ERR_OPEN},
                 {"/var/run/garbage.pid", SIGHUP, ZUVLC_ERR_OPEN},
                 {"/var/run/all.pid", SIGHUP, ZUVLC_ERR_OPEN}, // "-1": every process
                 {"/var/run/group.pid", SIGHUP, ZUVLC_ERR_OPEN},
                 {"/var/run/init.pid", SIGHUP, ZUVLC_ERR_OPEN},
                 {nullptr, SIGHUP, ZUVLC_ERR_BAD_PARAMETER},
                 {"/var/run/daemon.pid", -1, ZUVLC_ERR_BAD_PARAMETER}};
    WriteFile("/var/run/garbage.pid", "x\n");
    // These three files hold proper numbers, yet must be refused. Passed to kill, -1 reaches every
    // process, 0 the caller's own group and 1 init; the error is the same as for a file that
    // cannot be read.
    WriteFile("/var/run/all.pid", "-1\n");
    WriteFile("/var/run/group.pid", "0\n");
    WriteFile("/var/run/init.pid", "1\n");
    for (const Case &c : cases) {
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVLCProcSignalByPidFile(c.path, c.sig), -1) << (c.path ? c.path : "NULL") << " " << c.sig;
        EXPECT_EQ(ZUVLCErrGet(), c.code) << (c.path ? c.path : "NULL") << " " << c.sig;
    }
}

namespace {

// A sleeping child whose status file the test replaces.
struct StatusFixture {
    pid_t pid;
    StatusFixture() : pid(fork())
    {
        // The child stays in here until it is killed, so it does not run on into the test body as
        // a second copy of it.
        if (pid == 0) {
            pause();
            _exit(0);
        }
    }
    ~StatusFixture()
    {
        kill(pid, SIGKILL);
        int status = 0;
        // Waits after the kill so that no zombie outlives the fixture.
        waitpid(pid, &status, 0);
    }
    std::string Path() const { return "/proc/" + std::to_string(pid) + "/status"; }
};

} // namespace

TEST(ProcGetByPid, ReadsTheFieldsOfThisKernelsStatusFile)
{
    ZUVLPROCINFO *info = nullptr;
    ASSERT_EQ(ZUVLCProcGetByPid(getpid(), &info), 0);
    EXPECT_EQ(info->pid, getpid());
    EXPECT_EQ(info->ppid, getppid());
    // The process is reading its own status file, so it must be running at that moment.
    EXPECT_EQ(info->state, 'R');
    EXPECT_EQ(info->uid, static_cast<int>(getuid()));
    EXPECT_EQ(info->euid, static_cast<int>(geteuid()));
    EXPECT_EQ(info->gid, static_cast<int>(getgid()));
    std::string comm = ReadFile("/proc/self/comm");
    EXPECT_EQ(std::string(info->szName) + "\n", comm);
    ZUVLCProcInfoFree(info);
    ZUVLCProcInfoFree(nullptr);
}

TEST(ProcGetByPid, ReadsTheFieldsOfTheAppliancesOrderByName)
{
    StatusFixture child;
    BindFile(child.Path(), "Name:\tQueue Worker 1234567\n"
                           "State:\tS (sleeping)\n"
                           "Tgid:\t812\n"
                           "Pid:\t812\n"
                           "PPid:\t1\n"
                           "TracerPid:\t0\n"
                           "Uid:\t1026\t1027\t1026\t1026\n"
                           "Gid:\t100\t101\t100\t100\n");
    ZUVLPROCINFO *info = nullptr;
    ASSERT_EQ(ZUVLCProcGetByPid(child.pid, &info), 0);
    // The answer carries the pid that was asked for, not the 812 written in the file.
    EXPECT_EQ(info->pid, child.pid);
    // The name keeps its blanks and is cut to 15 characters, which ends "Queue Worker 1234567"
    // after the 12.
    EXPECT_STREQ(info->szName, "Queue Worker 12");
    EXPECT_EQ(info->state, 'S');
    EXPECT_EQ(info->ppid, 1);
    EXPECT_EQ(info->uid, 1026);
    // The Uid line lists the real, effective, saved and filesystem ids. The first two differ here,
    // so swapping them would show; the Gid line works the same way.
    EXPECT_EQ(info->euid, 1027);
    EXPECT_EQ(info->gid, 100);
    EXPECT_EQ(info->egid, 101);
    ZUVLCProcInfoFree(info);
}

TEST(ProcGetByPid, FailsOnAMissingFieldOrProcess)
{
    StatusFixture child;
    // Everything up to the last field is in order, so the failure comes from the Gid line, which
    // has no number.
    BindFile(child.Path(), "Name:\tsmbd\nState:\tS (sleeping)\nPPid:\t1\nUid:\t0\t0\t0\t0\nGid:\tnone\n");
    ZUVLPROCINFO *info = nullptr;
    EXPECT_EQ(ZUVLCProcGetByPid(child.pid, &info), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_SIGNAL_OR_TIMES);
    // A failure hands out no half-filled record, so there is nothing to free.
    EXPECT_EQ(info, nullptr);
    auto texts = SyslogTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.back().find(" Fail to parse Gid from Gid:\tnone[0x8100 "), std::string::npos) << texts.back();

    EXPECT_EQ(ZUVLCProcGetByPid(0, &info), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_EQ(ZUVLCProcGetByPid(getpid(), nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_EQ(ZUVLCProcGetByPid(999999, &info), -1);
    EXPECT_NE(ZUVLCErrGet(), 0);
}

TEST(ProcModuleIsLoad, TellsLoadedMissingAndOddEntries)
{
    MakeDirs("/sys/module/zuvo_usb");
    WriteFile("/sys/module/not_a_dir", "");
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCProcModuleIsLoad("zuvo_usb"), 1);
    EXPECT_EQ(ZUVLCProcModuleIsLoad("zuvo_absent"), 0);
    // A module that is not loaded is an ordinary answer and leaves the error code clear.
    EXPECT_EQ(ZUVLCErrGet(), 0);
    // An entry that is not a folder is neither "loaded" nor "missing" and gets -1 as a third
    // answer.
    EXPECT_EQ(ZUVLCProcModuleIsLoad("not_a_dir"), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_NOT_DIRECTORY);
    EXPECT_EQ(ZUVLCProcModuleIsLoad(""), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_EQ(ZUVLCProcModuleIsLoad(nullptr), -1);
}

namespace {

// Two daemon lines match "smbd", 812 and 850; the two grep lines between them contain it as well
// and must not count, whether grep stands bare or with its path.
const char kListing[] = "  PID USER       VSZ STAT COMMAND\n"
                        "    1 root      1212 S    /sbin/init\n"
                        "  812 root      5120 S    /usr/sbin/smbd -D\n"
                        "  840 root      2100 S    grep smbd\n"
                        "  841 root      2100 S    /bin/grep 'smbd'\n"
                        "  850 root      5120 S    /usr/sbin/smbd -F\n"
                        "  900 admin     3000 S    /usr/bin/it's-mine --flag\n";

} // namespace

TEST(ProcPs, CountsMatchingLinesButNotGrepsAndStoresTheFirstPids)
{
    InstallTool("/bin/ps", ToolAnswer(kListing));
    int pids[4] = {};
    // The limit of 1 bounds the pids stored, not the lines counted: the result is 2 and pids[1]
    // stays untouched.
    EXPECT_EQ(ZUVLCPs("smbd", pids, 1), 2);
    EXPECT_EQ(pids[0], 812);
    EXPECT_EQ(pids[1], 0);
    EXPECT_EQ(ZUVLCPs("smbd", pids, 4), 2);
    EXPECT_EQ(pids[1], 850);

    // A name is matched as it stands, never seen by a shell.
    EXPECT_EQ(ZUVLCPs("it's-mine", pids, 4), 1);
    EXPECT_EQ(pids[0], 900);
    // As plain text the name is in no line, so the count is 0; the quotes would end a quoted shell
    // word and let the touch run.
    EXPECT_EQ(ZUVLCPs("'; touch /tmp/pwned; '", pids, 4), 0);
    EXPECT_FALSE(Exists("/tmp/pwned"));
    for (const ToolCall &call : ToolCalls("/bin/ps")) {
        EXPECT_EQ(call.args, std::vector<std::string>{"-Iwww"});
    }

    EXPECT_EQ(ZUVLCProcIsProcAlive("smbd"), 1);
    EXPECT_EQ(ZUVLCProcIsProcAlive("nmbd"), 0);
    // Null also gives 0, so the error code is what tells it from a process that is not running.
    EXPECT_EQ(ZUVLCProcIsProcAlive(nullptr), 0);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(ProcIsRunning, LooksAtTheShortListingWithoutGreps)
{
    InstallTool("/bin/ps", ToolAnswer(kListing));
    EXPECT_EQ(ZUVLCProcIsRunning("smbd"), 1);
    EXPECT_EQ(ZUVLCProcIsRunning("/sbin/init"), 1);
    EXPECT_EQ(ZUVLCProcIsRunning("nmbd"), 0);
    // Asks ps with plain -I, where ZUVLCPs passes -Iwww.
    EXPECT_EQ(ToolCalls("/bin/ps").back().args, std::vector<std::string>{"-I"});

    // With nothing but a grep line the name counts as not running.
    InstallTool("/bin/ps", ToolAnswer("  PID COMMAND\n  840 grep smbd\n"));
    EXPECT_EQ(ZUVLCProcIsRunning("smbd"), 0);
}

// The daemon whose name was checked is the one signalled, even when its pid file is rewritten right after the
// check to name another process.
TEST(ProcSignalDaemon, SignalsThePidThatWasChecked)
{
    SignalRecorder daemon{"/var/run/named.pid", "named"};
    // Static, so the hook's lambda can reach it without a capture.
    static SignalRecorder *other;
    SignalRecorder stranger{"/tmp/stranger.pid", "stranger"};
    other = &stranger;
    // The hook acts at the point after the name check and rewrites the pid file to name the
    // stranger. Code that read the file again before signalling would hit the wrong process.
    zuvo::platform::RacePointHookSet([](const char *point, const char *path) {
        if (std::string_view(point) == zuvo::platform::kRaceSignalDaemonCheck) {
            WriteFile(path, std::to_string(other->Pid()) + "\n");
        }
    });
    EXPECT_EQ(zuvo::core::SignalDaemonByPidFile("/var/run/named.pid", "named", SIGHUP), 0);
    // Taken out before the second part, where the pid file has to keep its content.
    zuvo::platform::RacePointHookSet(nullptr);
    EXPECT_EQ(daemon.ReceivedSoFar(), std::vector<int>{SIGHUP});
    EXPECT_EQ(stranger.ReceivedSoFar(), std::vector<int>{});

    // A pid file naming a live process of another name signals nothing.
    ZUVLCErrSet(0);
    // The process is alive but is called "stranger", so a live pid alone is not enough; the error
    // is the same as for a pid file that cannot be used.
    EXPECT_EQ(zuvo::core::SignalDaemonByPidFile("/tmp/stranger.pid", "named", SIGHUP), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
    EXPECT_EQ(stranger.ReceivedSoFar(), std::vector<int>{});
}
