/*
 * Runs a program to its end, or under strace with a system call made to kill it or fail, so that a
 * test can check what each interruption leaves behind. A sweep first counts the calls of an
 * undisturbed run with CountCalls, picks invocation numbers with SweepPoints, and then repeats the
 * run once per number. Every run goes through Launch, which also ends whatever processes the run
 * left. Runs share fixed output files under "/.sandbox" and the list of kept children, so they
 * must go one at a time.
 */
#include "tests/support/kill_sweep.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/sandbox.h"

namespace zuvo::test {

namespace {

constexpr char kStrace[] = "/usr/bin/strace";
// The leak checker cannot work in a traced process, and a killed process has no say on its leaks anyway.
constexpr char kNoLeakCheck[] = "ASAN_OPTIONS=detect_leaks=0";

// The parent process id of pid, or -1.
pid_t ParentOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or a ")", so the last ")"
    // is the one that counts. In "12 (a b) S 7" the text two characters on is "S 7": the state,
    // then the parent.
    size_t close = text.rfind(')');
    if (close == std::string::npos || close + 4 > text.size()) {
        return -1;
    }
    std::istringstream rest(text.substr(close + 2));
    char state;
    pid_t ppid = -1;
    rest >> state >> ppid;
    return ppid;
}

std::vector<pid_t> Pids()
{
    std::vector<pid_t> pids;
    DIR *dir = opendir("/proc");
    while (dirent *e = dir ? readdir(dir) : nullptr) {
        char *end;
        long pid = std::strtol(e->d_name, &end, 10);
        // Only names that are numbers throughout are processes; "self" stops the conversion at its
        // first letter.
        if (*end == '\0' && pid > 0) {
            pids.push_back(static_cast<pid_t>(pid));
        }
    }
    if (dir) {
        closedir(dir);
    }
    return pids;
}

// The children this process had before the first sweep run (the syslog capture of the sandbox): never ended.
std::vector<pid_t> &KeptChildren()
{
    static std::vector<pid_t> kept;
    return kept;
}

bool Kept(pid_t pid)
{
    return std::find(KeptChildren().begin(), KeptChildren().end(), pid) != KeptChildren().end();
}

// Orphans of a killed run (a copy or a decompression it started, in a session of its own or not) are
// reparented to this process, so that each can be ended and reaped here.
void BecomeSubreaper()
{
    static bool done = false;
    if (!done) {
        // The list is taken before this process adopts anything and before Launch forks, so
        // neither a run nor its orphans can get into it. Children started after the first call are
        // not kept, and EndChildren kills them.
        for (pid_t pid : Pids()) {
            if (ParentOf(pid) == getpid()) {
                KeptChildren().push_back(pid);
            }
        }
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        done = true;
    }
}

// Works in rounds because killing a process hands its own children to this one, where only the
// next look at "/proc" finds them. A killed child still counts until it is reaped, so the early
// return means a round saw none left. After 100 rounds, about 0.2 seconds of sleeping, it gives
// up.
void EndChildren()
{
    for (int round = 0; round < 100; ++round) {
        bool any = false;
        for (pid_t pid : Pids()) {
            if (ParentOf(pid) == getpid() && !Kept(pid)) {
                kill(pid, SIGKILL);
                any = true;
            }
        }
        for (pid_t pid : Pids()) {
            if (ParentOf(pid) == getpid() && !Kept(pid)) {
                // Does not block, since a child just killed may not have ended yet; a later round
                // reaps it.
                waitpid(pid, nullptr, WNOHANG);
            }
        }
        if (!any) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Returns how the program ended: an exit code, a signal or a timeout. The program is started by
// path without a search of PATH, so the first element of argv must be a full path. A failed start
// shows as exit code 127.
SweepRun Launch(const std::vector<std::string> &argv, int timeoutSeconds)
{
    BecomeSubreaper();
    pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return {};
    }
    if (pid == 0) {
        // A process group of its own lets the parent kill the whole run by its negative id without
        // hitting the test itself.
        setpgid(0, 0);
        int in = open("/dev/null", O_RDONLY);
        int out = open("/.sandbox/sweep.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open("/.sandbox/sweep.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char *> args;
        for (const std::string &a : argv) {
            args.push_back(const_cast<char *>(a.c_str()));
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    SweepRun run;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            run.timedOut = true;
            // The group kill fails if the child has not yet reached setpgid; the second kill
            // covers that moment. The wait may then block, as SIGKILL cannot be ignored.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The leader is gone, but members of its group may still run. Those that moved to another
    // group or session are left to EndChildren.
    kill(-pid, SIGKILL);
    EndChildren();
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    return run;
}

std::string Join(const std::vector<std::string> &calls)
{
    std::string all;
    for (const std::string &c : calls) {
        all += (all.empty() ? "" : ",") + c;
    }
    return all;
}

} // namespace

// An empty result means equal trees. The first pass finds missing and differing paths, the second
// the extra ones. With shownBytes 0 a difference gives the two sizes only, otherwise up to that
// many bytes of each content.
std::string TreeDifferences(const std::map<std::string, std::string> &want,
                            const std::map<std::string, std::string> &got, size_t shownBytes)
{
    std::string out;
    for (const auto &[path, content] : want) {
        auto it = got.find(path);
        if (it == got.end()) {
            out += "  missing " + path + "\n";
        } else if (it->second != content && shownBytes == 0) {
            out += "  differs " + path + " (" + std::to_string(content.size()) + " bytes wanted, " +
                   std::to_string(it->second.size()) + " found)\n";
        } else if (it->second != content) {
            out += "  differs " + path + ":\n" + content.substr(0, shownBytes) + "  --- found ---\n" +
                   it->second.substr(0, shownBytes) + "\n";
        }
    }
    for (const auto &[path, content] : got) {
        if (want.count(path) == 0) {
            out += "  extra   " + path + "\n";
        }
    }
    return out;
}

// Each launch truncates the file, so this is the error output of the latest run alone, with any
// messages of strace mixed in.
std::string SweepErrors()
{
    return Exists("/.sandbox/sweep.err") ? ReadFile("/.sandbox/sweep.err") : "";
}

SweepRun RunToEnd(const std::vector<std::string> &argv, int timeoutSeconds)
{
    return Launch(argv, timeoutSeconds);
}

// Gives for each call the highest count in any single process, not the sum: 3 in one process and 5
// in another give 5. strace numbers the invocations for an injection per process as well, so 5 is
// the last point that can be hit.
std::map<std::string, int> CountCalls(const std::vector<std::string> &argv, const std::vector<std::string> &calls,
                                      bool follow, SweepRun *pRun)
{
    const char *trace = "/.sandbox/sweep.trace";
    std::vector<std::string> args = {kStrace, "-qq", "-E", kNoLeakCheck, "-o", trace, "-e", "trace=" + Join(calls)};
    if (follow) {
        args.push_back("-f");
    }
    args.insert(args.end(), argv.begin(), argv.end());
    SweepRun run = Launch(args, 300);
    if (pRun != nullptr) {
        *pRun = run;
    }
    std::map<std::string, std::map<std::string, int>> perProcess;
    std::ifstream in(trace);
    // With -f a line starts with the process id, as in "123 openat(", and without it the id group
    // stays empty and all lines fall to one process. The "resumed" half of an interrupted call
    // does not match, so such a call counts once.
    static const std::regex line("^(?:([0-9]+) +)?([a-z0-9_]+)\\(");
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_search(l, m, line)) {
            ++perProcess[m[2]][m[1]];
        }
    }
    std::map<std::string, int> counts;
    for (const std::string &c : calls) {
        int most = 0;
        // A call that never appeared gets an empty map here and so a count of 0, for which
        // SweepPoints gives no points.
        for (const auto &[pid, n] : perProcess[c]) {
            most = std::max(most, n);
        }
        counts[c] = most;
    }
    return counts;
}

namespace {

// Runs argv under strace, which does what (an inject option's action) at the invocations of call that when
// names ("3", or "3+" for the third and every later one).
SweepRun RunInjected(const std::vector<std::string> &argv, const std::string &call, const std::string &what,
                     const std::string &when, bool follow, int timeoutSeconds)
{
    // For openat, "error=ENOSPC" and "3+" the last option reads
    // "inject=openat:error=ENOSPC:when=3+". strace ends the way its command ended, so the result
    // speaks of argv.
    std::vector<std::string> args = {kStrace, "-qq",
                                     "-E",    kNoLeakCheck,
                                     "-o",    "/dev/null",
                                     "-e",    "trace=" + call,
                                     "-e",    "inject=" + call + ":" + what + ":when=" + when};
    if (follow) {
        args.push_back("-f");
    }
    args.insert(args.end(), argv.begin(), argv.end());
    return Launch(args, timeoutSeconds);
}

} // namespace

SweepRun RunKilledAt(const std::vector<std::string> &argv, const std::string &call, int n, bool follow,
                     int timeoutSeconds)
{
    return RunInjected(argv, call, "signal=SIGKILL", std::to_string(n), follow, timeoutSeconds);
}

// Only invocation n fails, counted from 1: the kernel does not carry out the call and the program
// sees the given error. Later invocations work again, so a retry succeeds.
SweepRun RunFailedAt(const std::vector<std::string> &argv, const std::string &call, int n, const std::string &error,
                     bool follow, int timeoutSeconds)
{
    return RunInjected(argv, call, "error=" + error, std::to_string(n), follow, timeoutSeconds);
}

// The plus sign makes the error last from invocation n onwards, so a retry fails too.
SweepRun RunFailedFrom(const std::vector<std::string> &argv, const std::string &call, int n, const std::string &error,
                       bool follow, int timeoutSeconds)
{
    return RunInjected(argv, call, "error=" + error, std::to_string(n) + "+", follow, timeoutSeconds);
}

bool WholeSweep()
{
    const char *all = std::getenv("ZUVO_KILL_SWEEP");
    return all != nullptr && std::strcmp(all, "all") == 0;
}

// Picks at most sample invocation numbers from 1 to count, with the first and last included once
// sample is 2 or more. A whole sweep takes every number.
std::vector<int> SweepPoints(int count, int sample)
{
    std::vector<int> points;
    if (count <= 0) {
        return points;
    }
    if (WholeSweep()) {
        sample = count;
    }
    if (sample <= 1) {
        // The middle point, rounded up: a count of 5 gives 3 and a count of 1 gives 1.
        return {(count + 1) / 2};
    }
    // Rounding up leaves room for the last point: count 10 and sample 4 give step 4, so 1, 5 and
    // 9, and then 10 is added below.
    int step = count <= sample ? 1 : (count + sample - 2) / (sample - 1);
    for (int n = 1; n <= count; n += step) {
        points.push_back(n);
    }
    if (points.back() != count) {
        points.push_back(count);
    }
    return points;
}

// With the variable unset or empty every point runs. "rename" selects all points of that call,
// "rename #3" just the third.
bool PointWanted(const std::string &call, int n)
{
    const char *only = std::getenv("ZUVO_SWEEP_POINT");
    return only == nullptr || *only == '\0' || call == only || call + " #" + std::to_string(n) == only;
}

std::vector<std::string> StrayProcesses()
{
    // Fills the kept list if no run has done so yet; the children present at that first call are
    // then not reported.
    BecomeSubreaper();
    std::vector<std::string> stray;
    for (pid_t pid : Pids()) {
        if (pid == 1 || pid == getpid() || Kept(pid)) {
            continue; // the sandbox's first process, this test and its syslog capture
        }
        std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
        std::string comm;
        std::getline(in, comm);
        stray.push_back(std::to_string(pid) + " " + comm);
    }
    return stray;
}

// Puts all failed points into one message, each in its own line, so a sweep can go on past its
// first failure.
void ExpectNoFailedPoints(const std::vector<std::string> &failed)
{
    std::string all;
    for (const std::string &p : failed) {
        all += "\n  " + p;
    }
    EXPECT_TRUE(failed.empty()) << failed.size() << " points fail:" << all;
}

}  // namespace zuvo::test
