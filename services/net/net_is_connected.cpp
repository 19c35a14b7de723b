// 1 when a TCP connection to the host on the port could be made, each address given timeoutSec seconds:
// the addresses of the name through DNS first, then those a NetBIOS lookup gives. Else 0.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/select.h>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "services/net/net_internal.h"

using namespace zuvo::services::net;

namespace {

// Connects sock (made non-blocking) to the address. A connection still in progress counts once select
// reports it finished without error; the peer then gets one zero byte.
bool TryConnect(zuvo::core::UniqueFd &sock, int family, int type, int protocol, const struct sockaddr *addr,
                socklen_t cbAddr, int timeoutSec)
{
    sock.reset(socket(family, type | SOCK_CLOEXEC, protocol));
    if (!sock) {
        return false;
    }
    int flags = fcntl(sock.get(), F_GETFL);
    if (flags < 0 || fcntl(sock.get(), F_SETFL, flags | O_NONBLOCK) < 0) {
        return false;
    }
    if (connect(sock.get(), addr, cbAddr) == 0) {
        return true;
    }
    if (errno != EINPROGRESS || sock.get() >= FD_SETSIZE) {
        return false;
    }
    fd_set rset, wset, eset;
    FD_ZERO(&rset);
    FD_SET(sock.get(), &rset);
    wset = rset;
    eset = rset;
    struct timeval tv {};
    tv.tv_sec = timeoutSec < 0 ? 0 : timeoutSec;
    if (select(sock.get() + 1, &rset, &wset, &eset, &tv) <= 0 ||
        ZUVLNetConnectIsDone(sock.get(), &rset, &wset, &eset) != 1) {
        return false;
    }
    const char zero = 0;
    (void)send(sock.get(), &zero, 1, MSG_NOSIGNAL);
    return true;
}

} // namespace

int ZUVLNetIsConnected(const char *szHost, int port, int timeoutSec)
{
    if (szHost == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad parameter, szHost is NULL", __FILE_NAME__, __LINE__);
        return 0;
    }
    zuvo::core::UniqueFd sock;
    const std::string service = std::to_string(port);
    struct addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo *list = nullptr;
    bool connected = false;
    if (getaddrinfo(szHost, service.c_str(), &hints, &list) == 0) {
        for (struct addrinfo *ai = list; ai != nullptr && !connected; ai = ai->ai_next) {
            connected = TryConnect(sock, ai->ai_family, ai->ai_socktype, ai->ai_protocol, ai->ai_addr,
                                   ai->ai_addrlen, timeoutSec);
        }
        freeaddrinfo(list);
    }
    if (!connected) {
        std::string output;
        if (NmbToolRun(szHost, output)) {
            NmbOutputParse(output, szHost, [&](const std::string &word) {
                struct sockaddr_in sin {};
                sin.sin_family = AF_INET;
                sin.sin_port = htons(static_cast<uint16_t>(port));
                if (inet_pton(AF_INET, word.c_str(), &sin.sin_addr) != 1) {
                    return true;
                }
                connected = TryConnect(sock, AF_INET, SOCK_STREAM, 0, reinterpret_cast<struct sockaddr *>(&sin),
                                       sizeof sin, timeoutSec);
                return !connected;
            });
        }
    }
    return connected ? 1 : 0;
}
