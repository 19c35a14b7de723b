/*
 * Checks UpdateDomainDns, the update step that turns the old domain_dns setting into a fixed name
 * server list. A case writes the settings file and resolv.conf, runs the step and compares both
 * files whole, so a stray change to another line also fails. The key is what makes the step act,
 * so when it is removed and when it is kept decides whether a later run tries again.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/migration_steps_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/write_faults.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/err.h"

using namespace zuvo::test;

namespace {

constexpr char kInfo[] = "/etc/zuvoinfo.conf";

// The relay script succeeds and the process list holds nothing but init, so the step depends on no
// real service.
void Daemons()
{
    InstallScriptTool("/usr/zuvo/etc/rc.d/S13zuvorelayd.sh", "exit 0");
    InstallTool("/bin/ps", ToolAnswer("  PID COMMAND\n    1 /sbin/init\n"));
}

TEST(DomainDnsStep, TheOldDomainServerBecomesTheFixedList)
{
    struct Case {
        const char *server;
    } cases[] = {{"192.168.1.1"}, {"2001:0db8:85a3:0000:0000:8a2e:0370:7334"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.server);
        Daemons();
        WriteFile(kInfo, std::string("hostname=\"nas\"\ndomain_dns=\"") + c.server + "\"\ndns_mode=\"auto\"\n");
        WriteFile("/etc/resolv.conf", "nameserver\t10.0.0.1\n");
        EXPECT_EQ(UpdateDomainDns(), 0);
        EXPECT_EQ(ReadFile("/etc/resolv.conf"), std::string("nameserver\t") + c.server + "\n");
        // Dropping the key and switching dns_mode go together, while the unrelated hostname line
        // keeps its place.
        EXPECT_EQ(ReadFile(kInfo), "hostname=\"nas\"\ndns_mode=\"static\"\n");
    }
}

TEST(DomainDnsStep, ARejectedValueFailsAndTheKeyGoesAllTheSame)
{
    Daemons();
    WriteFile(kInfo, "domain_dns=\"dc.example.com\"\ndns_mode=\"auto\"\n");
    WriteFile("/etc/resolv.conf", "nameserver\t10.0.0.1\n");
    EXPECT_EQ(UpdateDomainDns(), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    // dns_mode stays "auto" because no list was written; the key still goes, so a value that can
    // never be converted does not fail the next run too.
    EXPECT_EQ(ReadFile(kInfo), "dns_mode=\"auto\"\n");
    EXPECT_EQ(ReadFile("/etc/resolv.conf"), "nameserver\t10.0.0.1\n");
}

// A list that cannot be written is no reason to lose the server: a retried update converts it then.
TEST(DomainDnsStep, AFailedWriteKeepsTheKeyForTheNextRun)
{
    Daemons();
    const std::string info = "domain_dns=\"192.168.1.1\"\n";
    WriteFile(kInfo, info);
    WriteFile("/etc/resolv.conf", "nameserver\t10.0.0.1\n");
    // Room for the info file without its key, not for the new server list.
    EXPECT_EQ(RunWithFileSizeLimit(8, [] { return UpdateDomainDns() + 1; }), 0);
    EXPECT_EQ(ReadFile(kInfo), info);
    EXPECT_EQ(ReadFile("/etc/resolv.conf"), "nameserver\t10.0.0.1\n");

    EXPECT_EQ(UpdateDomainDns(), 0);
    EXPECT_EQ(ReadFile("/etc/resolv.conf"), "nameserver\t192.168.1.1\n");
    EXPECT_EQ(KeyValue(kInfo, "domain_dns"), std::nullopt);
}

TEST(DomainDnsStep, WithoutTheKeyNothingChanges)
{
    Daemons();
    // An empty value counts as no server: the key is removed, but nothing is converted.
    for (const char *info : {"dns_mode=\"auto\"\n", "domain_dns=\"\"\ndns_mode=\"auto\"\n"}) {
        WriteFile(kInfo, info);
        EXPECT_EQ(UpdateDomainDns(), 0) << info;
        EXPECT_EQ(ReadFile(kInfo), "dns_mode=\"auto\"\n") << info;
        EXPECT_FALSE(Exists("/etc/resolv.conf.static"));
    }
}

} // namespace
