// Fixture helpers of the crontab and task-scheduler tests: a stand-in crond that counts the SIGHUPs it is sent.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "zuvosched/sched_task.h"

namespace zuvo::test {

// A task record of the tests' own: zero-filled, without any backend's defaults.
struct TaskFree {
    void operator()(ZUVO_SCHED_TASK *p) const { std::free(p); }
};
using Task = std::unique_ptr<ZUVO_SCHED_TASK, TaskFree>;
inline Task ZeroTask()
{
    return Task(static_cast<ZUVO_SCHED_TASK *>(std::calloc(1, sizeof(ZUVO_SCHED_TASK))));
}

// A child process standing in for crond: its pid is written to "/var/run/crond.pid" (unless told otherwise), and
// it counts every SIGHUP it takes. Signals are held pending until it is asked, so a count read after a call
// includes every signal that call sent; two SIGHUPs sent between two readings count once.
class CrondHelper {
public:
    explicit CrondHelper(bool writePidFile = true);
    ~CrondHelper();
    CrondHelper(const CrondHelper &) = delete;
    CrondHelper &operator=(const CrondHelper &) = delete;

    pid_t Pid() const { return pid_; }
    // Number of SIGHUPs taken so far.
    int Hups();

private:
    pid_t pid_ = -1;
    int sock_ = -1;
};

// A plug-in script at path that declares version on "--sdk-mod-ver" and otherwise appends to "/tmp/hook.<tag>"
// one record per run: its phase argument and its RESULT, ORG_* and NEW_* variables.
void WriteTaskHookScript(const std::string &path, const std::string &version, const std::string &tag);
struct HookRun {
    std::string phase; // "--pre" or "--post"
    std::map<std::string, std::string> vars;
};
// The runs recorded under tag, in the order they happened.
std::vector<HookRun> HookRuns(const std::string &tag);

} // namespace zuvo::test
