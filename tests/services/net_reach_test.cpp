#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/internal.h"
#include "tests/support/net_fixture.h"
#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvocore/lock.h"
#include "zuvoservices/net.h"

using namespace zuvo::test;
using zuvo::core::UniqueFd;

namespace {

constexpr int kUp = IFF_UP | IFF_BROADCAST | IFF_RUNNING | IFF_MULTICAST;
// Tests put a script with a fixed answer at this path and then count its calls, which shows
// whether the lookup went as far as NetBIOS.
constexpr char kNmb[] = "/usr/zuvo/bin/nmblookup";

// A TCP socket bound to a free loopback port (listening when asked); the port is in *pPort.
UniqueFd BoundSocket(int family, int type, bool listening, int *pPort)
{
    UniqueFd fd(socket(family, type, 0));
    EXPECT_TRUE(fd);
    // Zeroed, so for IPv4 the port stays 0 and the kernel picks a free one.
    struct sockaddr_storage ss {};
    socklen_t cb;
    if (family == AF_INET) {
        auto *sin = reinterpret_cast<struct sockaddr_in *>(&ss);
        sin->sin_family = AF_INET;
        sin->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        cb = sizeof *sin;
    } else {
        auto *sin6 = reinterpret_cast<struct sockaddr_in6 *>(&ss);
        sin6->sin6_family = AF_INET6;
        sin6->sin6_addr = in6addr_loopback;
        // For IPv6 *pPort is also an input: a caller can ask for the port it got for IPv4, or pass
        // 0 for any free one.
        sin6->sin6_port = htons(static_cast<uint16_t>(*pPort));
        cb = sizeof *sin6;
    }
    EXPECT_EQ(bind(fd.get(), reinterpret_cast<struct sockaddr *>(&ss), cb), 0) << std::strerror(errno);
    if (listening) {
        EXPECT_EQ(listen(fd.get(), 4), 0);
    }
    // The chosen port is known only after the bind, so it is read back from the socket.
    EXPECT_EQ(getsockname(fd.get(), reinterpret_cast<struct sockaddr *>(&ss), &cb), 0);
    *pPort = ntohs(family == AF_INET ? reinterpret_cast<struct sockaddr_in *>(&ss)->sin_port
                                     : reinterpret_cast<struct sockaddr_in6 *>(&ss)->sin6_port);
    return fd;
}

TEST(NetHostname, CutAtTheFirstDot)
{
    // Room for 63 characters and the closing NUL. The name of 64 characters below is the shortest
    // that does not fit.
    char buf[64];
    SetHostname("nas.corp.example");
    EXPECT_EQ(ZUVOILnxGetHostname(buf), 1);
    EXPECT_STREQ(buf, "nas");
    SetHostname("zuvo-appliance");
    EXPECT_EQ(ZUVOILnxGetHostname(buf), 1);
    EXPECT_STREQ(buf, "zuvo-appliance");
    SetHostname(".corp");
    // Cutting at the dot leaves nothing. That is reported as 0 with an empty string, apart from
    // the -1 for a failure.
    EXPECT_EQ(ZUVOILnxGetHostname(buf), 0);
    EXPECT_STREQ(buf, "");
    SetHostname(std::string(64, 'n'));
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOILnxGetHostname(buf), -1) << "a name that does not fit";
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_SIGNAL_OR_TIMES);
    EXPECT_EQ(ZUVOILnxGetHostname(nullptr), -1);
}

