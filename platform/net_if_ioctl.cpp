/*
 * Answers interface queries from key=value files for interfaces the kernel lacks and passes the
 * others to ioctl. NetIfIoctl takes the interface name out of the request, asks IsStandin, and
 * then either reads the key that belongs to the request or hands the argument on untouched.
 * StandinValue opens the file anew for each key, so nothing is cached between calls.
 */
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/if_vlan.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <string>
#include <sys/ioctl.h>

#include "platform/net.h"
#include "platform/platform.h"

namespace zuvo::platform {

namespace {

// The value of key in the stand-in file of interface name; false when the file or the key is missing.
bool StandinValue(const char *name, const char *key, std::string &value)
{
    std::string path = std::string(kStandinRoot) + "/net/" + name;
    FILE *fp = std::fopen(path.c_str(), "re");
    if (fp == nullptr) {
        return false;
    }
    char line[256];
    size_t cbKey = std::strlen(key);
    bool found = false;
    while (!found && std::fgets(line, sizeof line, fp) != nullptr) {
        // The '=' check keeps a key from matching a longer one that starts the same; for "vlan"
        // the line "vlan=eth0" gives "eth0", and the first match ends the search.
        if (std::strncmp(line, key, cbKey) == 0 && line[cbKey] == '=') {
            value = line + cbKey + 1;
            while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) {
                value.pop_back();
            }
            found = true;
        }
    }
    std::fclose(fp);
    return found;
}

bool IsStandin(const char *name)
{
    if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0 || if_nametoindex(name) != 0) {
        return false;
    }
    std::string path = std::string(kStandinRoot) + "/net/" + name;
    FILE *fp = std::fopen(path.c_str(), "re");
    if (fp == nullptr) {
        return false;
    }
    std::fclose(fp);
    return true;
}

int Fail(int err)
{
    errno = err;
    return -1;
}

int StandinAddr(const char *name, const char *key, struct sockaddr *sa)
{
    std::string value;
    struct in_addr in {};
    if (!StandinValue(name, key, value) || inet_pton(AF_INET, value.c_str(), &in) != 1) {
        return Fail(EADDRNOTAVAIL);
    }
    struct sockaddr_in sin {};
    sin.sin_family = AF_INET;
    sin.sin_addr = in;
    std::memcpy(sa, &sin, sizeof sin);
    return 0;
}

int StandinIfreq(const char *name, unsigned long request, struct ifreq *ifr)
{
    std::string value;
    switch (request) {
    case SIOCGIFFLAGS:
        if (!StandinValue(name, "flags", value)) {
            return Fail(EADDRNOTAVAIL);
        }
        // Base 0 goes by the prefix, so "0x1043" and "4163" store the same flags.
        ifr->ifr_flags = static_cast<short>(std::strtol(value.c_str(), nullptr, 0));
        return 0;
    case SIOCGIFHWADDR: {
        unsigned b[6];
        // All six bytes must parse before the reply is touched; "02:00:00:00:00:0a" puts 10 in
        // sa_data[5].
        if (!StandinValue(name, "hwaddr", value) ||
            std::sscanf(value.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6) {
            return Fail(EADDRNOTAVAIL);
        }
        std::memset(&ifr->ifr_hwaddr, 0, sizeof ifr->ifr_hwaddr);
        ifr->ifr_hwaddr.sa_family = ARPHRD_ETHER;
        for (int i = 0; i < 6; i++) {
            ifr->ifr_hwaddr.sa_data[i] = static_cast<char>(b[i]);
        }
        return 0;
    }
    case SIOCGIFADDR:
        return StandinAddr(name, "addr", &ifr->ifr_addr);
    case SIOCGIFNETMASK:
        return StandinAddr(name, "netmask", &ifr->ifr_netmask);
    default:
        return Fail(EINVAL);
    }
}

}  // namespace

int NetIfIoctl(int sock, unsigned long request, void *arg)
{
    if (arg == nullptr) {
        return Fail(EFAULT);
    }
    // This request carries its own structure, with the name in device1, so it is handled before
    // the argument is taken for an ifreq. Other VLAN commands go to the kernel.
    if (request == SIOCGIFVLAN) {
        auto *vlan = static_cast<struct vlan_ioctl_args *>(arg);
        if (vlan->cmd == GET_VLAN_REALDEV_NAME_CMD && IsStandin(vlan->device1)) {
            std::string value;
            if (!StandinValue(vlan->device1, "vlan", value)) {
                return Fail(EINVAL);
            }
            std::snprintf(vlan->u.device2, sizeof vlan->u.device2, "%s", value.c_str());
            return 0;
        }
        return ioctl(sock, request, arg);
    }
    auto *ifr = static_cast<struct ifreq *>(arg);
    // ifr_name may fill all IFNAMSIZ bytes without a null, so the extra zeroed byte ends the copy.
    char name[IFNAMSIZ + 1] = {};
    std::memcpy(name, ifr->ifr_name, IFNAMSIZ);
    if (IsStandin(name)) {
        return StandinIfreq(name, request, ifr);
    }
    return ioctl(sock, request, arg);
}

}  // namespace zuvo::platform
