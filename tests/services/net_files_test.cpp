/*
 * Checks the writers of two sets of network files: the ifcfg file that start-up scripts source,
 * and the .conf and .info pair that a DHCP server reads. A test builds a record with one of the
 * helpers, changes what it is about, calls the writer and compares the text on disk. The two
 * writers report differently: the bridge one gives 0 or -1, the DHCP one 1 or 0. A refused record
 * must leave the files as they were. Some accepted files are then handed to /bin/sh or dnsmasq for
 * a verdict.
 */
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvoservices/net.h"

using namespace zuvo::test;

namespace {

// The writer derives this path from szIf, so a record must name "eth1" to reach the file. The copy
// of the previous content goes to the same path with ".saved" added.
constexpr char kIfcfg[] = "/etc/sysconfig/network-scripts/ifcfg-eth1";

// The type decides which keys the peer ends up in: 2 and 3 write TYPE=bridge and PRIMARY, 3 adds
// LOCAL_LAN=yes, 4 writes BRIDGE, and 1 writes none of them and ignores the peer.
ZUVO_NET_BRIDGE Bridge(int type, const char *szIf, const char *szPeer)
{
    // Value-initialised, so fields not set here are zero. The copies below have no bound: both
    // names must fit their arrays with the closing NUL.
    ZUVO_NET_BRIDGE b{};
    b.type = type;
    std::strcpy(b.szIf, szIf);
    std::strcpy(b.szPeer, szPeer);
    return b;
}

// With fStatic set, the writer puts down BOOTPROTO=static, IPADDR and NETMASK; without it
// BOOTPROTO=dhcp, and both address lines go. fOnBoot becomes ONBOOT=yes or no.
ZUVO_NET_IP_CONF Address(int fStatic, int fOnBoot, const char *szIP, const char *szMask)
{
    ZUVO_NET_IP_CONF ip{};
    ip.fStatic = fStatic;
    ip.fOnBoot = fOnBoot;
    std::strcpy(ip.szIP, szIP);
    std::strcpy(ip.szMask, szMask);
    return ip;
}

TEST(NetBridgeFile, RoleAndAddressKeysReplaceTheirLinesOnly)
{
    // Starts out with the keys of a local LAN bridge, so each role has something to replace or
    // drop. DEVICE stays the same, and MTU belongs to neither record: it has to survive every
    // case.
    const std::string old = "DEVICE=eth1\nTYPE=bridge\nPRIMARY=wlan0\nMTU=9000\nLOCAL_LAN=yes\n"
                            "ONBOOT=yes\nBOOTPROTO=static\nIPADDR=10.0.0.2\nNETMASK=255.0.0.0\n";
    struct Case {
        const char *name;
        ZUVO_NET_BRIDGE bridge;
        // When false the test passes a null address, and the four lines ONBOOT, BOOTPROTO, IPADDR
        // and NETMASK must stay as they were.
        bool withAddress;
        ZUVO_NET_IP_CONF ip;
        // A replaced key keeps its place and a new one goes to the end. For the member, TYPE,
        // PRIMARY and LOCAL_LAN vanish, and BRIDGE=br0 follows NETMASK.
        std::string after;
    } cases[] = {
        {"member",
         Bridge(4, "eth1", "br0"),
         false,
         {},
         "DEVICE=eth1\nMTU=9000\nONBOOT=yes\nBOOTPROTO=static\nIPADDR=10.0.0.2\nNETMASK=255.0.0.0\nBRIDGE=br0\n"},
        {"plain with DHCP", Bridge(1, "eth1", "ignored"), true, Address(0, 0, "1.2.3.4", "255.0.0.0"),
         "DEVICE=eth1\nMTU=9000\nONBOOT=no\nBOOTPROTO=dhcp\n"},
        {"bridge, static", Bridge(2, "eth1", "eth2"), true, Address(1, 1, "192.168.3.1", "255.255.255.0"),
         "DEVICE=eth1\nTYPE=bridge\nPRIMARY=eth2\nMTU=9000\nONBOOT=yes\nBOOTPROTO=static\nIPADDR=192.168.3.1\n"
         "NETMASK=255.255.255.0\n"},
        {"local LAN without address",
         Bridge(3, "eth1", "gwlan"),
         false,
         {},
         "DEVICE=eth1\nTYPE=bridge\nPRIMARY=gwlan\nMTU=9000\nLOCAL_LAN=yes\nONBOOT=yes\nBOOTPROTO=static\n"
         "IPADDR=10.0.0.2\nNETMASK=255.0.0.0\n"},
    };
    for (const Case &c : cases) {
        // Each case rewrites the file, so the keys one role dropped are there again for the next
        // one.
        WriteFile(kIfcfg, old);
        ASSERT_EQ(ZUVLNetSetBridgeConfig(c.withAddress ? &c.ip : nullptr, &c.bridge), 0) << c.name;
        EXPECT_EQ(ReadFile(kIfcfg), c.after) << c.name;
        // The saved copy is what the file held just before this call, not the result of an earlier
        // case.
        EXPECT_EQ(ReadFile(std::string(kIfcfg) + ".saved"), old) << c.name;
    }
}

TEST(NetBridgeFile, NewFileAndRefusedRoles)
{
    const std::string gbr = "/etc/sysconfig/network-scripts/ifcfg-gbr";
    ZUVO_NET_BRIDGE b = Bridge(3, "gbr", "gwlan");
    // Static but not started at boot, which shows that ONBOOT follows its own flag and not the
    // static one.
    ZUVO_NET_IP_CONF ip = Address(1, 0, "192.168.2.1", "255.255.255.0");
    MakeDirs("/etc/sysconfig/network-scripts");
    ASSERT_EQ(ZUVLNetSetBridgeConfig(&ip, &b), 0);
    // A new file holds the keys in the hash's order.
    for (const char *key : {"DEVICE=gbr\n", "TYPE=bridge\n", "PRIMARY=gwlan\n", "LOCAL_LAN=yes\n", "ONBOOT=no\n",
                            "BOOTPROTO=static\n", "IPADDR=192.168.2.1\n", "NETMASK=255.255.255.0\n"}) {
        // Searched for anywhere in the text, because the order is not fixed for a file that had no
        // lines to replace.
        EXPECT_NE(ReadFile(gbr).find(key), std::string::npos) << key;
    }
    const std::string created = ReadFile(gbr);
    // Eight line ends for the eight keys looked for above: with each key found, no further line
    // can be in the file.
    EXPECT_EQ(std::count(created.begin(), created.end(), '\n'), 8);
    EXPECT_FALSE(Exists(gbr + ".saved")) << "nothing to keep";

    WriteFile(kIfcfg, "DEVICE=eth1\n");
    ClearSyslog();
    // The values next to both ends of the range 1 to 4, and a negative one.
    for (int type : {0, 5, -1}) {
        b = Bridge(type, "eth1", "br0");
        EXPECT_EQ(ZUVLNetSetBridgeConfig(&ip, &b), -1) << type;
    }
    EXPECT_TRUE(SyslogContains("Failed to set bridge config with wrong type."));
    EXPECT_EQ(ReadFile(kIfcfg), "DEVICE=eth1\n");
    EXPECT_FALSE(Exists(std::string(kIfcfg) + ".saved"));
    // The bridge record is required, whereas a null address is a valid way to leave the address
    // lines alone.
    EXPECT_EQ(ZUVLNetSetBridgeConfig(&ip, nullptr), -1);
    EXPECT_TRUE(SyslogContains("Wrong Parameter."));

    // The name becomes part of the path after "ifcfg-", so a slash in it would lead to another
    // folder.
    b = Bridge(1, "../x", "");
    EXPECT_EQ(ZUVLNetSetBridgeConfig(nullptr, &b), -1) << "an interface name never leads out of the folder";
    // Written as it stands, the line feed would end the IPADDR line and turn the rest into a
    // second assignment, X=$(reboot).
    ZUVO_NET_IP_CONF injected = Address(1, 1, "1.2.3.4\nX=$(reboot)", "255.0.0.0");
    b = Bridge(1, "eth1", "");
    EXPECT_EQ(ZUVLNetSetBridgeConfig(&injected, &b), -1) << "a value stays one line";
    EXPECT_EQ(ReadFile(kIfcfg), "DEVICE=eth1\n");
}

// The start-up scripts source the interface file as root: every value must be one word a shell takes as it
// stands, and the file stays as it was when one is not.
TEST(NetBridgeFile, RefusesValuesTheStartUpScriptWouldRun)
{
    WriteFile(kIfcfg, "DEVICE=eth1\n");
    struct Case {
        ZUVO_NET_BRIDGE bridge;
        ZUVO_NET_IP_CONF ip;
    } bad[] = {
        {Bridge(1, "eth1;reboot", ""), Address(0, 1, "", "")},
        {Bridge(2, "eth1", "eth2 $(reboot)"), Address(0, 1, "", "")},
        {Bridge(3, "eth1", "gw`id`"), Address(0, 1, "", "")},
        {Bridge(4, "eth1", "br0|x"), Address(0, 1, "", "")},
        {Bridge(4, "eth1", ""), Address(0, 1, "", "")},
        {Bridge(2, "eth1", "../x"), Address(0, 1, "", "")},
        {Bridge(1, "eth1", ""), Address(1, 1, "1.2.3.4;reboot", "255.0.0.0")},
        {Bridge(1, "eth1", ""), Address(1, 1, "1.2.3.4", "255.0.0.0 x")},
        {Bridge(1, "eth1", ""), Address(1, 1, "1.2.3.4", "255.0.255.0")},
    };
    for (const Case &c : bad) {
        // Cleared before each call, so that the code checked below comes from this refusal and not
        // from the one before.
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVLNetSetBridgeConfig(&c.ip, &c.bridge), -1)
            << c.bridge.szIf << " " << c.bridge.szPeer << " " << c.ip.szIP << " " << c.ip.szMask;
        EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    }
    EXPECT_EQ(ReadFile(kIfcfg), "DEVICE=eth1\n");