TEST(NetHostname, WaitsForTheHostLock)
{
    SetHostname("nas");
    // Another process holds the host lock exclusively, as the resolver refresh does. It says so through a pipe,
    // whose end it closes also when it fails, so that the case never waits for a lock that nobody took.
    int locked[2];
    // Made before the fork so that both processes have it. The child writes one byte when it holds
    // the lock; end of file without a byte means that it failed.
    ASSERT_EQ(pipe(locked), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(locked[0]);
        // Leaving through _exit keeps the child from running the exit handlers and buffered output
        // it inherited from the test process.
        if (ZUVLCFileLock(0x100 | ZUVLC_LOCK_EXCLUSIVE, 5) != 0) {
            _exit(1);
        }
        (void)!write(locked[1], "l", 1);
        // The lock lasts as long as the child does, so it has to outlive the attempt of the
        // parent. The parent ends it well before that.
        sleep(30);
        _exit(0);
    }
    // The parent must give up its own write end, or the read below would never see end of file
    // when the child fails.
    close(locked[1]);
    char c;
    const bool took = read(locked[0], &c, 1) == 1;
    close(locked[0]);
    if (!took) {
        // Collects the child before the assertion, which leaves the test on failure.
        waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(took) << "the other process could not take the host lock";
    char buf[64];
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOILnxGetHostname(buf), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_LOCK_TIMEOUT);
    // The kill releases the lock, and waiting for the child makes sure that it is gone before the
    // next attempt, which must then succeed.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(ZUVOILnxGetHostname(buf), 1);
}

TEST(NetDhcp, BootProtoDecidesAndAMissingOneIsWrittenDown)
{
    const std::string eth0 = "/etc/sysconfig/network-scripts/ifcfg-eth0";
    struct Case {
        const char *content;
        int result;
        // A null pointer means that the file must stay as it was. Where the key or the whole file
        // is missing, BOOTPROTO=static is written down and the answer is 0. The value is matched
        // exactly, so "DHCP" in capitals also gives 0 but is not rewritten.
        const char *after;
    } cases[] = {
        {"DEVICE=eth0\nBOOTPROTO=dhcp\n", 1, nullptr},
        {"DEVICE=eth0\nBOOTPROTO=static\n", 0, nullptr},
        {"BOOTPROTO=DHCP\n", 0, nullptr},
        {"DEVICE=eth0\nONBOOT=yes\n", 0, "DEVICE=eth0\nONBOOT=yes\nBOOTPROTO=static\n"},
        {nullptr, 0, "BOOTPROTO=static\n"},
    };
    for (const Case &c : cases) {
        ::unlink(eth0.c_str());
        if (c.content != nullptr) {
            WriteFile(eth0, c.content);
        }
        EXPECT_EQ(BlZUVOLnxIsDHCP("eth0"), c.result) << (c.content ? c.content : "no file");
        EXPECT_EQ(ReadFile(eth0), c.after ? c.after : c.content) << (c.content ? c.content : "no file");
    }
    EXPECT_TRUE(SyslogContains("BlZUVOLnxIsDHCP("));
    EXPECT_TRUE(SyslogContains("Get BOOTPROTO failed.(2000)"));
    EXPECT_EQ(BlZUVOLnxIsDHCP(""), 0);
    EXPECT_EQ(BlZUVOLnxIsDHCP(nullptr), 0);
    EXPECT_EQ(BlZUVOLnxIsDHCP("../../../tmp/x"), 0);
    EXPECT_FALSE(Exists("/tmp/x")) << "an interface name never leads out of the folder";
}

