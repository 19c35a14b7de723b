// The addresses of a name: through DNS (with the port, or none for -1), else, for a name without '.' or ':',
// through NetBIOS. At most nMax are stored; with fCountAll every further one is counted. Returns the count.
#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

#include "services/net/net_internal.h"

using namespace zuvo::services::net;

int ZUVLNetNmbLookupRun(const char *szName, int port, ZUVO_NET_ADDR *pAddr, int nMax, int fCountAll)
{
    if (szName == nullptr) {
        return 0;
    }
    if (pAddr == nullptr || nMax < 0) {
        nMax = 0;
    } else {
        std::memset(pAddr, 0, sizeof *pAddr * static_cast<size_t>(nMax));
    }
    int n = 0;
    // Stores one more address while room is left; false once nothing further is to be counted.
    auto take = [&](const char *text, int family) {
        if (n < nMax) {
            std::snprintf(pAddr[n].szAddr, sizeof pAddr[n].szAddr, "%s", text);
            pAddr[n].family = family;
        } else if (!fCountAll) {
            return false;
        }
        n++;
        return true;
    };

    struct addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    const std::string service = std::to_string(port);
    struct addrinfo *list = nullptr;
    if (getaddrinfo(szName, port == -1 ? nullptr : service.c_str(), &hints, &list) == 0) {
        for (struct addrinfo *ai = list; ai != nullptr; ai = ai->ai_next) {
            char text[INET6_ADDRSTRLEN] = {};
            const void *where = nullptr;
            if (ai->ai_family == AF_INET) {
                where = &reinterpret_cast<const struct sockaddr_in *>(ai->ai_addr)->sin_addr;
            } else if (ai->ai_family == AF_INET6) {
                where = &reinterpret_cast<const struct sockaddr_in6 *>(ai->ai_addr)->sin6_addr;
            } else {
                continue;
            }
            if (inet_ntop(ai->ai_family, where, text, sizeof text) == nullptr) {
                continue;
            }
            if (!take(text, ai->ai_family)) {
                break;
            }
        }
        freeaddrinfo(list);
    }
    if (n > 0 || std::strpbrk(szName, ".:") != nullptr) {
        return n;
    }
    std::string output;
    if (NmbToolRun(szName, output)) {
        NmbOutputParse(output, szName, [&](const std::string &word) { return take(word.c_str(), AF_INET); });
    }
    return n;
}
