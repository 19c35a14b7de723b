/*
 * Lets a test put objects owned by another user at paths of its choice, by bind-mounting those the
 * launcher left under "/.foreign". A test first asks whether the object is there, then plants it,
 * or calls the matching skip function when it is not. For the listener, the test can afterwards
 * read which connections reached it, with this code's own probe taken out.
 */
#include "tests/support/foreign_file.h"

#include <cstdint>
#include <cstring>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/sandbox.h"

namespace zuvo::test {

namespace {

// Looks at the object itself, not at a symlink's target, and wants both the right type and an
// owner other than the caller.
bool ForeignOfKind(const char *path, mode_t kind)
{
    struct stat st;
    return lstat(path, &st) == 0 && (st.st_mode & S_IFMT) == kind && st.st_uid != getuid();
}

void BindAt(const char *what, const std::string &path)
{
    // A bind mount needs a target that exists. An empty regular file serves for a FIFO or a socket
    // too, since only folder and non-folder must match.
    if (!Exists(path)) {
        WriteFile(path, "");
    }
    // A failed assertion returns from this helper alone; the calling test runs on unless it checks
    // for a fatal failure.
    ASSERT_EQ(mount(what, path.c_str(), nullptr, MS_BIND, nullptr), 0) << path;
}

} // namespace

bool HaveForeignFile()
{
    struct stat st;
    return stat(kForeignFile, &st) == 0 && st.st_uid != getuid();
}

void SkipWithoutForeignFile()
{
    if (!HaveForeignFile()) {
        // Returns from this function only, so the calling test goes on after it and keeps its
        // skipped mark.
        GTEST_SKIP() << "the row of another user's file did not run: it needs the launcher to run as the real root";
    }
}

void SkipWithoutForeignDir()
{
    if (!HaveForeignDir()) {
        GTEST_SKIP() << "the row of another user's folder did not run: it needs the launcher to run as the real root";
    }
}

void PlantForeignFile(const std::string &path)
{
    BindAt(kForeignFile, path);
}

bool HaveForeignDir()
{
    struct stat st;
    return stat(kForeignDir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid != getuid();
}

void PlantForeignDir(const std::string &path)
{
    MakeDirs(path);
    ASSERT_EQ(mount(kForeignDir, path.c_str(), nullptr, MS_BIND, nullptr), 0) << path;
}

bool HaveForeignFifo()
{
    return ForeignOfKind(kForeignFifo, S_IFIFO);
}

void PlantForeignFifo(const std::string &path)
{
    BindAt(kForeignFifo, path);
}

bool HaveForeignListener()
{
    return ForeignOfKind(kForeignListener, S_IFSOCK);
}

void SkipWithoutForeignListener()
{
    if (!HaveForeignListener()) {
        GTEST_SKIP() << "the row of another user's listener did not run: it needs the launcher to run as the real root";
    }
}

void PlantForeignListener(const std::string &path)
{
    BindAt(kForeignListener, path);
}

std::string ForeignListenerGot()
{
    // The listener takes one connection after the other: once it has answered a record of the test's own, it
    // has noted every connection made before it.
    constexpr char kMark[] = "end of the test's look\n";
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, kForeignListener, sizeof(addr.sun_path) - 1);
    char record[500] = {};
    // Copies the 22 characters of the mark without its newline and NUL. The listener adds the
    // newline itself, so its log line equals kMark exactly.
    std::memcpy(record + 4, kMark, sizeof kMark - 2);
    int32_t answer = -1;
    // The full 500 bytes must go out: the listener reads until its buffer is full or the peer
    // closes, so a shorter record would leave both sides waiting for each other.
    bool answered = fd >= 0 && connect(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr) == 0 &&
                    write(fd, record, sizeof record) == static_cast<ssize_t>(sizeof record) &&
                    read(fd, &answer, sizeof answer) == static_cast<ssize_t>(sizeof answer);
    if (fd >= 0) {
        close(fd);
    }
    EXPECT_TRUE(answered) << "the listener did not answer";
    std::string got = Exists(kForeignListenerLog) ? ReadFile(kForeignListenerLog) : "";
    // The log keeps growing, so marks of earlier calls are in it as well and all of them are
    // removed, 23 bytes each, newline included.
    for (size_t mark; (mark = got.find(kMark)) != std::string::npos;) {
        got.erase(mark, sizeof kMark - 1);
    }
    return got;
}

} // namespace zuvo::test
