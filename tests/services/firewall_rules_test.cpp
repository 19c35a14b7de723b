/*
 * Checks the firewall library from its table of known services, through the parsing and filtering
 * of port texts, up to the rule files per adapter and the reload script. The layers build on each
 * other: service ports come from the settings file, and rules that begin with "SYS:" are filtered
 * against the resulting service names. Most tests therefore write the settings file before
 * anything else. Lists and rules returned by the library are released with its matching free
 * functions, and failures are checked through return values and syslog.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvoservices/firewall.h"

using namespace zuvo::test;

namespace {

// Several services take their ports from this file, so its content changes how long the service
// list is.
const char kInfo[] = "/etc/zuvoinfo.conf";

// Copies the entries into a vector that can be compared and printed. A null list gives an empty
// vector, and the list stays with the caller.
std::vector<std::string> Items(const ZUVLSZLIST *list)
{
    std::vector<std::string> items;
    for (int i = 0; list != nullptr && i < list->nItem; ++i) {
        items.emplace_back(ZUVLCSzListGet(list, i));
    }
    return items;
}

// The destination ports of every listed service, by name.
std::map<std::string, std::vector<std::string>> ServicePorts()
{
    ZUVO_FW_SERVICE *list = nullptr;
    const int n = ZUVOFirewallServiceEnum(&list);
    std::map<std::string, std::vector<std::string>> ports;
    int count = 0;
    for (ZUVO_FW_SERVICE *s = list; s != nullptr; s = s->next, ++count) {
        // Names and ports are copied here because the list is freed before the function returns.
        ports[s->szName] = Items(s->pDstPorts);
    }
    // The reported count has to agree with the number of linked entries.
    EXPECT_EQ(n, count);
    ZUVOFirewallServiceListFree(list);
    return ports;
}

} // namespace

TEST(FirewallServices, ListsTheTableWithItsFieldsInReverseOrder)
{
    // One unrelated key keeps the file readable while the settings looked up stay absent, so
    // defaults apply.
    WriteFile(kInfo, "x=\"1\"\n");
    // Support flags come from this defaults file: "no" gives 0 and "YES" gives 1.
    WriteFile("/etc.defaults/zuvoinfo.conf", "supportmysql=\"no\"\nsupportNFS=\"YES\"\n");
    ZUVO_FW_SERVICE *list = nullptr;
    // webdav_http, webdavs_https and http_extra have no port key set and are left out.
    ASSERT_EQ(ZUVOFirewallServiceEnum(&list), 22);
    // The head of the list is "ipp" and its end, checked below, is "telnet".
    EXPECT_STREQ(list->szName, "ipp");
    ZUVO_FW_SERVICE *mysql = ZUVOFirewallServiceFind(list, "mysql");
    ASSERT_NE(mysql, nullptr);
    EXPECT_EQ(mysql->supported, 0);
    EXPECT_EQ(mysql->portForward, 0);
    EXPECT_EQ(ZUVOFirewallServiceFind(list, "nfs")->supported, 1);
    EXPECT_EQ(ZUVOFirewallServiceFind(list, "mfp")->supported, 1); // no key: supported
    ZUVO_FW_SERVICE *cifs = ZUVOFirewallServiceFind(list, "cifs");
    ASSERT_NE(cifs, nullptr);
    EXPECT_STREQ(cifs->szTitleKeySection, "firewall");
    EXPECT_STREQ(cifs->szTitleKey, "firewall_service_opt_smb");
    EXPECT_STREQ(cifs->szDescKey, "firewall_service_desc_smb");
    // Source and destination are separate: UDP 137 on one side, four TCP ports on the other.
    EXPECT_EQ(cifs->srcProtocol, ZUVO_FW_PROTO_UDP);
    EXPECT_EQ(Items(cifs->pSrcPorts), std::vector<std::string>{"137"});
    EXPECT_EQ(cifs->dstProtocol, ZUVO_FW_PROTO_TCP);
    EXPECT_EQ(Items(cifs->pDstPorts), (std::vector<std::string>{"137", "138", "139", "445"}));
    ZUVO_FW_SERVICE *nfs = ZUVOFirewallServiceFind(list, "nfs");
    EXPECT_EQ(nfs->dstProtocol, ZUVO_FW_PROTO_BOTH);
    EXPECT_EQ(nfs->srcProtocol, ZUVO_FW_PROTO_NONE);
    // A service without source ports has a null pointer here and not an empty list, so code that
    // walks the ports must test for it.
    EXPECT_EQ(nfs->pSrcPorts, nullptr);
    ZUVO_FW_SERVICE *bonjour = ZUVOFirewallServiceFind(list, "bonjour");
    EXPECT_STREQ(bonjour->szTitleKey, "firewall_service_desc_bonjour");
    EXPECT_STREQ(bonjour->szDescKey, "firewall_service_opt_bonjour");
    // Names are matched with their case. Not finding one is a quiet null, while a null list also
    // logs a message.
    EXPECT_EQ(ZUVOFirewallServiceFind(list, "Cifs"), nullptr);
    EXPECT_EQ(ZUVOFirewallServiceFind(nullptr, "cifs"), nullptr);
    EXPECT_TRUE(SyslogContains("Bad parameters"));
    ZUVO_FW_SERVICE *last = list;
    while (last->next != nullptr) {
        last = last->next;
    }
    EXPECT_STREQ(last->szName, "telnet");
    ZUVOFirewallServiceListFree(list);
    EXPECT_EQ(ZUVOFirewallServiceEnum(nullptr), -1);
}

// A switch set to "no" drops its service even when a port is given, but an absent switch does not.
// For ftp the passive range joins the control port when both ends are set. A low end of 0 with a
// high end of 50100 brings in the default range 55536-55543, and a low end alone adds nothing.
TEST(FirewallServices, PortsFollowTheSettings)
{
    struct Case {
        const char *settings;
        const char *service;
        std::vector<std::string> ports; // empty: the service is left out
    } cases[] = {
        {"x=\"1\"\n", "wmg", {"5000"}},
        {"admin_port=\"5050\"\n", "wmg", {"5050"}},
        {"secure_admin_port=\"5051\"\n", "wmg_https", {"5051"}},
        {"runWebDav=\"no\"\nWebDavPort=\"5005\"\n", "webdav_http", {}},
        {"WebDavPort=\"5005\"\n", "webdav_http", {"5005"}},
        {"runWebDavHTTPS=\"YES\"\nsecure_WebDavPort=\"5006\"\n", "webdavs_https", {"5006"}},
        {"addport=\"no\"\nhttpport=\"8080\"\n", "http_extra", {}},
        {"httpport=\"8080\"\n", "http_extra", {"8080"}},
        {"x=\"1\"\n", "ftp", {"21"}},
        {"ftpport=\"2121\"\nftplowport=\"50000\"\n", "ftp", {"2121"}},
        {"ftplowport=\"50000\"\nftphighport=\"50100\"\n", "ftp", {"21", "50000-50100"}},
        {"ftplowport=\"0\"\nftphighport=\"50100\"\n", "ftp", {"21", "55536-55543"}},
        {"x=\"1\"\n", "mfp", {"3240-3259"}},
        {"x=\"1\"\n", "surveillance_ipcam", {"55900-55910"}},
        {"x=\"1\"\n", "findhostd", {"1234", "9997", "9998", "9999"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.service) + " with " + c.settings);
        // The file is rewritten for each row, so no key survives from the row before.
        WriteFile(kInfo, c.settings);
        auto ports = ServicePorts();
        if (c.ports.empty()) {
            // Counting is used because indexing the map would insert the very name that should be
            // absent.
            EXPECT_EQ(ports.count(c.service), 0u);
        } else {
            EXPECT_EQ(ports[c.service], c.ports);
        }
    }
}

TEST(FirewallServices, UnreadableSettingsDropOnlyTheServicesThatNeedThem)
{
    MakeDirs(kInfo); // a folder: no key can be read
    auto ports = ServicePorts();
    EXPECT_EQ(ports.count("wmg"), 0u);
    EXPECT_EQ(ports.count("ftp"), 0u);
    EXPECT_EQ(ports.count("webdav_http"), 0u);
    // The ssh port does not depend on the settings, so this service stays listed while those that
    // need a key drop out, each failure leaving a log line.
    EXPECT_EQ(ports["ssh"], std::vector<std::string>{"22"});
    EXPECT_TRUE(SyslogContains("Failed to enum dst ports in firewall services: webdav_http"));
    EXPECT_TRUE(SyslogContains("Failed to get val of 'ftpport', errno=0x"));
}

// Empty items between commas are skipped, so ",80,,443," gives two ports. A range, a letter or a
// space makes the whole text invalid, and so does an empty text.
TEST(FirewallPortsTextParse, AcceptsCommaListsOfDecimalPortsOnly)
{
    ZUVLSZLIST *list = nullptr;
    ASSERT_EQ(ZUVOFirewallPortsTextParse(",80,,443,", &list), 0);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"80", "443"}));
    ZUVLCSzListFree(list);
    for (const char *bad : {"1000-2000", "80,x", "8 0"}) {
        SCOPED_TRACE(bad);
        // Starting from null shows that a failed parse hands back no partial list, even for
        // "80,x", whose first item is valid.
        list = nullptr;
        EXPECT_EQ(ZUVOFirewallPortsTextParse(bad, &list), -1);
        EXPECT_EQ(list, nullptr);
    }
    EXPECT_TRUE(SyslogContains("illegal ports number, port=1000-2000"));
    EXPECT_EQ(ZUVOFirewallPortsTextParse("", &list), -1);
    EXPECT_EQ(ZUVOFirewallPortsTextParse(nullptr, &list), -1);
    EXPECT_EQ(ZUVOFirewallPortsTextParse("80", nullptr), -1);
}

// The tested values 1 and 3 pass through, while 0, 4 and -1 all become 0, the value for no
// protocol.
TEST(FirewallProtocolNormalize, KeepsKnownProtocolsOnly)
{
    EXPECT_EQ(ZUVOFirewallProtocolNormalize(1), 1);
    EXPECT_EQ(ZUVOFirewallProtocolNormalize(3), 3);
    EXPECT_EQ(ZUVOFirewallProtocolNormalize(0), 0);
    EXPECT_EQ(ZUVOFirewallProtocolNormalize(4), 0);
    EXPECT_EQ(ZUVOFirewallProtocolNormalize(-1), 0);
}

// Two of the sections become rules. RULE_3 loses the unknown name "gone" but keeps ssh, and RULE_1
// is returned although it is disabled. RULE_2 has no known service left, RULE_4 lacks its last two
// fields, RULE_x has no numeric id and OTHER is not a rule; these are passed over without failing
// the read.
TEST(FirewallRules, ReadsPolicyAndRulesInFileOrder)
{
    WriteFile(kInfo, "x=\"1\"\n");
    WriteFile("/etc/firewall/eth0.conf", "[ADAPTER_eth0]\npolicy=1\n"
                                         "[RULE_3]\nports=SYS:ssh,gone\nenabled=1\nsource=10.0.0.0/8\nprotocol=0\n"
                                         "allow=1\n"
                                         "[RULE_1]\nports=80,443\nenabled=0\nsource=any\nprotocol=2\nallow=0\n"
                                         "[RULE_2]\nports=SYS:gone\nenabled=1\nsource=any\nprotocol=1\nallow=1\n"
                                         "[RULE_4]\nports=22\nenabled=1\nsource=any\n"
                                         "[RULE_x]\nports=22\nenabled=1\nsource=any\nprotocol=1\nallow=1\n"
                                         "[OTHER]\nkey=1\n");
    ZUVO_FW_ADAPTER_RULES *rules = nullptr;
    // The return value counts the rules that were kept, not the sections in the file.
    ASSERT_EQ(ZUVOFirewallRuleGetByAdapter("/etc/firewall", "eth0", &rules), 2);
    EXPECT_STREQ(rules->szAdapter, "eth0");
    EXPECT_EQ(rules->policy, 1);
    ZUVO_FW_RULES *r = rules->pRules;
    ASSERT_NE(r, nullptr);
    // Ids are not sorted: 3 stands before 1 as in the file.
    EXPECT_EQ(r->id, 3);
    EXPECT_STREQ(r->szPorts, "SYS:ssh");
    // The file says protocol=0 for this SYS rule, yet it comes back as 1. RULE_1, with plain
    // ports, keeps its 2.
    EXPECT_EQ(r->protocol, 1);
    EXPECT_EQ(r->enabled, 1);
    EXPECT_STREQ(r->szSource, "10.0.0.0/8");
    ASSERT_NE(r->next, nullptr);
    r = r->next;
    EXPECT_EQ(r->id, 1);
    EXPECT_STREQ(r->szPorts, "80,443");
    EXPECT_EQ(r->enabled, 0);
    EXPECT_EQ(r->protocol, 2);
    EXPECT_EQ(r->next, nullptr);
    ZUVOFirewallRuleFree(rules);
    // The three messages belong to RULE_4, RULE_x and OTHER, in that order.
    EXPECT_TRUE(SyslogContains("Failed to get rule field"));
    EXPECT_TRUE(SyslogContains("Failed to parse id from 'RULE_x', ret = 0"));
    EXPECT_TRUE(SyslogContains("unknown section name=[OTHER]"));
}

TEST(FirewallRules, LongPortListsGrowTheBuffer)
{
    std::string ports;
    // Each port after the first adds six characters, so the loop stops after 501 ports with a text
    // of 3005 characters.
    for (int p = 10000; ports.size() < 3000; ++p) {
        ports += (ports.empty() ? "" : ",") + std::to_string(p);
    }
    WriteFile("/etc/firewall/eth1.conf",
              "[RULE_1]\nports=" + ports + "\nenabled=1\nsource=any\nprotocol=1\nallow=1\n");
    ZUVO_FW_ADAPTER_RULES *rules = nullptr;
    ASSERT_EQ(ZUVOFirewallRuleGetByAdapter("/etc/firewall", "eth1", &rules), 1);
    // Comparing the whole text catches a loss at the point where the buffer grows as well as at
    // the end.
    EXPECT_EQ(rules->pRules->szPorts, ports);
    ZUVOFirewallRuleFree(rules);
}

TEST(FirewallRules, MissingFileAndBadArguments)
{
    ZUVO_FW_ADAPTER_RULES *rules = nullptr;
    // An adapter without a file is valid: the call returns 0 rules but still allocates the
    // structure, with policy 0, and the caller has to free it.
    ASSERT_EQ(ZUVOFirewallRuleGetByAdapter("/etc/firewall", "eth9", &rules), 0);
    EXPECT_EQ(rules->policy, 0);
    EXPECT_EQ(rules->pRules, nullptr);
    ZUVOFirewallRuleFree(rules);
    EXPECT_EQ(ZUVOFirewallRuleGetByAdapter(nullptr, "eth0", &rules), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    // A name that would not fit the path must not read another adapter's file.
    WriteFile("/etc/firewall/eth0.conf", "[ADAPTER]\npolicy=1\n");
    rules = nullptr;
    // Repeated slashes count as one in a path, so this name would lead to the eth0.conf just
    // written. A wrong read would therefore show up as a success.
    EXPECT_EQ(ZUVOFirewallRuleGetByAdapter("/etc/firewall", (std::string(300, '/') + "eth0").c_str(), &rules), -1);
    EXPECT_EQ(rules, nullptr);
    // Freeing null has to be harmless.
    ZUVOFirewallRuleFree(nullptr);
}

TEST(FirewallRuleInit, NeedsAnEmptyPointer)
{
    ZUVO_FW_RULES *rule = nullptr;
    ASSERT_EQ(ZUVOFirewallBufRuleInit(&rule), 0);
    EXPECT_STREQ(rule->szPorts, "");
    // The pointer now owns a rule, so a second call is refused; overwriting it would lose the
    // first allocation.
    EXPECT_EQ(ZUVOFirewallBufRuleInit(&rule), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_EQ(ZUVOFirewallBufRuleInit(nullptr), -1);
    ZUVOFirewallRuleListFree(rule);
}

// Text without the "SYS:" prefix passes unchanged. Behind the prefix unknown names are removed,
// and null is returned when none of the names is known. "SYS:,," has no names to reject, so the
// bare prefix remains.
TEST(FirewallSysPortsFilter, KeepsKnownServicesOnly)
{
    WriteFile(kInfo, "x=\"1\"\n");
    ZUVO_FW_SERVICE *list = nullptr;
    ZUVOFirewallServiceEnum(&list);
    struct Case {
        const char *in;
        const char *out; // nullptr: none left
    } cases[] = {
        {"80,443", "80,443"},     {"SYS:ssh,gone,ftp", "SYS:ssh,ftp"}, {"SYS:gone", nullptr},
        {"SYS:,,", "SYS:"},       {"SYS:SSH", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        char *out = ZUVOFirewallRuleSysPortsFilter(c.in, list);
        if (c.out == nullptr) {
            EXPECT_EQ(out, nullptr);
        } else {
            ASSERT_NE(out, nullptr);
            EXPECT_STREQ(out, c.out);
        }
        // The filtered text is a heap string owned by the caller; for rows that expect null the
        // free does nothing.
        std::free(out);
    }
    EXPECT_EQ(ZUVOFirewallRuleSysPortsFilter(nullptr, list), nullptr);
    ZUVOFirewallServiceListFree(list);
}

// The answer is 1 when a rule names the service, 0 when the search finds none, and -1 when the
// search could not be completed.
TEST(FirewallServCheckExist, LooksThroughEveryAdaptersSysRules)
{
    WriteFile(kInfo, "x=\"1\"\n");
    EXPECT_EQ(ZUVOFirewallServCheckExist("ssh"), -1); // no folder
    MakeDirs("/etc/firewall");
    EXPECT_EQ(ZUVOFirewallServCheckExist("ssh"), -1); // only "." and ".."
    // Plain port 22 does not count as the ssh service, which is why ssh gives 0 below although its
    // port is listed.
    WriteFile("/etc/firewall/eth0.conf", "[RULE_1]\nports=22\nenabled=1\nsource=any\nprotocol=1\nallow=1\n");
    WriteFile("/etc/firewall/eth1.conf",
              "[RULE_1]\nports=SYS:telnet,ftp\nenabled=1\nsource=any\nprotocol=1\nallow=1\n");
    EXPECT_EQ(ZUVOFirewallServCheckExist("ftp"), 1);
    EXPECT_EQ(ZUVOFirewallServCheckExist("ssh"), 0);
    EXPECT_EQ(ZUVOFirewallServCheckExist("FTP"), 0);
    WriteFile("/etc/firewall/notes.txt", "x");
    EXPECT_EQ(ZUVOFirewallServCheckExist("ftp"), 1); // found before the stray file
    // A search for ssh finds no match, so it goes on to notes.txt, and the wrong suffix turns the
    // answer from 0 into -1.
    EXPECT_EQ(ZUVOFirewallServCheckExist("ssh"), -1);
    EXPECT_TRUE(SyslogContains("Configure file should has suffix \".conf\""));
    EXPECT_EQ(ZUVOFirewallServCheckExist(nullptr), -1);
}

TEST(FirewallRulesReload, RunsTheInitScriptWithFlagAndFolder)
{
    const std::string script = "/usr/zuvo/etc/rc.d/S01iptables.sh";
    // Exit status 4 must not matter: the reload succeeds once the script has run and ended by
    // itself.
    InstallScriptTool(script, "exit 4");
    const int one = 1;
    EXPECT_EQ(ZUVOFirewallRulesReload("/tmp/fw", &one), 0);
    EXPECT_EQ(ZUVOFirewallRulesReloadDefault(), 0);
    auto calls = ToolCalls(script);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"force-reload", "1", "/tmp/fw"}));
    // The default reload is the same command with flag 0 and the standard folder.
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"force-reload", "0", "/etc/firewall"}));
    // The script ends itself by a signal and so leaves no exit status, which is reported as a
    // failure.
    InstallScriptTool(script, "kill -9 $$");
    EXPECT_EQ(ZUVOFirewallRulesReload("/tmp/fw", &one), -1);
    EXPECT_TRUE(SyslogContains("Failed to do command '/usr/zuvo/etc/rc.d/S01iptables.sh force-reload /tmp/fw'. ret=-1"));
    EXPECT_EQ(ZUVOFirewallRulesReload(nullptr, &one), -1);
    EXPECT_EQ(ZUVOFirewallRulesReload("/tmp/fw", nullptr), -1);
}
