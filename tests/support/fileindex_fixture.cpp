/*
 * Plays the file-index daemon on a Unix socket and prepares the shell and support keys that
 * indexing needs. A background thread accepts one client at a time, reads its record, stores it as
 * a notice and sends the fixed answer. The test reads the notices from its own thread, so a mutex
 * guards the list, and an atomic flag ends the thread.
 */
#include "tests/support/fileindex_fixture.h"

#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"

namespace zuvo::test {

namespace {

constexpr char kSocket[] = "/tmp/fileindexd.sck";

// Returns false on end of input or error, but *pGot still tells how many bytes came before that.
bool ReadFull(int fd, char *buf, size_t size, size_t *pGot)
{
    *pGot = 0;
    while (*pGot < size) {
        ssize_t n = read(fd, buf + *pGot, size - *pGot);
        if (n <= 0) {
            return false;
        }
        *pGot += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

FileIndexDaemon::FileIndexDaemon(int32_t answer) : answer_(answer)
{
    // A socket file left at this path would make bind fail, so it is removed first.
    unlink(kSocket);
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, kSocket, sizeof(addr.sun_path) - 1);
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0 ||
        listen(listenFd_, 8) != 0) {
        std::abort();
    }
    // Started last, when the socket already listens, so a client can connect as soon as the
    // constructor returns.
    thread_ = std::thread([this] { Serve(); });
}

FileIndexDaemon::~FileIndexDaemon()
{
    stop_ = true;
    // The thread polls the listening socket, so it must have ended before that descriptor is
    // closed.
    thread_.join();
    close(listenFd_);
    unlink(kSocket);
}

void FileIndexDaemon::Serve()
{
    while (!stop_) {
        struct pollfd p = {listenFd_, POLLIN, 0};
        // The 20 ms limit bounds how long an idle thread takes to notice stop_.
        if (poll(&p, 1, 20) <= 0) {
            continue;
        }
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        char record[600] = {};
        size_t got = 0;
        ReadFull(fd, record, 500, &got);
        FileIndexNotice notice;
        notice.bytes = got;
        // The operation is the first 4 bytes in host byte order, and the name ends at a NUL or at
        // the last byte received. A record under 4 bytes is still stored, with operation 0 and no
        // name.
        if (got >= 4) {
            std::memcpy(&notice.op, record, 4);
            notice.name.assign(record + 4, strnlen(record + 4, got - 4));
        }
        {
            // Stored before the answer is sent, so a client that has its answer can count on the
            // notice being in Notices().
            std::lock_guard<std::mutex> lock(mutex_);
            notices_.push_back(notice);
        }
        if (write(fd, &answer_, sizeof(answer_)) != sizeof(answer_)) {
            // The client went away; nothing to answer.
        }
        close(fd);
    }
}

std::vector<FileIndexNotice> FileIndexDaemon::Notices()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return notices_;
}

void InstallFileIndexShell()
{
    InstallScriptTool("/usr/zuvo/bin/sqlite3", "exec /usr/bin/sqlite3 \"$@\"");
    WriteFile("/usr/zuvo/etc.defaults/fileindex.sql",
              "CREATE TABLE files (path TEXT PRIMARY KEY, mtime INTEGER);\n");
}

void SetIndexSupport(bool fileIndex, bool media)
{
    SetDefaultsKey("supportfileindex", fileIndex ? "yes" : "no");
    for (const char *key : {"supportphoto", "supportmediaservice", "supportvideoquay", "supportphotopersonal"}) {
        SetDefaultsKey(key, media ? "yes" : "no");
    }
}

} // namespace zuvo::test
