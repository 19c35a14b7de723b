// The appliance's network interfaces in the sandbox, whose own namespace has only a loopback interface: each
// interface is a stand-in the platform layer answers for (see platform/net.h), with its counter line, plus
// the "/sys" entries and files the network library reads.
#pragma once

#include <string>

namespace zuvo::test {

struct StandinInterface {
    std::string name;
    int flags = 0;            // IFF_* bits
    std::string hwaddr;       // "00:11:32:aa:bb:01"; empty: the query fails
    std::string addr;         // empty: the interface has no address
    std::string netmask;      // empty: none
    std::string vlan;         // the interface a VLAN interface runs on; empty: not a VLAN interface
    long long rxBytes = 0, rxPackets = 0, txBytes = 0, txPackets = 0;
};

// Adds the interface: its stand-in answers and its "/proc/net/dev" line.
void AddStandinInterface(const StandinInterface &ifc);
// Makes name a member of a bridge ("/sys/class/net/<name>/brport").
void MakeBridgePort(const std::string &name);
// Marks the VLAN module as loaded ("/sys/module/8021q").
void LoadVlanModule();
// Sets the host name of the sandbox (its own UTS namespace).
void SetHostname(const std::string &name);

} // namespace zuvo::test
