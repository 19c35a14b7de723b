#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <net/if.h>
#include <string>
#include <vector>

#include "tests/support/ha_fixture.h"
#include "tests/support/net_fixture.h"
#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvoservices/net.h"

using namespace zuvo::test;

namespace {

// Up with a running link, which the entries report as link 2. Taking IFF_RUNNING away gives link
// 0, and taking IFF_UP away drops the interface from the list.
constexpr int kUp = IFF_UP | IFF_BROADCAST | IFF_RUNNING | IFF_MULTICAST;

// An appliance with one of each kind of interface the selection tells apart.
void AddApplianceInterfaces()
{
    // The sixth text names the carrier of a VLAN and is empty for the others. The four numbers are
    // received bytes and packets, then sent bytes and packets.
    AddStandinInterface({"eth0", kUp, "00:11:32:aa:bb:01", "192.168.1.5", "255.255.255.0", "", 1000, 10, 2000, 20});
    AddStandinInterface({"eth1", kUp | IFF_SLAVE, "00:11:32:aa:bb:02", "", "", ""});
    AddStandinInterface({"bond0", kUp | IFF_MASTER, "00:11:32:aa:bb:02", "10.0.0.2", "255.0.0.0", ""});
    AddStandinInterface({"eth0.5", kUp, "00:11:32:aa:bb:01", "172.16.5.1", "255.255.0.0", "eth0"});
    AddStandinInterface({"eth2", kUp, "00:11:32:aa:bb:03", "", "", ""});
    AddStandinInterface({"lbr0", kUp, "00:11:32:aa:bb:03", "192.168.7.1", "255.255.255.0", ""});
    AddStandinInterface({"gbr0", kUp, "00:11:32:aa:bb:04", "192.168.8.1", "255.255.255.0", ""});
    AddStandinInterface({"gwlan0", kUp, "00:11:32:aa:bb:05", "", "", ""});
    AddStandinInterface({"eth3", IFF_BROADCAST | IFF_MULTICAST, "00:11:32:aa:bb:06", "", "", ""});
    AddStandinInterface({"ppp0", IFF_UP | IFF_POINTOPOINT | IFF_RUNNING, "", "10.64.0.1", "255.255.255.255", ""});
    AddStandinInterface({"eth4", IFF_UP | IFF_BROADCAST, "00:11:32:aa:bb:07", "192.168.9.5", "255.255.255.0", ""});
    // From here on eth2 counts as a port of a bridge and is missing from every list, as are gbr0,
    // gwlan0, the interface that is down and the point-to-point one.
    MakeBridgePort("eth2");
    LoadVlanModule();
}

// Sorts the names so that tests do not depend on the order of the list. A result of -1 skips the
// loop and looks like an empty list, so tests of failures call the function directly. nMax must
// not exceed the 32 entries of the array.
std::vector<std::string> Listed(int type, int nMax = 32)
{
    ZUVO_NET_IF_INFO info[32] = {};
    int n = ZUVLNetGetInterfaceInfo(info, nMax, type);
    std::vector<std::string> names;
    for (int i = 0; i < n; i++) {
        names.emplace_back(info[i].szName);
    }
    std::sort(names.begin(), names.end());
    return names;
}

using Names = std::vector<std::string>;

TEST(NetInterfaceInfo, TypeSelectsWhichInterfacesAreListed)
{
    AddApplianceInterfaces();
    // With type 1, bond0 and the VLAN are left out. Type 2 drops the bond member eth1 and also
    // eth0, because eth0.5 runs on it. Type 3 is the union, so eth0 stays although it carries a
    // VLAN. In -1 and 7 the heartbeat bit is set too, which changes nothing without HA.
    struct Case {
        int type;
        Names names;
    } cases[] = {
        {1, {"eth0", "eth1", "eth4", "lbr0"}},
        {2, {"bond0", "eth0.5", "eth4", "lbr0"}},
        {3, {"bond0", "eth0", "eth0.5", "eth1", "eth4", "lbr0"}},
        {-1, {"bond0", "eth0", "eth0.5", "eth1", "eth4", "lbr0"}},
        {7, {"bond0", "eth0", "eth0.5", "eth1", "eth4", "lbr0"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Listed(c.type), c.names) << "type " << c.type;
        EXPECT_EQ(ZUVLNetGetInterfaceInfo(nullptr, 32, c.type), static_cast<int>(c.names.size()))
            << "a NULL array counts what the list holds, VLAN carriers taken out, type " << c.type;
    }
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLNetGetInterfaceInfo(nullptr, 32, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_EQ(ZUVLNetGetInterfaceInfo(nullptr, 32, 4), -1) << "the heartbeat bit alone selects nothing";
    EXPECT_EQ(ZUVLNetGetInterfaceInfo(nullptr, -1, 3), -1);
}

TEST(NetInterfaceInfo, EntriesCarryTheKernelsAnswers)
{
    AddApplianceInterfaces();
    ZUVO_NET_IF_INFO info[32];
    std::memset(info, 0, sizeof info);
    // Marks the second entry, because eth1 has no address: the texts must still be there after the
    // call.
    std::strcpy(info[1].szIP, "left");
    std::strcpy(info[1].szMask, "alone");
    ASSERT_EQ(ZUVLNetGetInterfaceInfo(info, 2, 1), 2) << "the wanted number bounds the walk";
    EXPECT_STREQ(info[0].szName, "eth0");
    EXPECT_STREQ(info[0].szIP, "192.168.1.5");
    EXPECT_STREQ(info[0].szMask, "255.255.255.0");
    EXPECT_EQ(info[0].link, 2);
    EXPECT_EQ(info[0].flags, kUp);
    // Compared as six raw bytes, since the first is zero and would end a string comparison at
    // once.
    const unsigned char hw[6] = {0x00, 0x11, 0x32, 0xaa, 0xbb, 0x01};
    EXPECT_EQ(std::memcmp(info[0].hwaddr, hw, 6), 0);
    EXPECT_STREQ(info[1].szName, "eth1");
    EXPECT_STREQ(info[1].szIP, "left") << "no address leaves the field as it was";
    EXPECT_STREQ(info[1].szMask, "alone");

    ZUVO_NET_IF_INFO notRunning[32] = {};
    ASSERT_EQ(ZUVLNetGetInterfaceInfo(notRunning, 32, 1), 4);
    // The third entry is eth4 although lbr0 was added before it, so the list is expected in order
    // of name.
    EXPECT_STREQ(notRunning[2].szName, "eth4");
    EXPECT_EQ(notRunning[2].link, 0) << "up but not running";
}

TEST(NetInterfaceInfo, VlanCarriersAreTakenOutEvenWhenNotListed)
{
    // Two VLANs on eth0 name it twice, and the VLAN on eth9 names an interface that is not there: only the
    // first name finds an entry; the others must leave the list alone.
    AddStandinInterface({"eth0", kUp, "", "192.168.1.5", "255.255.255.0", ""});
    AddStandinInterface({"eth0.5", kUp, "", "", "", "eth0"});
    AddStandinInterface({"eth0.6", kUp, "", "", "", "eth0"});
    AddStandinInterface({"eth1", kUp, "", "", "", ""});
    AddStandinInterface({"eth9.7", kUp, "", "", "", "eth9"});
    LoadVlanModule();
    // The VLANs name eth0, eth0 and eth9. The first removes eth0 and the other two find nothing,
    // which leaves four of the five interfaces.
    EXPECT_EQ(Listed(2), (Names{"eth0.5", "eth0.6", "eth1", "eth9.7"}));
    EXPECT_EQ(Listed(1), (Names{"eth0", "eth1"}));
}

TEST(NetInterfaceInfo, MoreVlansThanListedLeavesTheListAsItIs)
{
    // VLAN interfaces that are down still name their carrier.
    AddStandinInterface({"eth0", kUp, "", "", "", ""});
    AddStandinInterface({"eth0.5", IFF_BROADCAST, "", "", "", "eth0"});
    AddStandinInterface({"eth0.6", IFF_BROADCAST, "", "", "", "eth0"});
    LoadVlanModule();
    ZUVLCErrSet(0);
    ZUVO_NET_IF_INFO info[32] = {};
    // Two carriers are named but only eth0 is listed, as both VLANs are down. The removal is
    // refused with an error code, yet the call still returns the list, with eth0 in it.
    EXPECT_EQ(ZUVLNetGetInterfaceInfo(info, 32, 2), 1);
    EXPECT_STREQ(info[0].szName, "eth0");
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(NetInterfaceInfo, WithoutTheVlanModuleNoInterfaceIsAVlan)
{
    AddStandinInterface({"eth0", kUp, "", "", "", ""});
    AddStandinInterface({"eth0.5", kUp, "", "", "", "eth0"});
    EXPECT_EQ(Listed(1), (Names{"eth0", "eth0.5"}));
    // Without the module eth0.5 passes as an ordinary interface and names no carrier, so eth0 is
    // not taken out for type 2 either.
    EXPECT_EQ(Listed(2), (Names{"eth0", "eth0.5"}));
}

TEST(NetInterfaceInfo, HeartbeatInterfaceIsKeptOnlyWhenAsked)
{
    AddStandinInterface({"eth0", kUp, "", "", "", ""});
    AddStandinInterface({"eth1", kUp, "", "", "", ""});
    EXPECT_EQ(Listed(3), (Names{"eth0", "eth1"})) << "HA not running";
    InstallHALibrary();
    SetHASetting("heartbeat", "eth1");
    // Once the library is there and names eth1, the interface is dropped unless bit 4 is given: 3
    // | 4 keeps both.
    EXPECT_EQ(Listed(3), (Names{"eth0"}));
    EXPECT_EQ(Listed(3 | 4), (Names{"eth0", "eth1"}));
    // HA is still installed but no longer says which interface it uses. The list then keeps them
    // all, and the log tells why.
    RemoveHASetting("heartbeat");
    ClearSyslog();
    EXPECT_EQ(Listed(3), (Names{"eth0", "eth1"}));
    EXPECT_TRUE(SyslogContains("Failed to get heartbeat interface."));
}

TEST(NetInterfaceInfo, TheKernelAnswersForTheInterfacesItHas)
{
    // A stand-in claiming that lo is an ordinary interface must not hide what the kernel says of it.
    AddStandinInterface({"lo", kUp, "00:11:32:aa:bb:09", "192.168.1.9", "255.255.255.0", ""});
    EXPECT_EQ(Listed(3), Names{}) << "the kernel's lo is a loopback interface";
}

TEST(NetInterfaceInfo, DevTypeMatch)
{
    AddApplianceInterfaces();
    EXPECT_EQ(ZUVLNetIsDevTypeMatch("eth0.5", 2), 1);
    EXPECT_EQ(ZUVLNetIsDevTypeMatch("eth0", 1), 1);
    ZUVLCErrSet(0);
    // The name exists but is not in the list for type 2, since it carries eth0.5. The answer is 0
    // with an error code, just as for an interface that is not there.
    EXPECT_EQ(ZUVLNetIsDevTypeMatch("eth0", 2), 0);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_NET_NO_IF);
    EXPECT_EQ(ZUVLNetIsDevTypeMatch("gbr0", 3), 0);
    EXPECT_EQ(ZUVLNetIsDevTypeMatch(nullptr, 3), 0);
    EXPECT_EQ(ZUVLNetIsBridgePort("eth2"), 1);
    EXPECT_EQ(ZUVLNetIsBridgePort("eth0"), 0);
}

TEST(NetInterfaceInfo, DevTypeMatchLogsAnEmptyList)
{
    ClearSyslog();
    EXPECT_EQ(ZUVLNetIsDevTypeMatch("eth0", 2), 0) << "only the loopback interface";
    EXPECT_TRUE(SyslogContains("Failed to ZUVLNetGetInterfaceInfo(0x2)=[0], zuvoerr="));
}

TEST(NetStat, CountersAreParsedAndSortedByName)
{
    AddStandinInterface({"eth1", kUp, "", "", "", "", 5, 6, 7, 8});
    // 9000000000 is above 4294967295, the most 32 bits can hold, so a narrower counter on the way
    // would show. This one is added after eth1 to show the sorting.
    AddStandinInterface({"eth0", kUp, "", "", "", "", 9000000000LL, 2, 3, 4});
    AddStandinInterface({"mon.wlan0", kUp, "", "", "", "", 1, 1, 1, 1});
    ZUVO_NET_STAT *pStat = ZUVLNetStatInit(8);
    ASSERT_NE(pStat, nullptr);
    ASSERT_EQ(ZUVLNetStatGetAll(pStat, 8), 3) << "lo, eth0, eth1; monitor interfaces are left out";
    EXPECT_STREQ(pStat[0].szName, "eth0");
    EXPECT_EQ(pStat[0].rxBytes, 9000000000LL);
    EXPECT_EQ(pStat[0].rxPackets, 2);
    EXPECT_EQ(pStat[0].txBytes, 3);
    EXPECT_EQ(pStat[0].txPackets, 4);
    EXPECT_STREQ(pStat[1].szName, "eth1");
    EXPECT_EQ(pStat[1].txPackets, 8);
    EXPECT_STREQ(pStat[2].szName, "lo");
    // Goes through all eight entries, not just the three filled in: the mark set when the array
    // was made must survive the read.
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(pStat[i].marker, 1);
    }
    EXPECT_EQ(ZUVLNetStatGetAll(pStat, 2), 2) << "the entries bound the read";
    ZUVLNetStatItemFree(pStat);

    ZUVLCErrSet(0);
    ClearSyslog();
    EXPECT_EQ(ZUVLNetStatInit(0), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_TRUE(SyslogContains("Invaild Argument (0 != nItem)=[0]"));
    // Left uninitialised because a count of 0 is refused before any entry is used.
    ZUVO_NET_STAT one;
    EXPECT_EQ(ZUVLNetStatGetAll(&one, 0), -1);
    EXPECT_EQ(ZUVLNetStatGetAll(nullptr, 1), -1);
}

} // namespace