    // Addresses are looked at only when they are written.
    ZUVO_NET_BRIDGE b = Bridge(4, "eth1", "br-0.5");
    // With fStatic at 0 neither string reaches the file, so junk in them is no reason to refuse.
    // The peer "br-0.5" shows that a dash and a dot are accepted in a name.
    ZUVO_NET_IP_CONF dhcp = Address(0, 1, "junk;x", "junk");
    ASSERT_EQ(ZUVLNetSetBridgeConfig(&dhcp, &b), 0);
    // The && lets printf run only when sourcing succeeded, and the bars keep an empty variable
    // visible as an empty field.
    const RunResult sourced = RunProgram({"/bin/sh", "-c",
                                          ". " + std::string(kIfcfg) +
                                              " && printf '%s|%s|%s' \"$DEVICE\" \"$BRIDGE\" "
                                              "\"$BOOTPROTO\""});
    EXPECT_EQ(sourced.out, "eth1|br-0.5|dhcp") << sourced.err;
}

// A blank inside an address would make the start-up script run the rest as a command and leave IPADDR empty.
TEST(NetBridgeFile, AddressesAreWrittenAsTheShellReadsThem)
{
    const ZUVO_NET_BRIDGE b = Bridge(1, "eth1", "");
    // The blanks stand after a dot, inside the last part and before the first digit, as spaces and
    // as tabs, so a check that trims the ends would not be enough.
    for (const char *address : {"1. 2.3.4", "1.2.3.\t4", "1.2. 3.4", "\t1.2.3.4"}) {
        // Written anew for each address, so that a failure in one round does not carry over to the
        // comparison in the next.
        WriteFile(kIfcfg, "DEVICE=eth1\n");
        const ZUVO_NET_IP_CONF ip = Address(1, 1, address, "255.0.0.0");
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVLNetSetBridgeConfig(&ip, &b), -1) << address;
        EXPECT_EQ(ZUVLCErrGet(), 0x0D00) << address;
        EXPECT_EQ(ReadFile(kIfcfg), "DEVICE=eth1\n") << address;
    }
    // An accepted address is written as the check read it, leading zeros and all.
    const ZUVO_NET_IP_CONF ip = Address(1, 1, "010.001.2.30", "0xff.0.0.0");
    ASSERT_EQ(ZUVLNetSetBridgeConfig(&ip, &b), 0);
    const RunResult sourced = RunProgram({"/bin/sh", "-c",
                                          ". " + std::string(kIfcfg) +
                                              " && printf '%s|%s|%s' \"$IPADDR\" \"$NETMASK\" "
                                              "\"$BOOTPROTO\""});
    EXPECT_EQ(sourced.out, "8.1.2.30|255.0.0.0|static") << sourced.err;
}

