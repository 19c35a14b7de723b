/*
 * Tests the update steps that rewrite network configuration: the guest network, the host name and
 * the removal of wireless files. Each test writes the input files, runs one step and compares the
 * resulting files, and where it matters the programs called and the syslog. The guest and wireless
 * steps depend on the support_pci_wifi key that WirelessModel sets. Several tests run a step again
 * on what an earlier run left behind, so the order of the writes within a test matters. A step
 * that finds nothing to do returns 0; -1 is kept for real failures.
 */
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/write_faults.h"
#include "updater/updater_lib/config_update.h"

using namespace zuvo::test;

namespace {

constexpr char kDefaults[] = "/etc.defaults/zuvoinfo.conf";
constexpr char kLbr0[] = "/etc/sysconfig/network-scripts/ifcfg-lbr0";
constexpr char kGbr[] = "/etc/sysconfig/network-scripts/ifcfg-gbr";
constexpr char kDhcpConf[] = "/etc/dhcpd/dhcpd-gbr-gbr.conf";
constexpr char kDhcpInfo[] = "/etc/dhcpd/dhcpd-gbr-gbr.info";

// Sets the key that tells the steps whether the model has a wireless card, and makes the directory
// that holds the ifcfg files.
void WirelessModel(bool wireless)
{
    WriteFile(kDefaults, wireless ? "support_pci_wifi=\"yes\"\n" : "support_pci_wifi=\"no\"\n");
    MakeDirs("/etc/sysconfig/network-scripts");
}

// Builds the full text expected of the DHCP configuration. The gateway appears twice, as router
// and as DNS server, and a lease lasts 86400 seconds, one day.
std::string DhcpConf(const std::string &start, const std::string &end, const std::string &mask,
                     const std::string &gateway)
{
    return "interface=gbr\n"
           "dhcp-range=set:gbr," +
           start + "," + end + "," + mask +
           ",86400\n"
           "dhcp-option=tag:gbr,option:router," +
           gateway +
           "\n"
           "dhcp-option=tag:gbr,option:dns-server," +
           gateway + "\n";
}

bool HasLine(const std::string &text, const std::string &line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(GuestNetStep, GuestSubnetFollowsTheWirelessBridgesSubnet)
{
    struct Case {
        const char *addr, *mask;
        const char *gateway, *start, *end, *maskOut;
    } cases[] = {
        {"192.168.1.5", "255.255.255.0", "192.168.2.1", "192.168.2.2", "192.168.2.254", "255.255.255.0"},
        {"10.0.0.1", "255.255.0.0", "10.1.0.1", "10.1.0.2", "10.1.255.254", "255.255.0.0"},
        {"172.16.3.200", "0xff.255.255.128", "172.16.4.1", "172.16.4.2", "172.16.4.126", "255.255.255.128"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.addr);
        WirelessModel(true);
        // The step leaves everything alone when both of its files exist, so the results of the
        // previous case have to go first.
        RemoveTree("/etc/dhcpd");
        ::unlink(kGbr);
        WriteFile(kLbr0, std::string("DEVICE=lbr0\nIPADDR=") + c.addr + "\nNETMASK=" + c.mask + "\n");
        EXPECT_EQ(UpdateGuestNetConf(), 0);
        EXPECT_EQ(ReadFile(kDhcpConf), DhcpConf(c.start, c.end, c.maskOut, c.gateway));
        EXPECT_EQ(ReadFile(kDhcpInfo), "enable=\"no\"\n") << "configured but switched off";
        const std::string gbr = ReadFile(kGbr);
        for (const std::string &line :
             {std::string("DEVICE=gbr"), std::string("TYPE=bridge"), std::string("PRIMARY=gwlan"),
              std::string("LOCAL_LAN=yes"), std::string("ONBOOT=no"), std::string("BOOTPROTO=static"),
              "IPADDR=" + std::string(c.gateway), "NETMASK=" + std::string(c.maskOut)}) {
            EXPECT_TRUE(HasLine(gbr, line)) << line << " in\n" << gbr;
        }
    }
}

TEST(GuestNetStep, AnEnabledServerStaysOnAndAnExistingBridgeFileIsUpdated)
{
    WirelessModel(true);
    WriteFile(kLbr0, "IPADDR=192.168.1.5\nNETMASK=255.255.255.0\n");
    WriteFile(kDhcpInfo, "enable=\"yes\"\n");
    WriteFile(kGbr, "DEVICE=gbr\nIPADDR=1.1.1.1\nMTU=1500\n");
    EXPECT_EQ(UpdateGuestNetConf(), 0);
    EXPECT_EQ(ReadFile(kDhcpInfo), "enable=\"yes\"\n");
    EXPECT_EQ(ReadFile(kDhcpConf), DhcpConf("192.168.2.2", "192.168.2.254", "255.255.255.0", "192.168.2.1"));
    // In an existing file only the address and mask are set: IPADDR is replaced in place, the
    // missing NETMASK is appended and MTU stays. The other keys of a newly created file are not
    // added.
    EXPECT_EQ(ReadFile(kGbr), "DEVICE=gbr\nIPADDR=192.168.2.1\nMTU=1500\nNETMASK=255.255.255.0\n");
}

// A server that was off is switched on to write its configuration and off again. A run killed in between, or
// whose switching off failed, left it on, with the step's mark that it was off: the rerun switches it off, as
// it was, and not on for good.
TEST(GuestNetStep, ARunKilledWhileTheServerWasOnForItsConfigurationLeavesItOff)
{
    WirelessModel(true);
    WriteFile(kLbr0, "IPADDR=192.168.1.5\nNETMASK=255.255.255.0\n");
    // A complete run supplies the configuration and bridge file that the reruns must reproduce,
    // and shows that the mark is gone after a normal end.
    ASSERT_EQ(UpdateGuestNetConf(), 0);
    EXPECT_FALSE(Exists("/etc/dhcpd/.dhcpd-gbr-gbr.switched_off"));
    const std::string conf = ReadFile(kDhcpConf);
    const std::string gbr = ReadFile(kGbr);
    // Killed before the bridge's file was written, or the switching off failed and the run went on.
    for (bool bridgeWritten : {false, true}) {
        SCOPED_TRACE(bridgeWritten ? "the bridge's file written" : "killed before the bridge's file");
        if (!bridgeWritten) {
            ::unlink(kGbr);
        }
        WriteFile(kDhcpInfo, "enable=\"yes\"\n");
        // Rebuilds the interrupted state: server on, mark present. The second time round both
        // configuration files exist as well, so the mark must be acted on even when there is
        // nothing left to write.
        WriteFile("/etc/dhcpd/.dhcpd-gbr-gbr.switched_off", "", 0600);
        EXPECT_EQ(UpdateGuestNetConf(), 0);
        EXPECT_EQ(ReadFile(kDhcpInfo), "enable=\"no\"\n");
        EXPECT_EQ(ReadFile(kDhcpConf), conf);
        EXPECT_EQ(ReadFile(kGbr), gbr);
        EXPECT_FALSE(Exists("/etc/dhcpd/.dhcpd-gbr-gbr.switched_off"));
    }
}

TEST(GuestNetStep, NothingIsWrittenWithoutAUsableBridgeAddress)
{
    struct Case {
        const char *name;
        bool wireless;
        std::string lbr0;
    } cases[] = {
        {"loopback address", true, "IPADDR=127.0.0.1\nNETMASK=255.0.0.0\n"},
        {"no address", true, "NETMASK=255.255.255.0\n"},
        {"no file", true, ""},
        {"mask with a hole", true, "IPADDR=192.168.1.5\nNETMASK=255.0.255.0\n"},
        // No address is left for the guests, or the next subnet is no unicast network.
        {"prefix 31", true, "IPADDR=192.168.1.4\nNETMASK=255.255.255.254\n"},
        {"prefix 32", true, "IPADDR=192.168.1.4\nNETMASK=255.255.255.255\n"},
        {"next is multicast", true, "IPADDR=223.255.255.1\nNETMASK=255.255.255.0\n"},
        {"next is loopback", true, "IPADDR=126.255.255.1\nNETMASK=255.255.255.0\n"},
        {"wraps round", true, "IPADDR=200.0.0.1\nNETMASK=128.0.0.0\n"},
        {"no wireless card", false, "IPADDR=192.168.1.5\nNETMASK=255.255.255.0\n"},
    };
    for (const Case &c : cases) {
        WirelessModel(c.wireless);
        ::unlink(kLbr0);
        // An empty text stands for a missing file, not for an empty one.
        if (!c.lbr0.empty()) {
            WriteFile(kLbr0, c.lbr0);
        }
        EXPECT_EQ(UpdateGuestNetConf(), 0) << c.name;
        // Not even the directory may be created, so the address has to be checked before the first
        // write.
        EXPECT_FALSE(Exists("/etc/dhcpd")) << c.name;
        EXPECT_FALSE(Exists(kGbr)) << c.name;
    }
    EXPECT_TRUE(SyslogContains("Failed to get key IPADDR from file /etc/sysconfig/network-scripts/ifcfg-lbr0."));
}

TEST(GuestNetStep, BothFilesPresentChangesNothing)
{
    WirelessModel(true);
    WriteFile(kLbr0, "IPADDR=192.168.1.5\nNETMASK=255.255.255.0\n");
    WriteFile(kDhcpConf, "custom\n");
    WriteFile(kGbr, "DEVICE=gbr\nIPADDR=192.168.50.1\n");
    EXPECT_EQ(UpdateGuestNetConf(), 0);
    // The guest address here does not follow from the bridge's subnet, yet a configuration that is
    // complete is kept, and no .info file is added to it.
    EXPECT_EQ(ReadFile(kDhcpConf), "custom\n");
    EXPECT_EQ(ReadFile(kGbr), "DEVICE=gbr\nIPADDR=192.168.50.1\n");
    EXPECT_FALSE(Exists(kDhcpInfo));
}

TEST(HostnameStep, NameGoesToTheFileAndTheRunningSystem)
{
    // The quotes belong to the file's syntax and must not end up in the name.
    WriteFile("/etc/sysconfig/network", "NETWORKING=yes\nHOSTNAME=\"nas-7\"\n");
    InstallTool("/sbin/initctl");
    EXPECT_EQ(UpdateHostnameConf(), 0);
    EXPECT_EQ(ReadFile("/etc/hostname"), "nas-7\n");
    char name[64] = {};
    ASSERT_EQ(gethostname(name, sizeof name), 0);
    EXPECT_STREQ(name, "nas-7");
    // The log daemon is only reloaded where there is one.
    EXPECT_TRUE(ToolCalls("/sbin/initctl").empty()) << "no syslog-ng to reload";
}

TEST(HostnameStep, Failures)
{
    ClearSyslog();
    // There is no input file yet, so the name cannot be read.
    EXPECT_EQ(UpdateHostnameConf(), -1);
    EXPECT_TRUE(SyslogContains("failed to get HOSTNAME from /etc/sysconfig/network[0x"));
    WriteFile("/etc/sysconfig/network", "HOSTNAME=\n");
    EXPECT_EQ(UpdateHostnameConf(), -1) << "an empty name";

    WriteFile("/etc/sysconfig/network", "HOSTNAME=nas-7\n");
    // A directory in the place of the file makes the write fail, even for a user whom file
    // permissions do not stop.
    MakeDirs("/etc/hostname");
    EXPECT_EQ(UpdateHostnameConf(), -1);
    EXPECT_TRUE(SyslogContains("failed to write /etc/hostname [Is a directory]"));
    RemoveTree("/etc/hostname");

    // The program runs and exits with 1. The step still succeeds, because only a failure to start
    // it is an error.
    InstallTool("/bin/hostname", ToolAnswer("", 1));
    EXPECT_EQ(UpdateHostnameConf(), 0) << "a program that ran counts, whatever its status";
    ASSERT_EQ(ToolCalls("/bin/hostname").size(), 1u);
    EXPECT_EQ(ToolCalls("/bin/hostname")[0].args, (std::vector<std::string>{"nas-7"}));

    // The name is written, but the program that sets it cannot be run.
    ::unlink("/bin/hostname");
    // Without execute permission the program cannot be started, which, unlike a bad exit status,
    // fails the step. /etc/hostname is written before that and keeps the new name.
    WriteFile("/bin/hostname", "not a program\n", 0644);
    ClearSyslog();
    EXPECT_EQ(UpdateHostnameConf(), -1);
    EXPECT_TRUE(SyslogContains("failed to exec /bin/hostname nas-7[0x2A00"));
    EXPECT_EQ(ReadFile("/etc/hostname"), "nas-7\n");
}

// The name comes from a file: one that "/bin/hostname" would read as an option, or that holds a blank or a
// control character, is refused before anything changes.
TEST(HostnameStep, RefusesWhatIsNoHostName)
{
    InstallTool("/bin/hostname");
    // Two names start with a dash; the others hold a space, a tab, an escape character and DEL
    // (0x7f).
    for (const char *name : {"-F/etc/shadow", "--help", "nas 7", "nas\t7", "nas\x1b[2J", "nas\x7f"}) {
        SCOPED_TRACE(name);
        WriteFile("/etc/sysconfig/network", std::string("HOSTNAME=\"") + name + "\"\n");
        WriteFile("/etc/hostname", "old\n");
        ClearSyslog();
        EXPECT_EQ(UpdateHostnameConf(), -1);
        // The old content and the empty call list together show that the name is checked before
        // the file is written and before the program is run.
        EXPECT_EQ(ReadFile("/etc/hostname"), "old\n");
        EXPECT_TRUE(ToolCalls("/bin/hostname").empty());
        EXPECT_TRUE(SyslogContains("refused HOSTNAME of /etc/sysconfig/network: not a host name"));
    }
}

TEST(HostnameStep, AFullDiskIsAFailedWrite)
{
    // The input file is already on the full volume, so reading the name works and only the write
    // of /etc/hostname runs out of space.
    MountFullVolume("/etc", {{"sysconfig/network", "HOSTNAME=nas-7\n"}});
    ClearSyslog();
    EXPECT_EQ(UpdateHostnameConf(), -1);
    EXPECT_TRUE(SyslogContains("failed to write /etc/hostname [No space left on device]"));
}

TEST(WirelessStep, WirelessFilesGoOnAModelWithoutACard)
{
    const std::vector<std::string> removed = {
        "/etc/sysconfig/network-scripts/ifcfg-wlan0",
        "/etc/sysconfig/network-scripts/ifcfg-lbr0",
        "/etc/sysconfig/network-scripts/ifcfg-br0",
        "/usr/zuvo/etc/pci-wireless.info",
        "/etc/dhcpd/dhcpd-lbr0-lbr0.info",
        "/etc/dhcpd/dhcpd-lbr0-lbr0.conf",
        "/etc/hostapd/hostapd-wlan0.info",
        "/etc/hostapd/hostapd-wlan0.conf",
    };
    // These look much like the files to be removed, but belong to another interface or to the
    // guest network, so a removal by pattern would show here.
    const std::vector<std::string> kept = {"/etc/sysconfig/network-scripts/ifcfg-eth1",
                                           "/etc/dhcpd/dhcpd-gbr-gbr.conf"};
    const std::string eth0 = "/etc/sysconfig/network-scripts/ifcfg-eth0";
    // The run with a card must remove nothing. The one without a card then starts from the same
    // files, written anew.
    for (bool wireless : {true, false}) {
        SCOPED_TRACE(wireless ? "wireless" : "no card");
        WirelessModel(wireless);
        for (const std::string &path : removed) {
            WriteFile(path, "x=1\n");
        }
        for (const std::string &path : kept) {
            WriteFile(path, "x=1\n");
        }
        WriteFile(eth0, "DEVICE=eth0\nBRIDGE=lbr0\nBOOTPROTO=dhcp\n");
        EXPECT_EQ(MigrateRemoveWirelessConf(), 0);
        for (const std::string &path : removed) {
            EXPECT_EQ(Exists(path), wireless) << path;
        }
        for (const std::string &path : kept) {
            EXPECT_TRUE(Exists(path)) << path;
        }
        // Without a card the file of lbr0 is gone, so eth0 must lose its BRIDGE line too, or it
        // would name a bridge that has no configuration. Its other lines stay.
        EXPECT_EQ(ReadFile(eth0),
                  wireless ? "DEVICE=eth0\nBRIDGE=lbr0\nBOOTPROTO=dhcp\n" : "DEVICE=eth0\nBOOTPROTO=dhcp\n");
    }
    // Nothing to remove is no failure.
    RemoveTree("/etc/sysconfig");
    // Also makes the scripts directory again, now empty, so every file the step looks for is
    // missing.
    WirelessModel(false);
    EXPECT_EQ(MigrateRemoveWirelessConf(), 0);
}

} // namespace
