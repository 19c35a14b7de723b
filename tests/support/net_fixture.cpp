/*
 * Fakes network interfaces with plain files: one key=value file for each interface under
 * "/.standin/net", a shared counter table, and marker folders under "/sys". The host name is set
 * by a real system call, and a failure there ends the process.
 */
#include "tests/support/net_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/sandbox.h"

namespace zuvo::test {

void AddStandinInterface(const StandinInterface &ifc)
{
    std::string text = "flags=" + std::to_string(ifc.flags) + "\n";
    if (!ifc.hwaddr.empty()) {
        text += "hwaddr=" + ifc.hwaddr + "\n";
    }
    if (!ifc.addr.empty()) {
        text += "addr=" + ifc.addr + "\n";
    }
    if (!ifc.netmask.empty()) {
        text += "netmask=" + ifc.netmask + "\n";
    }
    if (!ifc.vlan.empty()) {
        text += "vlan=" + ifc.vlan + "\n";
    }
    WriteFile("/.standin/net/" + ifc.name, text);
    const std::string dev = "/.standin/proc/net/dev";
    // The table is read and written back whole, so interfaces add up. Adding a name twice replaces
    // its answers but leaves two counter lines.
    std::string lines = Exists(dev) ? ReadFile(dev) : std::string();
    char line[512];
    std::snprintf(line, sizeof line, "%6s: %lld %lld 0 0 0 0 0 0 %lld %lld 0 0 0 0 0 0\n", ifc.name.c_str(),
                  ifc.rxBytes, ifc.rxPackets, ifc.txBytes, ifc.txPackets);
    WriteFile(dev, lines + line);
}

void MakeBridgePort(const std::string &name)
{
    MakeDirs("/sys/class/net/" + name + "/brport");
}

void LoadVlanModule()
{
    MakeDirs("/sys/module/8021q");
}

void SetHostname(const std::string &name)
{
    if (sethostname(name.data(), name.size()) != 0) {
        std::perror("sethostname");
        std::abort();
    }
}

} // namespace zuvo::test