// A record the writer accepts as it is. Tests change a field or two, so that the outcome can be
// put down to that change. The domain search and the second DNS server stay empty through the
// zeroing, and an empty one of these is left out of the file.
ZUVO_NET_DHCP_SERVER Server()
{
    ZUVO_NET_DHCP_SERVER s{};
    s.lease = 86400;
    std::strcpy(s.szRangeStart, "192.168.2.2");
    std::strcpy(s.szRangeEnd, "192.168.2.254");
    std::strcpy(s.szIf, "gbr");
    std::strcpy(s.szDns1, "192.168.2.1");
    std::strcpy(s.szMask, "255.255.255.0");
    std::strcpy(s.szRouter, "192.168.2.1");
    std::strcpy(s.szTag, "gbr");
    return s;
}

TEST(NetDhcpServerFiles, ConfigurationLinesAndSwitch)
{
    // Both names are made of the interface and then the tag. They are equal in this record; the
    // "lan" tag further down shows which part is which.
    const std::string info = "/etc/dhcpd/dhcpd-gbr-gbr.info";
    const std::string conf = "/etc/dhcpd/dhcpd-gbr-gbr.conf";
    ZUVO_NET_DHCP_SERVER s = Server();
    ASSERT_EQ(ZUVLNetSetDHCPServerConfigFiles(&s, 1), 1);
    EXPECT_EQ(ReadFile(info), "enable=\"yes\"\n");
    // The range line carries the tag, start, end, mask and lease in that order. The tag set there
    // is the one the option lines ask for, which ties the options to this range.
    const std::string four = "interface=gbr\n"
                             "dhcp-range=set:gbr,192.168.2.2,192.168.2.254,255.255.255.0,86400\n"
                             "dhcp-option=tag:gbr,option:router,192.168.2.1\n"
                             "dhcp-option=tag:gbr,option:dns-server,192.168.2.1\n";
    EXPECT_EQ(ReadFile(conf), four);

    // Only the .info file changes. The .conf is compared with the same text as before, so
    // switching on again finds its settings.
    ASSERT_EQ(ZUVLNetSetDHCPServerConfigFiles(&s, 0), 1);
    EXPECT_EQ(ReadFile(info), "enable=\"no\"\n");
    EXPECT_EQ(ReadFile(conf), four) << "switching off keeps the configuration";

    // The new tag gives a second pair of files and leaves the first in place, so both can be
    // checked below. The second DNS server joins the first on one line after a comma.
    std::strcpy(s.szDomainSearch, "corp.example,lab.example");
    std::strcpy(s.szDns2, "8.8.8.8");
    std::strcpy(s.szTag, "lan");
    ASSERT_EQ(ZUVLNetSetDHCPServerConfigFiles(&s, 1), 1);
    EXPECT_EQ(ReadFile("/etc/dhcpd/dhcpd-gbr-lan.conf"),
              "interface=gbr\n"
              "dhcp-range=set:lan,192.168.2.2,192.168.2.254,255.255.255.0,86400\n"
              "dhcp-option=tag:lan,option:router,192.168.2.1\n"
              "dhcp-option=tag:lan,option:domain-search,corp.example,lab.example\n"
              "dhcp-option=tag:lan,option:dns-server,192.168.2.1,8.8.8.8\n");

    // The DHCP server itself reads both files as it would at start.
    for (const char *file : {"/etc/dhcpd/dhcpd-gbr-gbr.conf", "/etc/dhcpd/dhcpd-gbr-lan.conf"}) {
        // With --test, dnsmasq parses the file, reports through its exit code and does not start
        // serving.
        const RunResult checked = RunProgram({"/usr/sbin/dnsmasq", "--test", "-C", file});
        EXPECT_EQ(checked.exitCode, 0) << file << ": dnsmasq (Debian package dnsmasq-base) must be installed and "
                                       << "accept the file: " << checked.err;
    }
}

