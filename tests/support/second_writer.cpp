#include "tests/support/second_writer.h"

#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/race_point.h"
#include "zuvocore/lock.h"

namespace zuvo::test {

namespace {

std::string gPoint;
std::string gPath;
std::function<int()> gBody;
pid_t gParent = -1;
pid_t gChild = -1;
int gToParent = -1; // read end: the child waits, or (end of file) has finished
int gToChild = -1;  // write end: closed when the child may go on
int gChildGo = -1;  // the child's read end

void ChildWait(unsigned long long)
{
    static bool told = false;
    if (told) {
        return;
    }
    told = true;
    char c = 'w';
    (void)!write(gToParent, &c, 1);
    (void)!read(gChildGo, &c, 1);
}

void Hook(const char *point, const char *path)
{
    if (getpid() != gParent || gChild != -1 || gPoint != point || gPath != path) {
        return;
    }
    int up[2];
    int down[2];
    if (pipe(up) != 0 || pipe(down) != 0) {
        return;
    }
    gChild = fork();
    if (gChild == 0) {
        zuvo::platform::RacePointHookSet(nullptr);
        // A process of its own holds none of the parent's locks: the inherited streams would let it pass them.
        ZUVLCFileLockCloseAll();
        close(up[0]);
        close(down[1]);
        gToParent = up[1];
        gChildGo = down[0];
        zuvo::platform::SleepHookSet(ChildWait);
        _exit(gBody());
    }
    close(up[1]);
    close(down[0]);
    gToParent = up[0];
    gToChild = down[1];
    char c;
    (void)!read(gToParent, &c, 1);
}

} // namespace

void SecondWriterAt(const char *point, const std::string &path, std::function<int()> body)
{
    gPoint = point;
    gPath = path;
    gBody = std::move(body);
    gParent = getpid();
    gChild = -1;
    zuvo::platform::RacePointHookSet(Hook);
}

int SecondWriterFinish()
{
    zuvo::platform::RacePointHookSet(nullptr);
    if (gChild <= 0) {
        return -1;
    }
    close(gToChild);
    int status = 0;
    const bool exited = waitpid(gChild, &status, 0) == gChild && WIFEXITED(status);
    close(gToParent);
    gChild = -1;
    return exited ? WEXITSTATUS(status) : -1;
}

} // namespace zuvo::test
