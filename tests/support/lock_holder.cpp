#include "tests/support/lock_holder.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "zuvocore/lock.h"

namespace zuvo::test {

LockHolder::LockHolder(const std::string &name, int op)
{
    if (ZUVLCFileLockCheckDir() != 0) {
        std::abort();
    }
    int ready[2];
    if (pipe(ready) != 0) {
        std::abort();
    }
    pid_ = fork();
    if (pid_ == 0) {
        const int fd = open(("/tmp/lock/" + name).c_str(), O_RDWR);
        if (fd < 0 || flock(fd, op) != 0) {
            _exit(1);
        }
        const char c = 1;
        (void)!write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    // A holder that could not take the lock proves nothing.
    if (pid_ < 0 || read(ready[0], &c, 1) != 1) {
        std::abort();
    }
    close(ready[0]);
}

LockHolder::~LockHolder()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

} // namespace zuvo::test