// A write that fails keeps the files the server reads as they were, instead of leaving them cut short.
TEST(NetDhcpServerFiles, AFailedWriteKeepsTheOldFiles)
{
    // The range differs from the one in Server(), so even a partly successful write would show in
    // the comparison.
    const std::string old = "interface=gbr\ndhcp-range=set:gbr,10.0.0.2,10.0.0.9,255.0.0.0,600\n";
    MountFullVolume("/etc/dhcpd", {{"dhcpd-gbr-gbr.conf", old}, {"dhcpd-gbr-gbr.info", "enable=\"no\"\n"}});
    ZUVO_NET_DHCP_SERVER s = Server();
    EXPECT_EQ(ZUVLNetSetDHCPServerConfigFiles(&s, 1), 0);
    EXPECT_EQ(ReadFile("/etc/dhcpd/dhcpd-gbr-gbr.conf"), old);
    EXPECT_EQ(ReadFile("/etc/dhcpd/dhcpd-gbr-gbr.info"), "enable=\"no\"\n") << "not switched on without its file";
    // The whole listing is compared, .filler included, so a leftover under any name fails the
    // test.
    EXPECT_EQ(ListDir("/etc/dhcpd"), (std::vector<std::string>{".filler", "dhcpd-gbr-gbr.conf", "dhcpd-gbr-gbr.info"}))
        << "no temporary file is left";
}

