/*
 * Stands in for a syslog daemon on a Unix stream socket. Senders connect and write while the
 * kernel queues their connections, and Take later drains the queue and returns one record per
 * connection, in the order they connected. No thread runs in between.
 */
#include "tests/support/syslog_listener.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/support/sandbox.h"

namespace zuvo::test {

SyslogListener::SyslogListener(const std::string &path) : path_(path)
{
    MakeDirs(path.substr(0, path.rfind('/')));
    // A socket file left at the path would make bind fail with EADDRINUSE.
    unlink(path.c_str());
    // Non-blocking applies to the listening socket, so accept4 in Take fails at once when no
    // connection waits, and that ends its loop.
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (fd_ < 0 || bind(fd_, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr) != 0 || listen(fd_, 64) != 0) {
        std::fprintf(stderr, "syslog listener at %s: %s\n", path.c_str(), std::strerror(errno));
        std::exit(1);
    }
}

SyslogListener::~SyslogListener()
{
    close(fd_);
    unlink(path_.c_str());
}

std::vector<std::string> SyslogListener::Take()
{
    std::vector<std::string> records;
    for (;;) {
        int conn = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) {
            break;
        }
        std::string bytes;
        char buf[4096];
        ssize_t n;
        // On Linux the accepted socket does not inherit the non-blocking flag, so read waits until
        // the sender closes its end; one that stays connected holds Take up.
        while ((n = read(conn, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0) {
                bytes.append(buf, static_cast<size_t>(n));
            }
        }
        close(conn);
        records.push_back(std::move(bytes));
    }
    return records;
}

} // namespace zuvo::test