TEST(NetDhcp, AddressComesFromTheDhcpClientOrTheInterfaceFile)
{
    AddStandinInterface({"eth0", kUp, "", "192.168.1.5", "255.255.255.0", ""});
    AddStandinInterface({"eth1", kUp, "", "", "", ""});
    AddStandinInterface({"eth2", kUp, "", "", "", ""});
    // Without IFF_UP this one counts as down, which is a result of 0 and not a failure.
    AddStandinInterface({"eth3", IFF_BROADCAST, "", "", "", ""});
    WriteFile("/etc/sysconfig/network-scripts/ifcfg-eth0", "BOOTPROTO=static\nIPADDR=192.168.1.5\n");
    // The interface file and the DHCP client's file hold different addresses on purpose, so the
    // result tells which of them was read.
    WriteFile("/etc/sysconfig/network-scripts/ifcfg-eth1", "BOOTPROTO=dhcp\nIPADDR=10.9.9.9\n");
    WriteFile("/etc/dhcpc/dhcpcd-eth1.info", "IPADDR=10.0.0.7\nNETMASK=255.0.0.0\n");
    WriteFile("/etc/sysconfig/network-scripts/ifcfg-eth2", "BOOTPROTO=static\n");
    char buf[20];
    EXPECT_EQ(ZUVOILnxGetIP("eth0", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "192.168.1.5");
    EXPECT_EQ(ZUVOILnxGetIP("eth1", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "10.0.0.7") << "the address the DHCP client obtained";
    // Filled with a visible character, so that an empty string afterwards must come from the call
    // itself.
    std::memset(buf, 'x', sizeof buf);
    ClearSyslog();
    EXPECT_EQ(ZUVOILnxGetIP("eth2", buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "");
    EXPECT_TRUE(SyslogContains("Failed to ZUVLCFileGetKeyValue(IPADDR) zuvoerr=[0x2000]"));
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(ZUVOILnxGetIP("eth3", buf, sizeof buf), 0) << "down";
    // All 20 bytes are compared, not just the string: the buffer is cleared to its end for an
    // interface that is down.
    EXPECT_EQ(std::string(buf, sizeof buf), std::string(sizeof buf, '\0'));
    EXPECT_EQ(ZUVOILnxGetIP("", buf, sizeof buf), -1);
    EXPECT_EQ(ZUVOILnxGetIP("eth0", buf, 0), -1);
    EXPECT_EQ(ZUVOILnxGetIP("eth0", nullptr, 20), -1);
}

TEST(NetWakeOnLan, OnUnlessSwitchedOffOrUnsupported)
{
    // Support must be "yes" in any case of letters, and the options key must be there. Exactly "d"
    // then switches it off, while "dd", "g" and an empty value count as on.
    struct Case {
        const char *support; // nullptr: no key
        const char *options; // nullptr: no key
        int result;
    } cases[] = {
        {"yes", "g", 1},     {"yes", "", 1}, {"YES", "g", 1},   {"yes", "d", 0},
        {"yes", nullptr, 0}, {"no", "g", 0}, {nullptr, "g", 0}, {"yes", "dd", 1},
    };
    for (const Case &c : cases) {
        WriteFile("/etc.defaults/zuvoinfo.conf", c.support ? std::string("support_wol=\"") + c.support + "\"\n" : "");
        // The eth1 line is always there, so a missing eth0 key must not be answered from the line
        // of another interface.
        WriteFile("/etc/zuvoinfo.conf", std::string("eth1_wol_options=\"g\"\n") +
                                            (c.options ? std::string("eth0_wol_options=\"") + c.options + "\"\n" : ""));
        EXPECT_EQ(ZUVLNetWOLIsEnabled("eth0"), c.result)
            << (c.support ? c.support : "-") << " " << (c.options ? c.options : "-");
    }
    EXPECT_EQ(ZUVLNetWOLIsEnabled(nullptr), 0);
}

TEST(NetPorts, DistinctPortsInRangeOfEverySocketState)
{
    int low = 0;
    UniqueFd listening = BoundSocket(AF_INET, SOCK_STREAM, true, &low);
    // Starts as the IPv4 port so that the IPv6 socket takes the same number. The two addresses
    // differ, so both can be bound at once.
    int same = low;
    UniqueFd listening6 = BoundSocket(AF_INET6, SOCK_STREAM, true, &same);
    int boundOnly = 0;
    UniqueFd bound = BoundSocket(AF_INET, SOCK_STREAM, false, &boundOnly);
    int udp = 0;
    UniqueFd udpSock = BoundSocket(AF_INET, SOCK_DGRAM, false, &udp);
    // A connected pair adds the listener's port again and a client port.
    UniqueFd client(socket(AF_INET, SOCK_STREAM, 0));
    struct sockaddr_in sin {};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<uint16_t>(low));
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(client.get(), reinterpret_cast<struct sockaddr *>(&sin), sizeof sin), 0);

    int ports[16];
    // Goes in as the capacity of the array and comes back as the number of ports found, so it has
    // to be set again before each call.
    int n = 16;
    ASSERT_EQ(ZUVLNetGetPortUsedInRange(ports, &n, 1, 65535, 1), 0);
    std::vector<int> found(ports, ports + n);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(std::count(found.begin(), found.end(), low), 1) << "IPv4 and IPv6 and both ends count once";
    EXPECT_EQ(std::count(found.begin(), found.end(), boundOnly), 0) << "a bound, unconnected TCP socket is not listed";
    EXPECT_EQ(std::count(found.begin(), found.end(), udp), 0) << "UDP is not asked for";
    // An exact count: it holds as long as no other TCP socket is listening or connected where the
    // test runs.
    EXPECT_EQ(n, 2) << "the listener and the client";

    n = 1;
    ASSERT_EQ(ZUVLNetGetPortUsedInRange(ports, &n, 1, 65535, 1), 0);
    EXPECT_EQ(n, 1) << "the capacity bounds the array";
    n = 16;
    ASSERT_EQ(ZUVLNetGetPortUsedInRange(ports, &n, low, low, 1), 0);
    ASSERT_EQ(n, 1) << "the range is inclusive";
    EXPECT_EQ(ports[0], low);
    n = 16;
    // The last argument selects the protocol: 1 gave the TCP ports above, 2 gives the UDP port
    // that was missing there.
    ASSERT_EQ(ZUVLNetGetPortUsedInRange(ports, &n, udp, udp, 2), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(ports[0], udp);
    n = -1;
    EXPECT_EQ(ZUVLNetGetPortUsedInRange(ports, &n, 1, 2, 1), -1);
    EXPECT_EQ(ZUVLNetGetPortUsedInRange(nullptr, &n, 1, 2, 1), -1);
}

TEST(NetConnect, ConnectsByAddressAndElseThroughNetbios)
{
    int port = 0;
    UniqueFd listening = BoundSocket(AF_INET, SOCK_STREAM, true, &port);
    // The first line of the answer holds an address too, but only the second one, which starts
    // with it, gives the address to connect to.
    InstallTool(kNmb, ToolAnswer("querying NASBOX on 127.255.255.255\n127.0.0.1 NASBOX<00>\n"));
    EXPECT_EQ(ZUVLNetIsConnected("127.0.0.1", port, 2), 1);
    EXPECT_TRUE(ToolCalls(kNmb).empty()) << "the address connected";
    EXPECT_EQ(ZUVLNetIsConnected("NASBOX", port, 2), 1);
    ASSERT_EQ(ToolCalls(kNmb).size(), 1u);
    EXPECT_EQ(ToolCalls(kNmb)[0].args, (std::vector<std::string>{"NASBOX"}));
    // Closing the listener keeps the port number but leaves nobody behind it, so the name is still
    // resolved and the connect itself fails.
    listening.reset();
    EXPECT_EQ(ZUVLNetIsConnected("127.0.0.1", port, 2), 0) << "nobody listens";
    EXPECT_EQ(ZUVLNetIsConnected("NASBOX", port, 2), 0);
    ClearSyslog();
    EXPECT_EQ(ZUVLNetIsConnected(nullptr, port, 2), 0);
    EXPECT_TRUE(SyslogContains("bad parameter, szHost is NULL"));
}

TEST(NetConnect, ConnectIsDoneNeedsTheSetsAndNoPendingError)
{
    int port = 0;
    UniqueFd listening = BoundSocket(AF_INET, SOCK_STREAM, true, &port);
    UniqueFd client(socket(AF_INET, SOCK_STREAM, 0));
    struct sockaddr_in sin {};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<uint16_t>(port));
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(client.get(), reinterpret_cast<struct sockaddr *>(&sin), sizeof sin), 0);
    // Filled by hand in place of a select call, so each combination can be tried on its own. The
    // read set or the write set alone is enough for a socket that is connected.
    fd_set r, w, e;
    FD_ZERO(&r);
    FD_ZERO(&w);
    FD_ZERO(&e);
    EXPECT_EQ(ZUVLNetConnectIsDone(client.get(), &r, &w, &e), 0) << "in neither set";
    FD_SET(client.get(), &w);
    EXPECT_EQ(ZUVLNetConnectIsDone(client.get(), &r, &w, &e), 1);
    FD_ZERO(&w);
    FD_SET(client.get(), &r);
    EXPECT_EQ(ZUVLNetConnectIsDone(client.get(), &r, &w, &e), 1);

    listening.reset();
    // Non-blocking, so the outcome is left pending on the socket instead of being returned by
    // connect, which is why its result is not looked at here.
    UniqueFd refused(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    connect(refused.get(), reinterpret_cast<struct sockaddr *>(&sin), sizeof sin);
    // Until the refusal has come back; the bound only ends a connect that never settles.
    pollfd settled{refused.get(), POLLOUT, 0};
    // Waits for the refusal without reading it. The error stays on the socket, where the call
    // below has to find it.
    ASSERT_EQ(poll(&settled, 1, 20000), 1);
    FD_ZERO(&w);
    // A refused socket counts as writable too, so membership in the set does not prove a
    // connection.
    FD_SET(refused.get(), &w);
    EXPECT_EQ(ZUVLNetConnectIsDone(refused.get(), &r, &w, &e), 0) << "the refused connect is pending as an error";
}

TEST(NetLookup, DnsAnswersFirstThenNetbiosForPlainNames)
{
    // Three lines give an address: .5, the indented .6 and .7 with its other suffix. The query
    // line, the failure line, the line for OTHER and the one whose first word of 60 digits is too
    // long for an address are passed over.
    InstallTool(kNmb, ToolAnswer("querying NAS on 192.168.1.255\n"
                                 "192.168.1.5 NAS<00>\n"
                                 "name_query failed to find name NASX\n"
                                 "   192.168.1.6 NAS<00>\n"
                                 "10.0.0.1 OTHER<00>\n" +
                                 std::string(60, '9') +
                                 " NAS<00>\n"
                                 "192.168.1.7 NAS<20>\n"));
    ZUVO_NET_ADDR addr[4];
    std::memset(addr, 'x', sizeof addr);
    ASSERT_EQ(ZUVLNetNmbLookup("NAS", addr, 4, 0), 3);
    EXPECT_STREQ(addr[0].szAddr, "192.168.1.5");
    EXPECT_EQ(addr[0].family, AF_INET);
    EXPECT_STREQ(addr[1].szAddr, "192.168.1.6");
    EXPECT_STREQ(addr[2].szAddr, "192.168.1.7");
    EXPECT_STREQ(addr[3].szAddr, "") << "the array is cleared first";
    EXPECT_EQ(ZUVLNetNmbLookup("NAS", addr, 2, 0), 2) << "a full array stops the count";
    // The last argument keeps the count going past the end of the array: 3 is returned though 2
    // entries exist, so a caller must not use it as an index limit. The null array below gives
    // just the count.
    EXPECT_EQ(ZUVLNetNmbLookup("NAS", addr, 2, 1), 3) << "unless every address is counted";
    EXPECT_EQ(ZUVLNetNmbLookup("NAS", nullptr, 0, 1), 3);
    // Remembered here and compared at the end, so a single NetBIOS call by any of the lookups in
    // between would show.
    size_t calls = ToolCalls(kNmb).size();

    EXPECT_EQ(ZUVLNetNmbLookupRun("127.0.0.1", 445, addr, 4, 0), 1);
    EXPECT_STREQ(addr[0].szAddr, "127.0.0.1");
    EXPECT_EQ(ZUVLNetNmbLookup("::1", addr, 4, 0), 1);
    EXPECT_STREQ(addr[0].szAddr, "::1");
    EXPECT_EQ(addr[0].family, AF_INET6);
    // Names under .invalid are reserved and do not resolve, so DNS has no answer, and the dots
    // keep NetBIOS from being asked.
    EXPECT_EQ(ZUVLNetNmbLookup("nas.corp.invalid", addr, 4, 0), 0);
    EXPECT_EQ(ToolCalls(kNmb).size(), calls) << "addresses and dotted names never reach NetBIOS";
    EXPECT_EQ(ZUVLNetNmbLookup(nullptr, addr, 4, 0), 0);
}

} // namespace