TEST(NetDhcpServerFiles, FailuresAndUnsafeRecords)
{
    ClearSyslog();
    EXPECT_EQ(ZUVLNetSetDHCPServerConfigFiles(nullptr, 1), 0);
    EXPECT_TRUE(SyslogContains("Bad parameters."));

    ZUVO_NET_DHCP_SERVER s = Server();
    // The text after the line feed would stand on a line of its own, where the server would read
    // dhcp-script as a directive.
    std::strcpy(s.szDomainSearch, "corp.example\ndhcp-script=/tmp/run");
    EXPECT_EQ(ZUVLNetSetDHCPServerConfigFiles(&s, 1), 0) << "a value must not add a directive";
    s = Server();
    // The tag is part of the file name, so it is held to the same rule as an interface name: it
    // must not lead to another folder.
    std::strcpy(s.szTag, "../../tmp/x");
    EXPECT_EQ(ZUVLNetSetDHCPServerConfigFiles(&s, 1), 0);
    // The record with the bad domain search still had the tag "gbr", so this is the file it would
    // have produced.
    EXPECT_FALSE(Exists("/etc/dhcpd/dhcpd-gbr-gbr.conf"));

    // "/etc/dhcpd" cannot be made: a file stands in its place.
    WriteFile("/etc/dhcpd", "");
    // A fresh record, so that the failure is due to the folder and not to the tag spoiled above.
    s = Server();
    EXPECT_EQ(ZUVLNetSetDHCPServerConfigFiles(&s, 1), 0);
    EXPECT_TRUE(SyslogContains("Failed to mkdir [/etc/dhcpd]"));
    ::unlink("/etc/dhcpd");

    // The configuration cannot be opened: a folder stands in its place.
    MakeDirs("/etc/dhcpd/dhcpd-gbr-gbr.conf");
    EXPECT_EQ(ZUVLNetSetDHCPServerConfigFiles(&s, 1), 0);
    EXPECT_TRUE(SyslogContains("Failed to open file [/etc/dhcpd/dhcpd-gbr-gbr.conf]."));
    // One failure gives two messages, the first with the path and the second with the server. The
    // log was cleared once at the top, so each message is told apart by its own text.
    EXPECT_TRUE(SyslogContains("Failed to set config file of dhcp server [gbr]."));
}

