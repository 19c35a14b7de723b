// Kill sweeps: a program run under the real strace, killed with SIGKILL at the N-th invocation of one system
// call, for every N up to the number of such calls in an uninterrupted run. Whatever the killed run left
// behind (children still running, the processes they started) is ended before the next run starts.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zuvo::test {

// How one run ended.
struct SweepRun {
    int exitCode = -1;  // exit status, -1 when killed by a signal
    int signal = 0;
    bool timedOut = false;
};

// Runs argv to its end, with at most timeoutSeconds; stdout and stderr go to files under "/.sandbox", away
// from the appliance's own folders. Afterwards every process it left is ended.
SweepRun RunToEnd(const std::vector<std::string> &argv, int timeoutSeconds = 120);

// Counts the invocations of each of calls in an uninterrupted run of argv: of the program alone, or with
// follow of each process it starts as well (then the highest count of any one process, since strace counts
// the N-th invocation in each traced process). *pRun receives how the run ended.
std::map<std::string, int> CountCalls(const std::vector<std::string> &argv, const std::vector<std::string> &calls,
                                      bool follow, SweepRun *pRun = nullptr);

// Runs argv under strace, which kills it (and with follow each traced process) at its n-th invocation of
// call; then ends every process the run left.
SweepRun RunKilledAt(const std::vector<std::string> &argv, const std::string &call, int n, bool follow,
                     int timeoutSeconds = 120);

// Runs argv under strace, which fails (and with follow each traced process) its n-th invocation of call with
// error (a name such as "EIO"), as a full or failing disk would; then ends every process the run left.
SweepRun RunFailedAt(const std::vector<std::string> &argv, const std::string &call, int n, const std::string &error,
                     bool follow, int timeoutSeconds = 120);

// The same with every invocation of call from the n-th on failing, as on a volume that turned read-only.
SweepRun RunFailedFrom(const std::vector<std::string> &argv, const std::string &call, int n, const std::string &error,
                       bool follow, int timeoutSeconds = 120);

// True when the environment asks for the whole sweep (ZUVO_KILL_SWEEP=all, as `make fuzz` does).
bool WholeSweep();

// The N to sweep for a call made count times: every N when the environment asks for the whole sweep
// (ZUVO_KILL_SWEEP=all, as `make fuzz` does), else a sample of about `sample` of them, evenly spread and
// holding the first and the last (a sample of one: the middle one).
std::vector<int> SweepPoints(int count, int sample);

// False for a point (the n-th invocation of call) that ZUVO_SWEEP_POINT, when set ("unlink #2", or "unlink" for
// every point of the call), does not name: a point of a sweep run alone while a fault is looked into.
bool PointWanted(const std::string &call, int n);

// Fails the running case when any point failed, with their number and every one of them listed.
void ExpectNoFailedPoints(const std::vector<std::string> &failed);

// The differences of two trees of files (path: content), by path: what is missing, differs or is extra in got.
// A differing file shows the first shownBytes of both contents, or with 0 only their sizes.
std::string TreeDifferences(const std::map<std::string, std::string> &want,
                            const std::map<std::string, std::string> &got, size_t shownBytes = 0);

// What the last run printed on its standard error.
std::string SweepErrors();

// The processes of the sandbox apart from this one, its first process and the syslog capture (each a
// "pid command" text), so that a test can show that nothing of a killed run is still running.
std::vector<std::string> StrayProcesses();

}  // namespace zuvo::test
