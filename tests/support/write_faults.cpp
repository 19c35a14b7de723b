/*
 * Makes writes fail for real through a filled tmpfs, a read-only bind mount or a file-size limit.
 * The limit is set inside a forked child and ends with it, while the mounts are still in place
 * when their functions return. A failed bind mount, filler or fork aborts the program, so no test
 * goes on without its fault.
 */
#include "tests/support/write_faults.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/sandbox.h"

namespace zuvo::test {

namespace {

[[noreturn]] void Fail(const std::string &what)
{
    std::fprintf(stderr, "write faults: %s: %s\n", what.c_str(), std::strerror(errno));
    std::abort();
}

int WaitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // A child ended by a signal has no exit code; -1 lies outside 0..255 and cannot be mistaken
    // for one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

void MountFullVolume(const std::string &dir, const std::vector<std::pair<std::string, std::string>> &files)
{
    size_t total = 0;
    for (const auto &f : files) {
        total += f.second.size();
    }
    // The spare 256 KiB covers the rounding to whole pages, as even a 10-byte file takes a full
    // page; the filler then uses up what is left.
    MountTmpfs(dir, total + 256 * 1024);
    for (const auto &f : files) {
        WriteFile(dir + "/" + f.first, f.second);
    }
    int fd = open((dir + "/.filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Fail("create filler");
    }
    static char block[4096];
    // Each size is written until a write fails or falls short, then half of it is tried, from 4096
    // down to 1, so the last free bytes go as well.
    for (size_t chunk = sizeof block; chunk > 0; chunk /= 2) {
        while (write(fd, block, chunk) == static_cast<ssize_t>(chunk)) {
        }
    }
    close(fd);
}

void BindReadOnly(const std::string &dir)
{
    // Linux ignores the read-only flag on the first bind, so a remount has to set it. Only this
    // mount point becomes read-only.
    if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        Fail("bind read-only " + dir);
    }
}

int RunInChild(const std::function<int()> &body)
{
    // The child inherits unflushed output, which would appear twice if body flushed it.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        Fail("fork");
    }
    if (pid == 0) {
        // _exit skips the exit handlers and static destructors copied from the parent, and body's
        // own buffered output. The mask turns 256 into 0 and -1 into 255.
        _exit(body() & 0xFF);
    }
    return WaitFor(pid);
}

int RunWithFileSizeLimit(unsigned long maxBytes, const std::function<int()> &body)
{
    return RunInChild([&] {
        // Ignored, the signal no longer kills the child, and the write fails with EFBIG instead.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{maxBytes, maxBytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 250;
        }
        return body();
    });
}

std::vector<std::string> TemporaryFilesIn(const std::string &dir)
{
    std::vector<std::string> found;
    for (const std::string &name : ListDir(dir)) {
        size_t dot = name.rfind('.');
        // A dot and six characters make 7: "conf.Ab12Cd" has 11 characters with the dot at 4. dot
        // > 0 leaves out hidden names such as ".bashrc". The six characters are not checked, so
        // "a.backup" counts too.
        if (dot != std::string::npos && dot > 0 && name.size() - dot == 7) {
            found.push_back(name);
        }
    }
    return found;
}

} // namespace zuvo::test