// Each value the server would refuse the whole file for, or read as more than one item, is refused before
// anything is written. When a file was written all the same, the server's own verdict on it is shown.
TEST(NetDhcpServerFiles, RefusesValuesTheServerWouldNotReadAsOne)
{
    struct Case {
        const char *what;
        void (*spoil)(ZUVO_NET_DHCP_SERVER &);
    } cases[] = {
        {"quote in the router", [](ZUVO_NET_DHCP_SERVER &s) { std::strcpy(s.szRouter, "192.168.2.1\""); }},
        {"empty router", [](ZUVO_NET_DHCP_SERVER &s) { s.szRouter[0] = '\0'; }},
        {"quote in the domain search",
         [](ZUVO_NET_DHCP_SERVER &s) { std::strcpy(s.szDomainSearch, "corp\".example"); }},
        {"blank in the domain search", [](ZUVO_NET_DHCP_SERVER &s) { std::strcpy(s.szDomainSearch, "corp example"); }},
        {"empty item in the domain search",
         [](ZUVO_NET_DHCP_SERVER &s) { std::strcpy(s.szDomainSearch, "a.example,"); }},
        {"trailing backslash in a server", [](ZUVO_NET_DHCP_SERVER &s) { std::strcpy(s.szDns1, "192.168.2.1\\"); }},
        {"third field in a server", [](ZUVO_NET_DHCP_SERVER &s) { std::strcpy(s.szDns2, "8.8.8.8,1.1.1.1"); }},
        {"empty first server", [](ZUVO_NET_DHCP_SERVER &s) { s.szDns1[0] = '\0'; }},
        {"range start no address", [](ZUVO_NET_DHCP_SERVER &s) { std::strcpy(s.szRangeStart, "192.168.2"); }},
        {"mask not contiguous", [](ZUVO_NET_DHCP_SERVER &s) { std::strcpy(s.szMask, "255.0.255.0"); }},
        {"comma in the tag", [](ZUVO_NET_DHCP_SERVER &s) { std::strcpy(s.szTag, "gbr,x"); }},
        {"comma in the interface", [](ZUVO_NET_DHCP_SERVER &s) { std::strcpy(s.szIf, "gbr,eth0"); }},
        // The network library reads a part with a leading zero as an octal number; the server refuses it.
        {"leading zero in the range start",
         [](ZUVO_NET_DHCP_SERVER &s) { std::strcpy(s.szRangeStart, "192.168.2.02"); }},
        {"leading zero in the range end", [](ZUVO_NET_DHCP_SERVER &s) { std::strcpy(s.szRangeEnd, "192.168.02.254"); }},
        {"leading zero in the router", [](ZUVO_NET_DHCP_SERVER &s) { std::strcpy(s.szRouter, "192.168.2.01"); }},
        {"leading zeros in a server", [](ZUVO_NET_DHCP_SERVER &s) { std::strcpy(s.szDns1, "192.168.002.1"); }},
        {"leading zero in the second server", [](ZUVO_NET_DHCP_SERVER &s) { std::strcpy(s.szDns2, "010.0.0.1"); }},
        {"negative lease", [](ZUVO_NET_DHCP_SERVER &s) { s.lease = -1; }},
        {"range across networks under the mask",
         [](ZUVO_NET_DHCP_SERVER &s) { std::strcpy(s.szRangeEnd, "192.168.3.254"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without the folder of the previous case, whatever is listed below was written by this
        // one.
        RemoveTree("/etc/dhcpd");
        ZUVO_NET_DHCP_SERVER s = Server();
        c.spoil(s);
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVLNetSetDHCPServerConfigFiles(&s, 1), 0);
        EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
        // A missing folder counts as nothing written, since a refusal may come before the folder
        // is made.
        const std::vector<std::string> written =
            Exists("/etc/dhcpd") ? ListDir("/etc/dhcpd") : std::vector<std::string>{};
        EXPECT_TRUE(written.empty());
        for (const std::string &name : written) {
            // The size test keeps size() - 5 from wrapping round on a short name, which would make
            // compare throw.
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".conf") == 0) {
                const RunResult checked = RunProgram({"/usr/sbin/dnsmasq", "--test", "-C", "/etc/dhcpd/" + name});
                // The check for an empty list has failed by now. This adds the text of the file
                // and what dnsmasq says of it, so that the report shows whether the value would
                // have done harm.
                ADD_FAILURE() << name << " was written:\n"
                              << ReadFile("/etc/dhcpd/" + name) << "dnsmasq --test: " << checked.exitCode << " "
                              << checked.err;
            }
        }
    }
}

