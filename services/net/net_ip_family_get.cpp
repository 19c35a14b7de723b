// AF_INET when the text is an IPv4 address, AF_INET6 when it is an IPv6 address, else 0.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "zuvoservices/net.h"

int ZUVLNetIPFamilyGet(const char *szIP)
{
    if (szIP == nullptr) {
        return 0;
    }
    unsigned char buf[sizeof(struct in6_addr)];
    if (inet_pton(AF_INET, szIP, buf) == 1) {
        return AF_INET;
    }
    if (inet_pton(AF_INET6, szIP, buf) == 1) {
        return AF_INET6;
    }
    return 0;
}
