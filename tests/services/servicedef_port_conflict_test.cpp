/*
 * Checks whether requested ports collide with ports already claimed, starting with the range sets
 * and overlap lists and ending with the full query. The query takes a service to skip, the ports,
 * the protocols and a mask of places to look: 2 for port forwarding rules, 4 for known services
 * and definition files, 8 for settings, 0x10 for ports in use and virtual hosts. It returns 1 for
 * a collision, 0 for none and -1 for bad arguments or a source it cannot read. The colliding ports
 * come back in a list that the caller frees.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <random>
#include <set>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::test;

namespace {

constexpr char kInfo[] = "/etc/zuvoinfo.conf";
constexpr char kRules[] = "/etc/portforward/rule.conf";
constexpr char kVHost[] = "/usr/zuvo/etc/httpd-vhost.conf-user";

// Ports of a list as "a" or "a..b", in list order.
std::vector<std::string> Ports(const ZUVO_SERVICE_CONF_PORT *p)
{
    std::vector<std::string> out;
    for (; p != nullptr; p = p->next) {
        // Ranges print with "..", which neither input syntax uses, so expected output cannot be
        // confused with an input text.
        out.push_back(p->range ? std::to_string(p->firstPort) + ".." + std::to_string(p->lastPort)
                               : std::to_string(p->firstPort));
    }
    return out;
}

std::set<unsigned> Members(const ZUVO_PORT_RANGE *set)
{
    std::set<unsigned> ports;
    for (const ZUVO_SERVICE_CONF_PORT *p = set->pHead; p != nullptr; p = p->next) {
        // Relies on single ports having lastPort equal to firstPort; a node left with a last port
        // of 0 would add nothing and show up as a mismatch.
        for (unsigned port = p->firstPort; port <= p->lastPort; ++port) {
            ports.insert(port);
        }
    }
    return ports;
}

// Sorted, disjoint, apart, counted, and each node's range flag tells whether its ends differ.
void ExpectInvariant(const ZUVO_PORT_RANGE *set)
{
    int n = 0;
    for (const ZUVO_SERVICE_CONF_PORT *p = set->pHead; p != nullptr; p = p->next, ++n) {
        EXPECT_LE(p->firstPort, p->lastPort);
        EXPECT_EQ(p->range, p->firstPort != p->lastPort ? 1 : 0);
        if (p->next != nullptr) {
            // Touching ranges count as unmerged: 1..5 followed by 6..9 fails, because 6 is not
            // greater than 5 + 1.
            EXPECT_GT(p->next->firstPort, p->lastPort + 1);
        }
    }
    EXPECT_EQ(n, set->nNodes);
}

int Conflict(const char *skip, const char *ports, const char *protocols, int checks,
             std::vector<std::string> *pFound = nullptr)
{
    ZUVO_SERVICE_CONF_PORT *list = nullptr;
    // The list is freed here whatever the result, so tests see only the copied texts. pFound is
    // replaced on each call and can be reused.
    const int r = ZUVOServiceIsPortConflict(skip, ports, protocols, checks, &list);
    if (pFound != nullptr) {
        *pFound = Ports(list);
    }
    ZUVOServicePortListFree(list);
    return r;
}

// A listening socket on a local port, for the in-use check.
struct Listener {
    int fd = -1;
    Listener(int type, int port)
    {
        fd = socket(AF_INET, type, 0);
        sockaddr_in addr{};
        // The socket holds its port until the destructor closes it, so a Listener has to outlive
        // the checks that depend on it.
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        // Lets bind succeed while connections of an earlier run on the same port are still in
        // TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0) << port;
        // A TCP port counts as listening only after listen(); UDP has no such step.
        if (type == SOCK_STREAM) {
            EXPECT_EQ(listen(fd, 1), 0);
        }
    }
    ~Listener() { close(fd); }
};

TEST(PortRange, AddMergesTouchingRangesLikeASetOfPorts)
{
    ZUVO_PORT_RANGE *set = ZUVLPortRangeCreate();
    // c fills the gap between a and b exactly: 1..5 and 10..12 stay apart as two nodes until 6..9
    // touches both, and then one node 1..12 is left.
    ZUVO_SERVICE_CONF_PORT a{0, 1, 0, 1, 5, nullptr}, b{0, 1, 0, 10, 12, nullptr}, c{0, 1, 0, 6, 9, nullptr};
    ASSERT_EQ(ZUVLPortRangeAdd(set, &a), 0);
    ASSERT_EQ(ZUVLPortRangeAdd(set, &b), 0);
    EXPECT_EQ(set->nNodes, 2);
    ASSERT_EQ(ZUVLPortRangeAdd(set, &c), 0);
    EXPECT_EQ(set->nNodes, 1);
    EXPECT_EQ(Ports(set->pHead), std::vector<std::string>{"1..12"});
    ZUVO_SERVICE_CONF_PORT single{0, 0, 0, 40, 99, nullptr};
    ASSERT_EQ(ZUVLPortRangeAdd(set, &single), 0);
    EXPECT_EQ(single.lastPort, 40u) << "a single port's node is made whole";
    ZUVLPortRangeFree(set);

    // Random ranges against a set of ports.
    std::mt19937 rng(7);
    // The fixed seed repeats the same ranges on each run, so the round and add numbers in a
    // failure can be reproduced. Thirty ranges within ports 0 to 213 are dense enough to meet and
    // merge often.
    for (int round = 0; round < 20; ++round) {
        ZUVO_PORT_RANGE *r = ZUVLPortRangeCreate();
        std::set<unsigned> model;
        for (int i = 0; i < 30; ++i) {
            const unsigned first = rng() % 200;
            const bool isRange = rng() % 2 == 0;
            // A single port gets 0 as its last port, which Add must not read as a range end. A
            // range may also draw a length of 0, and its node must then end up flagged as a single
            // port.
            const unsigned last = isRange ? first + rng() % 15 : 0;
            ZUVO_SERVICE_CONF_PORT node{0, isRange ? 1 : 0, 0, first, last, nullptr};
            ASSERT_EQ(ZUVLPortRangeAdd(r, &node), 0);
            for (unsigned p = first; p <= (isRange ? last : first); ++p) {
                model.insert(p);
            }
            // Checked after every add, so a failure points to the insertion that broke the set and
            // not to a later one.
            ExpectInvariant(r);
            ASSERT_EQ(Members(r), model) << "round " << round << " add " << i;
        }
        ZUVLPortRangeFree(r);
    }
}

TEST(PortRange, ImportOverlapAndJoin)
{
    ZUVO_PORT_RANGE *a = ZUVLPortRangeCreate();
    ZUVO_PORT_RANGE *b = ZUVLPortRangeCreate();
    ZUVO_PORT_RANGE *out = ZUVLPortRangeCreate();
    // Spaces and empty items are skipped, so this text holds three entries.
    ASSERT_EQ(ZUVLPortRangeImport(a, " 10:20 ,,30, 40:50"), 0);
    EXPECT_EQ(Ports(a->pHead), (std::vector<std::string>{"10..20", "30", "40..50"}));
    ASSERT_EQ(ZUVLPortRangeImport(b, "15:35,45,60"), 0);
    // 10..20 meets 15..35 in 15..20, 30 lies inside 15..35, and 45 lies inside 40..50; 60 has no
    // partner.
    ASSERT_EQ(ZUVLPortRangeOverlap(a, b, out), 0);
    EXPECT_EQ(Ports(out->pHead), (std::vector<std::string>{"15..20", "30", "45"}));
    // Joining b back in swallows 15..20 and 30 into 15..35, so the five entries shrink to three.
    ASSERT_EQ(ZUVLPortRangeJoin(out, b), 0);
    EXPECT_EQ(Ports(out->pHead), (std::vector<std::string>{"15..35", "45", "60"}));
    ExpectInvariant(out);
    EXPECT_EQ(ZUVLPortRangeImport(nullptr, "1"), -1);
    EXPECT_EQ(ZUVLPortRangeOverlap(a, nullptr, out), -1);
    EXPECT_TRUE(SyslogContains("Bad parameters."));
    ZUVLPortRangeFree(a);
    ZUVLPortRangeFree(b);
    ZUVLPortRangeFree(out);
    ZUVLPortRangeFree(nullptr);
}

TEST(PortTexts, PairwiseOverlapsOfTwoTexts)
{
    // Every item of the first text is compared with every item of the second. For "1, 2:3" and "3,
    // 1-2" the hits are 1, then 3, then 2, and the list shows them newest first. Reversed ranges
    // are accepted, but a range with an end missing is refused.
    struct Case {
        const char *ports, *other;
        int result;
        std::vector<std::string> found; // newest first
    } cases[] = {
        {"80", "80", 1, {"80"}},
        {"80", "70-90", 1, {"80"}},
        {"70:90", "80", 1, {"80"}},
        {"5000:5010", "5005-5020", 1, {"5005..5010"}},
        {"5010:5000", "5020-5005", 1, {"5005..5010"}},
        {"10:20", "20-30", 1, {"20"}},
        {"10:20", "21-30,9", 0, {}},
        {"1, 2:3", "3, 1-2", 1, {"2", "3", "1"}},
        {"-80", "80", -1, {}},
        {"80:", "80", -1, {}},
        {"80", "80-", -1, {}},
        {"80", "x", -1, {}},
        {"65536", "1", -1, {}},
    };
    for (const Case &c : cases) {
        ZUVO_SERVICE_CONF_PORT *list = nullptr;
        // The two separators belong to the two texts in order: a colon for the first and a dash
        // for the second.
        EXPECT_EQ(ZUVOServicePortListParse(c.ports, c.other, ':', '-', &list), c.result) << c.ports << " " << c.other;
        // After a refusal the content of the list is left open, but it is still freed below.
        if (c.result >= 0) {
            EXPECT_EQ(Ports(list), c.found) << c.ports << " " << c.other;
        }
        for (const ZUVO_SERVICE_CONF_PORT *p = list; p != nullptr; p = p->next) {
            EXPECT_EQ(p->protocol, 3);
            EXPECT_EQ(p->direction, 0);
        }
        ZUVOServicePortListFree(list);
    }
    ZUVO_SERVICE_CONF_PORT *list = nullptr;
    // The last number is tested against the range: 15 lies in 10..20 and is added, 21 misses and
    // adds nothing, and a negative bound is an error.
    EXPECT_EQ(ZUVOServicePortNodeAdd(10, 20, 15, &list), 1);
    EXPECT_EQ(ZUVOServicePortNodeAdd(10, 20, 21, &list), 0);
    EXPECT_EQ(ZUVOServicePortNodeAdd(-1, 20, 15, &list), -1);
    EXPECT_EQ(Ports(list), std::vector<std::string>{"15"});
    ZUVOServicePortListFree(list);
}

TEST(PortConflict, ArgumentsAreChecked)
{
    ZUVO_SERVICE_CONF_PORT *list = nullptr;
    EXPECT_EQ(ZUVOServiceIsPortConflict(nullptr, "80", "tcp", 4, &list), -1);
    // A mask has to select something within bits 1 to 16, so 0 and 32 are both refused.
    EXPECT_EQ(ZUVOServiceIsPortConflict("a", "80", "tcp", 0, &list), -1);
    EXPECT_EQ(ZUVOServiceIsPortConflict("a", "80", "tcp", 32, &list), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_TRUE(SyslogContains("Invalid Argument!!"));
    EXPECT_EQ(Conflict("a", "22", "tcp", 1), 0) << "the firewall area selects no check";
}

TEST(PortConflict, PortForwardingRules)
{
    WriteFile(kRules, "[rule1]\nservice_id=\"mine\"\nprotocol name=\"tcp\"\ns_port=\"7000\"\nr_port=\"7000\"\n"
                      "[rule2]\nprotocol name=\"tcp\"\ns_port=\"5005-5020\"\nr_port=\"8000\"\n");
    std::vector<std::string> found;
    // The query writes 5000:5010 and the rule 5005-5020; the ports reported are their
    // intersection, not either range.
    EXPECT_EQ(Conflict("other", "5000:5010", "tcp", 2, &found), 1);
    EXPECT_EQ(found, std::vector<std::string>{"5005..5010"});
    EXPECT_EQ(Conflict("other", "7000", "udp", 2, &found), 1) << "the protocols play no part";
    EXPECT_EQ(Conflict("mine", "7000", "tcp", 2), 0) << "the rule of the skipped service";
    EXPECT_EQ(Conflict("other", "8000", "tcp", 2), 1) << "the receiving port counts too";

    WriteFile(kRules, "[rule1]\nprotocol name=\"tcp\"\ns_port=\"1\"\n");
    // A damaged rule gives -1 although its s_port matches the query, so an unreadable source is
    // not mistaken for a collision.
    EXPECT_EQ(Conflict("other", "1", "tcp", 2), -1) << "a rule without r_port";
    WriteFile(kRules, "[rule1]\nprotocol name=\"tcp\"\ns_port=\"1-\"\nr_port=\"2\"\n");
    EXPECT_EQ(Conflict("other", "1", "tcp", 2), -1) << "a malformed rule";
    WriteFile(kRules, "");
    EXPECT_EQ(Conflict("other", "1", "tcp", 2), 0);
}

TEST(PortConflict, KnownServicesByProtocol)
{
    // The skipped name may be a comma-separated list, as in "mine, telnet". Empty protocols still
    // find collisions, while an unknown protocol such as icmp matches nothing and is no error.
    struct Case {
        const char *skip, *ports, *protocols;
        int result;
    } cases[] = {
        {"mine", "80", "tcp", 1},      {"mine", "80", "udp", 0},      {"http", "80", "tcp", 0},
        {"mine", "161", "TCP,udp", 1}, {"mine", "161", "tcp", 0},     {"mine", "20:25", "", 1},
        {"mine", "80", "icmp", 0},     {"mine, telnet", "23", "tcp", 0}, {"mine", "60000", "tcp,udp", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Conflict(c.skip, c.ports, c.protocols, 4), c.result) << c.skip << " " << c.ports << "/" << c.protocols;
    }
    std::vector<std::string> found;
    EXPECT_EQ(Conflict("mine", "20:25", "tcp", 4, &found), 1);
    // Compared as sets, because the order in which known services are visited is not part of the
    // contract.
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), (std::set<std::string>{"22", "23"}));
}

TEST(PortConflict, ServicesOfDefinitionFilesAreKnownToo)
{
    WriteFile("/etc.defaults/zuvoinfo.conf", "support_x=\"no\"\n");
    WriteFile("/usr/local/etc/services.d/x.sc", "[global]\nsupport_key=\"support_x\"\n"
                                                 "[x_svc]\ntitle=\"X\"\ndesc=\"X\"\ndst.ports=\"6969,7000:7005/udp\"\n"
                                                 "src.ports=\"1024:2048/udp\"\n");
    // The definition's support key says no, yet its ports still collide: 7003 falls inside
    // 7000:7005.
    EXPECT_EQ(Conflict("mine", "7003", "udp", 4), 1);
    EXPECT_EQ(Conflict("mine", "6969", "tcp", 4), 0);
    EXPECT_EQ(Conflict("x_svc", "6969", "udp", 4), 0);

    ZUVO_FW_SERVICE *list = nullptr;
    ASSERT_GT(ZUVOFirewallServiceEnum(&list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->szName, "x_svc") << "the definitions come first";
    EXPECT_EQ(list->supported, 0);
    EXPECT_EQ(list->dstProtocol, 2);
    ASSERT_NE(list->pDstPorts, nullptr);
    ASSERT_EQ(list->pDstPorts->nItem, 2);
    // The list writes ranges with a dash, and the items are in the reversed order of the parsed
    // definition.
    EXPECT_STREQ(ZUVLCSzListGet(list->pDstPorts, 0), "7000-7005");
    EXPECT_STREQ(ZUVLCSzListGet(list->pDstPorts, 1), "6969");
    ASSERT_NE(list->pSrcPorts, nullptr);
    EXPECT_STREQ(ZUVLCSzListGet(list->pSrcPorts, 0), "1024-2048");
    ZUVOFirewallServiceListFree(list);
}

// The firewall's list holds a service's name cut to its field; a long-named service must still not conflict
// with itself.
TEST(PortConflict, AServiceWithALongNameSkipsItself)
{
    const std::string name(70, 'n');
    WriteFile("/usr/local/etc/services.d/long.sc",
              "[" + name + "]\ntitle=\"L\"\ndesc=\"L\"\ndst.ports=\"6970/udp\"\n");
    EXPECT_EQ(Conflict(name.c_str(), "6970", "udp", 4), 0);
    // Shows that the file was really read; without this the 0 above could simply mean that no such
    // service was found.
    EXPECT_EQ(Conflict("mine", "6970", "udp", 4), 1);
}

TEST(PortConflict, SettingsPortsOfBuiltInServices)
{
    // The ftp range takes part only when both ends are set: 650 collides with 600 to 700, but not
    // when ftphighport is absent, while ftpport counts by itself. Skipping a service leaves out
    // its own settings, and http_extra also leaves out httpport.
    struct Case {
        const char *info, *skip, *ports;
        int result;
    } cases[] = {
        {"ftpport=\"21\"\nftplowport=\"600\"\nftphighport=\"700\"\n", "mine", "650", 1},
        {"ftpport=\"21\"\nftplowport=\"600\"\nftphighport=\"700\"\n", "ftp", "650", 0},
        {"ftpport=\"21\"\nftplowport=\"600\"\n", "mine", "650", 0},
        {"ftpport=\"21\"\nftplowport=\"600\"\n", "mine", "21", 1},
        {"httpport=\"8081\"\n", "mine", "8081", 1},
        {"httpport=\"8081\"\n", "http_extra", "8081", 0},
        {"syslogport=\"514\"\nadmin_port=\"5000\"\n", "mine", "514,4999:5001", 1},
        {"WebDavPort=\"5005\"\n", "webdav_http", "5005", 0},
    };
    for (const Case &c : cases) {
        WriteFile(kInfo, c.info);
        EXPECT_EQ(Conflict(c.skip, c.ports, "tcp", 8), c.result) << c.info << c.skip << " " << c.ports;
    }
    WriteFile(kInfo, "syslogport=\"514\"\nadmin_port=\"5000\"\n");
    std::vector<std::string> found;
    EXPECT_EQ(Conflict("mine", "514,4999:5001", "tcp", 8, &found), 1);
    EXPECT_EQ(found, (std::vector<std::string>{"514", "5000"}));

    // Earlier collisions are merged into the same sorted set.
    WriteFile(kRules, "[r]\nprotocol name=\"tcp\"\ns_port=\"515-520\"\nr_port=\"9\"\n");
    // The rule contributes 515..516 and syslogport contributes 514; they touch, so one range is
    // reported.
    EXPECT_EQ(Conflict("mine", "514:516", "tcp", 2 | 8, &found), 1);
    EXPECT_EQ(found, std::vector<std::string>{"514..516"});

    WriteFile(kInfo, "syslogport=\"99999\"\n");
    // Port 1 collides with nothing, but a setting above 65535 fails the whole query instead of
    // being ignored.
    EXPECT_EQ(Conflict("mine", "1", "tcp", 8), -1);
    EXPECT_TRUE(SyslogContains("Failed to GetServicePort(), service = [syslogport]"));
    EXPECT_TRUE(SyslogContains("Failed to GetAllNonSkipServicePort()"));
}

TEST(PortConflict, PortsInUseAndTheVirtualHostsOfTheWebServer)
{
    WriteFile(kInfo, "");
    Listener tcp(SOCK_STREAM, 23456);
    Listener telnet(SOCK_STREAM, 23);
    EXPECT_EQ(Conflict("mine", "23456", "tcp", 0x10), 1);
    // The listener sits inside the range, so a single busy port is enough to make the whole range
    // collide.
    EXPECT_EQ(Conflict("mine", "23400:23500", "tcp,udp", 0x10), 1);
    EXPECT_EQ(Conflict("mine", "23456", "udp", 0x10), 0);
    EXPECT_EQ(Conflict("mine", "23457", "tcp", 0x10), 0);
    EXPECT_EQ(Conflict("mine", "23", "tcp", 0x10), 1);
    EXPECT_EQ(Conflict("telnet", "23", "tcp", 0x10), 0) << "the skipped service's own port in use";

    Listener vhost(SOCK_STREAM, 8088);
    WriteFile(kVHost, "Listen 8088\n<VirtualHost *:8088>\n</VirtualHost>\n");
    EXPECT_EQ(Conflict("http", "8088", "tcp", 0x10), 0) << "the web server's own virtual hosts";
    EXPECT_EQ(Conflict("http_extra", "8088", "tcp", 0x10), 0);
    // The listener on 8088 is TCP, so this udp query can only be matched by the virtual host file,
    // where protocols play no part.
    EXPECT_EQ(Conflict("mine", "8080:8090", "udp", 0x10), 1) << "a virtual host's port in the range";
    EXPECT_EQ(Conflict("mine", "0", "tcp", 0x10), -1);
    // The end does not fit in 32 bits, yet the valid part of the range still reaches the listener
    // on 23456. A single port past 65535 just finds nothing, and port 0 is an error.
    EXPECT_EQ(Conflict("mine", "23450:99999999999", "tcp", 0x10), 1) << "a range past the last port";
    EXPECT_EQ(Conflict("mine", "70000", "tcp", 0x10), 0);

    // Both values lie outside the accepted number of virtual hosts, one below and one above, and
    // each fails the query. The error is cleared per value so that the second cannot pass on the
    // first one's code.
    for (const char *max : {"0", "101"}) {
        WriteFile(kInfo, std::string("maxvhost=\"") + max + "\"\n");
        ZUVLCErrSet(0);
        EXPECT_EQ(Conflict("mine", "8088", "tcp", 0x10), -1) << max;
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
        EXPECT_TRUE(SyslogContains(std::string("wrong max vhost num: ") + std::to_string(std::atoi(max))));
    }
}

} // namespace