// Each form the checks take that a user may not have written in the plainest way is written so that the
// server reads the file.
TEST(NetDhcpServerFiles, EveryAcceptedFormIsOneTheServerReads)
{
    struct Case {
        const char *what;
        void (*vary)(ZUVO_NET_DHCP_SERVER &);
        const char *range; // the range line as written
    } cases[] = {
        {"mask with zeros", [](ZUVO_NET_DHCP_SERVER &s) { std::strcpy(s.szMask, "255.255.255.000"); },
         "192.168.2.2,192.168.2.254,255.255.255.0,86400"},
        {"mask in hexadecimal", [](ZUVO_NET_DHCP_SERVER &s) { std::strcpy(s.szMask, "0xff.0xff.0xfe.0"); },
         "192.168.2.2,192.168.2.254,255.255.254.0,86400"},
        {"domain with the dot of a full name",
         [](ZUVO_NET_DHCP_SERVER &s) { std::strcpy(s.szDomainSearch, "corp.example.,lab.example"); },
         "192.168.2.2,192.168.2.254,255.255.255.0,86400"},
        {"range over two networks of a wider mask",
         [](ZUVO_NET_DHCP_SERVER &s) {
             std::strcpy(s.szRangeEnd, "192.168.3.254");
             std::strcpy(s.szMask, "255.255.252.0");
         },
         "192.168.2.2,192.168.3.254,255.255.252.0,86400"},
        {"range end first", [](ZUVO_NET_DHCP_SERVER &s) { std::swap(s.szRangeStart, s.szRangeEnd); },
         "192.168.2.254,192.168.2.2,255.255.255.0,86400"},
        {"zero parts and a zero lease",
         [](ZUVO_NET_DHCP_SERVER &s) {
             std::strcpy(s.szRangeStart, "10.0.0.2");
             std::strcpy(s.szRangeEnd, "10.0.0.254");
             std::strcpy(s.szMask, "255.0.0.0");
             std::strcpy(s.szDns2, "10.0.0.0");
             s.lease = 0;
         },
         "10.0.0.2,10.0.0.254,255.0.0.0,0"},
    };
    // No case changes the interface or the tag, so each writes this same file over the one before.
    const std::string conf = "/etc/dhcpd/dhcpd-gbr-gbr.conf";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ZUVO_NET_DHCP_SERVER s = Server();
        c.vary(s);
        ASSERT_EQ(ZUVLNetSetDHCPServerConfigFiles(&s, 1), 1);
        // The line feeds at both ends make this a match of the whole line, so a longer lease or
        // extra fields would not pass.
        EXPECT_NE(ReadFile(conf).find(std::string("\ndhcp-range=set:gbr,") + c.range + "\n"), std::string::npos)
            << ReadFile(conf);
        const RunResult checked = RunProgram({"/usr/sbin/dnsmasq", "--test", "-C", conf});
        EXPECT_EQ(checked.exitCode, 0) << ReadFile(conf) << checked.err;
    }
}

TEST(NetDhcpServerFiles, ASwitchOffNeedsOnlyTheInterfaceAndTheTag)
{
    // The range, router, mask and DNS server are all empty here. An empty router or first server
    // is refused when switching on, so success shows that those checks are skipped for a
    // switch-off.
    ZUVO_NET_DHCP_SERVER s = {};
    std::strcpy(s.szIf, "gbr");
    std::strcpy(s.szTag, "gbr");
    RemoveTree("/etc/dhcpd");
    EXPECT_EQ(ZUVLNetSetDHCPServerConfigFiles(&s, 0), 1);
    EXPECT_EQ(ReadFile("/etc/dhcpd/dhcpd-gbr-gbr.info"), "enable=\"no\"\n");
    EXPECT_FALSE(Exists("/etc/dhcpd/dhcpd-gbr-gbr.conf"));

    // The names are still checked, because they make up the path of the .info file even when
    // nothing else is written.
    std::strcpy(s.szIf, "gbr,eth0");
    RemoveTree("/etc/dhcpd");
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLNetSetDHCPServerConfigFiles(&s, 0), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_FALSE(Exists("/etc/dhcpd/dhcpd-gbr,eth0-gbr.info"));
}

TEST(NetDhcpServerFiles, AFullVolumeIsAFailure)
{
    // The lines are buffered, so the disk's refusal shows only when the file is closed.
    MountFullVolume("/etc/dhcpd", {});
    ZUVO_NET_DHCP_SERVER s = Server();
    ClearSyslog();
    EXPECT_EQ(ZUVLNetSetDHCPServerConfigFiles(&s, 1), 0);
    EXPECT_TRUE(SyslogContains("Failed to write file [/etc/dhcpd/dhcpd-gbr-gbr.conf]."));
    // Switching off writes no .conf, so this time the failure is reported for the .info file.
    EXPECT_EQ(ZUVLNetSetDHCPServerConfigFiles(&s, 0), 0);
    EXPECT_TRUE(SyslogContains("Failed to write file [/etc/dhcpd/dhcpd-gbr-gbr.info]."));
}

} // namespace
