/*
 * Follows service definitions from port text to linked nodes and back, from .sc files to lists of
 * sections, and from a composed section to the file, router and firewall steps of a write. The
 * early tests need only port lists; the later ones put files and stub tools in place and compare
 * what was written or called. Parsed ports, sections and files go to the head of their lists, so
 * expected orders run backwards from the input. Lists handed out belong to the caller, who frees
 * them. Failures show in the return value, the last error and the syslog.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::test;

namespace {

constexpr char kDir[] = "/usr/zuvo/etc/services.d";
constexpr char kLocalDir[] = "/usr/local/etc/services.d";
constexpr char kRouter[] = "/usr/zuvo/sbin/zuvoroutertool";

// A copy of a port node without its link, so whole lists can be compared and printed as vectors.
struct Node {
    int direction, range, protocol;
    unsigned first, last;
    bool operator==(const Node &o) const
    {
        // The last port counts only for a range, so an expected single port can be written with 0:
        // {1,0,3,80,0} matches whatever lastPort the parser stored.
        return direction == o.direction && range == o.range && protocol == o.protocol && first == o.first &&
               (range == 0 || last == o.last);
    }
};
// Has to stay in Node's namespace, where gtest looks it up to print a mismatch.
std::ostream &operator<<(std::ostream &os, const Node &n)
{
    return os << "{" << n.direction << "," << n.range << "," << n.protocol << "," << n.first << "," << n.last << "}";
}

std::vector<Node> Nodes(const ZUVO_SERVICE_CONF_PORT *p)
{
    std::vector<Node> nodes;
    for (; p != nullptr; p = p->next) {
        nodes.push_back({p->direction, p->range, p->protocol, p->firstPort, p->lastPort});
    }
    return nodes;
}

// The services of a list of files, by name.
const ZUVO_SERVICE_CONF_SECTION *Find(const ZUVO_SERVICE_CONF *conf, const std::string &name)
{
    // The first match in list order wins. The result points into conf, so it must not be used once
    // conf is freed.
    for (; conf != nullptr; conf = conf->next) {
        for (const ZUVO_SERVICE_CONF_SECTION *s = conf->pSections; s != nullptr; s = s->next) {
            if (name == s->szName) {
                return s;
            }
        }
    }
    return nullptr;
}

std::string PortsText(const ZUVO_SERVICE_CONF_PORT *list)
{
    char ports[256], proto[32];
    // A refused list comes back as "error", which fails a comparison with expected text and lets a
    // test ask for the refusal itself. Too small a buffer would look the same, so the sizes must
    // cover the longest text used here.
    if (ZUVOServiceConfPortsToStr(list, ports, sizeof ports, proto, sizeof proto) != 0) {
        return "error";
    }
    return std::string(ports) + "/" + proto;
}

TEST(ServiceDefPorts, PortValuesParseIntoReversedNodes)
{
    // In the long row the blank item is dropped and spaces are trimmed; 5000:5010 is added first
    // and 6000 goes ahead of it. Its protocols tcp, udp and tcp again combine to 1|2 = 3. A value
    // without a protocol also gets 3, and a reversed range keeps its order in the node but is
    // written low end first.
    struct Case {
        const char *value;
        std::vector<Node> nodes;
        const char *written; // NULL: the value is refused
    } cases[] = {
        {"80", {{1, 0, 3, 80, 0}}, "80/tcp,udp"},
        {"1,2,3/TCP", {{1, 0, 1, 3, 0}, {1, 0, 1, 2, 0}, {1, 0, 1, 1, 0}}, "3,2,1/tcp"},
        {"6000:5000/udp", {{1, 1, 2, 6000, 5000}}, "5000:6000/udp"},
        {" 5000:5010 , ,6000 / tcp , udp,tcp", {{1, 0, 3, 6000, 0}, {1, 1, 3, 5000, 5010}}, "6000,5000:5010/tcp,udp"},
        {"/0/", {{1, 0, 3, 0, 0}}, "0/tcp,udp"},
        {"65536", {}, nullptr},
        {"8a0/tcp", {}, nullptr},
        {"80/icmp", {}, nullptr},
        {"80/tcp,", {}, nullptr},
        {"1:/tcp", {}, nullptr},
        {"/tcp", {}, nullptr},
        {" , /udp", {}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        ZUVO_SERVICE_CONF_PORT *list = nullptr;
        const int r = ZUVOServiceConfPortsGet(c.value, ZUVO_SERVICE_PORT_DST, &list);
        // A refused value must leave the list null, even where an earlier item was valid, so there
        // is nothing to free.
        if (c.written == nullptr) {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ASSERT_EQ(r, 0);
        EXPECT_EQ(Nodes(list), c.nodes);
        EXPECT_EQ(PortsText(list), c.written);
        ZUVOServicePortListFree(list);
    }
    ZUVO_SERVICE_CONF_PORT *list = nullptr;
    // The text is valid here; 2 is refused because a direction is either 0 for source or 1 for
    // destination.
    EXPECT_EQ(ZUVOServiceConfPortsGet("80", 2, &list), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    // These two messages come from the rows "65536" and "80/icmp" above, since a refused row
    // checks only the result and the list.
    EXPECT_TRUE(SyslogContains("illegal ports number, port=65536, zuvoerr=[0x0D00 "));
    EXPECT_TRUE(SyslogContains("protocol format error (icmp)! It should be \"tcp\" or \"udp\" or \"tcp,udp\""));
}

TEST(ServiceDefPorts, ComposedNodesAreCheckedAndTextNeedsOneProtocol)
{
    // Nodes built by hand are held to stricter rules than text: 6000 to 5000 is refused here,
    // though the parser takes "6000:5000". The other refused rows break the direction, the range
    // flag or the protocol, where 4 lies past tcp|udp = 3. The first row shows that a last port of
    // 0 does not matter for a single port.
    struct Case {
        ZUVO_SERVICE_CONF_PORT node;
        int result;
    } cases[] = {
        {{1, 0, 2, 69, 0, nullptr}, 0},     {{0, 1, 3, 10, 20, nullptr}, 0},  {{1, 1, 1, 6000, 5000, nullptr}, -1},
        {{2, 0, 1, 69, 0, nullptr}, -1},    {{1, 2, 1, 69, 0, nullptr}, -1},  {{1, 0, 4, 69, 0, nullptr}, -1},
        {{-1, 0, 1, 69, 0, nullptr}, -1},
    };
    for (const Case &c : cases) {
        ZUVO_SERVICE_CONF_PORT *list = nullptr;
        EXPECT_EQ(ZUVOServiceComposePortInfo(&c.node, &list), c.result) << c.node.firstPort << "/" << c.node.direction;
        ZUVOServicePortListFree(list);
    }
    EXPECT_TRUE(SyslogContains("Bad Parameters![0x0D00 "));

    ZUVO_SERVICE_CONF_PORT tcp{1, 0, 1, 80, 0, nullptr};
    ZUVO_SERVICE_CONF_PORT udp{1, 0, 2, 53, 0, nullptr};
    ZUVO_SERVICE_CONF_PORT *mixed = nullptr;
    // Both calls get the same head, so the second node joins the first. A list may mix protocols,
    // but its text has one protocol suffix for all ports, so tcp next to udp cannot be written.
    ASSERT_EQ(ZUVOServiceComposePortInfo(&tcp, &mixed), 0);
    ASSERT_EQ(ZUVOServiceComposePortInfo(&udp, &mixed), 0);
    EXPECT_EQ(PortsText(mixed), "error");
    EXPECT_TRUE(SyslogContains("Different protocol in port linked list[0x0D00 "));
    ZUVO_SERVICE_CONF_PORT *dup = nullptr;
    // Both lists are freed separately below, so the copy must not share nodes with its source.
    ASSERT_EQ(ZUVOServicePortListDup(&dup, mixed), 0);
    EXPECT_EQ(Nodes(dup), Nodes(mixed));
    ZUVOServicePortListFree(dup);
    ZUVOServicePortListFree(mixed);

    ZUVO_SERVICE_CONF_PORT *list = nullptr;
    ASSERT_EQ(ZUVOServiceConfPortsGet("1000:2000,3/tcp", 1, &list), 0);
    // proto just holds "tcp" and its terminator, so only the ports buffer can cause the refusal.
    char ports[9], proto[4];
    EXPECT_EQ(ZUVOServiceConfPortsToStr(list, ports, sizeof ports, proto, sizeof proto), -1) << "3,1000:2000 is 11";
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SERVICE_TOO_SMALL);
    ZUVOServicePortListFree(list);

    char name[4];
    int bits = 0;
    // Protocols are addressed by index, not by bit: index 1 is udp with bit value 2, and index 2
    // is already past the end.
    EXPECT_EQ(ZUVOServiceProtocolCount(), 2);
    EXPECT_EQ(ZUVOServiceProtocolBitsGet(1, &bits), 0);
    EXPECT_EQ(bits, 2);
    EXPECT_EQ(ZUVOServiceProtocolNameGet(0, name, sizeof name), 0);
    EXPECT_STREQ(name, "tcp");
    // "tcp" takes four bytes with its terminator; a size of 3 is an error, not a cut name.
    EXPECT_EQ(ZUVOServiceProtocolNameGet(0, name, 3), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SERVICE_TOO_SMALL);
    EXPECT_EQ(ZUVOServiceProtocolNameGet(2, name, sizeof name), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(ServiceDefRead, SectionsAndHeaderOfAFile)
{
    // Of the six service sections only the first and the last are valid. The four between them
    // have a bad name, a bad port or no title; each is logged and skipped without failing the
    // file.
    WriteFile(std::string(kDir) + "/a.sc", "[global]\nversion=\"3beta\"\nsupport_key=\"support_x\"\nrun_key=\"runx\"\n"
                                            "\n[my.svc-1_A]\ntitle=\"My title\"\ntitle_key=\" sec : key \"\n"
                                            "desc=\"Desc\"\ndesc_key=\" sec : key \"\nport_forward=\" YES \"\n"
                                            "src.ports=\"1024:65535/tcp\"\ndst.ports=\"8080,9000:9010/tcp\"\n"
                                            "[bad name]\ntitle=\"x\"\ndesc=\"x\"\ndst.ports=\"1\"\n"
                                            "[no/slash]\ntitle=\"x\"\ndesc=\"x\"\ndst.ports=\"1\"\n"
                                            "[badport]\ntitle=\"x\"\ndesc=\"x\"\ndst.ports=\"65536\"\n"
                                            "[notitle]\ndesc=\"x\"\ndst.ports=\"1\"\n"
                                            "[plain]\ntitle=\"t\"\ndesc=\"d\"\nport_forward=\"1\"\ntitle_key=\":k\"\n"
                                            "dst.ports=\"53/udp\"\n");
    ZUVO_SERVICE_CONF *conf = nullptr;
    ASSERT_EQ(ZUVOServiceConfGet((std::string(kDir) + "/a.sc").c_str(), &conf), 0);
    // "3beta" counts as 3: the leading digits are used and the rest is ignored.
    EXPECT_EQ(conf->version, 3);
    EXPECT_STREQ(conf->szSupportKey, "support_x");
    EXPECT_STREQ(conf->szRunKey, "runx");
    std::vector<std::string> names;
    for (const ZUVO_SERVICE_CONF_SECTION *s = conf->pSections; s != nullptr; s = s->next) {
        names.push_back(s->szName);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"plain", "my.svc-1_A"}));
    const ZUVO_SERVICE_CONF_SECTION *s = Find(conf, "my.svc-1_A");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->szTitle, "My title");
    EXPECT_STREQ(s->szTitleKeySection, "sec");
    EXPECT_STREQ(s->szTitleKey, "key");
    EXPECT_STREQ(s->szDescKeySection, " sec ") << "the description key is not trimmed";
    EXPECT_STREQ(s->szDescKey, " key ");
    EXPECT_EQ(s->portForward, 1);
    EXPECT_EQ(PortsText(s->pSrcPorts), "1024:65535/tcp");
    EXPECT_EQ(Nodes(s->pSrcPorts)[0].direction, ZUVO_SERVICE_PORT_SRC);
    EXPECT_EQ(PortsText(s->pDstPorts), "9000:9010,8080/tcp");
    const ZUVO_SERVICE_CONF_SECTION *plain = Find(conf, "plain");
    // port_forward is on for the word yes, in any case and with spaces around it, as in " YES "
    // above; "1" leaves it off.
    EXPECT_EQ(plain->portForward, 0);
    EXPECT_STREQ(plain->szTitleKeySection, "") << "no separator after a non-empty part";
    EXPECT_EQ(plain->pSrcPorts, nullptr);
    ZUVOServiceConfFree(conf);
    EXPECT_TRUE(SyslogContains("Section Name: [bad name])! It can not be empty"));
    EXPECT_TRUE(SyslogContains("Section Name: [no/slash])!"));
    EXPECT_TRUE(SyslogContains("section name: badport, target: dstPort"));
    EXPECT_TRUE(SyslogContains("Get key \"title\" fail! (file: /usr/zuvo/etc/services.d/a.sc, section name: notitle)"));
}

TEST(ServiceDefRead, FilesOfBothDirectoriesAndTheirHeaders)
{
    // Only a, b and z yield an entry: c has no service section, d lacks desc and e has no section
    // at all. b.sc is written before a.sc, so the expected order cannot come from the order of
    // creation.
    struct File {
        const char *dir, *name, *content;
    } files[] = {
        {kDir, "b.sc", "[svc_b]\ntitle=\"t\"\ndesc=\"d\"\ndst.ports=\"2\"\n"},
        {kDir, "a.sc", "[global]\nsupport_key=\"k\"\n[svc_a]\ntitle=\"t\"\ndesc=\"d\"\ndst.ports=\"1\"\n"},
        {kDir, "c.sc", "[global]\nversion=\"2\"\n"},
        {kDir, "d.sc", "[svc_d]\ntitle=\"t\"\ndst.ports=\"4\"\n"},
        {kDir, "e.sc", "no sections here\n"},
        {kLocalDir, "z.sc", "[global]\n[svc_z]\ntitle=\"t\"\ndesc=\"d\"\ndst.ports=\"26/udp\"\n"},
    };
    for (const File &f : files) {
        WriteFile(std::string(f.dir) + "/" + f.name, f.content);
    }
    ZUVO_SERVICE_CONF *conf = nullptr;
    EXPECT_EQ(ZUVOServiceConfEnum(&conf, 3), 3);
    // Each file read goes to the head: z (local), then b, then a.
    ASSERT_NE(conf, nullptr);
    EXPECT_STREQ(conf->pSections->szName, "svc_z");
    EXPECT_EQ(conf->version, 0) << "a global section without keys";
    ASSERT_NE(conf->next, nullptr);
    EXPECT_STREQ(conf->next->pSections->szName, "svc_b");
    EXPECT_EQ(conf->next->version, 0) << "no global section";
    ASSERT_NE(conf->next->next, nullptr);
    EXPECT_STREQ(conf->next->next->pSections->szName, "svc_a");
    EXPECT_EQ(conf->next->next->version, 1) << "a global section without version";
    EXPECT_STREQ(conf->next->next->szSupportKey, "k");
    EXPECT_EQ(conf->next->next->next, nullptr);
    ZUVOServiceConfFree(conf);
    EXPECT_TRUE(SyslogContains("Only [global] section, you should add at least one service section"));

    conf = nullptr;
    // The directory mask 2 reads the local directory alone, which leaves z.sc; 3 covered both
    // directories, and 4 names none.
    EXPECT_EQ(ZUVOServiceConfEnum(&conf, 2), 1);
    ZUVOServiceConfFree(conf);
    EXPECT_EQ(ZUVOServiceConfEnum(&conf, 4), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    conf = nullptr;
    EXPECT_EQ(ZUVOServiceConfDirEnum(&conf, "/nowhere"), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_CHILD);
    // A missing directory is an error for the single-directory call above, but the enumeration by
    // mask just counts no files in it.
    RemoveTree(kLocalDir);
    EXPECT_EQ(ZUVOServiceConfEnum(&conf, 2), 0);
}

// A service as a caller composes it.
struct Service {
    ZUVO_SERVICE_CONF_SECTION section{};
    ZUVO_SERVICE_CONF_SET_REQ req{};

    // Uses EXPECT because gtest's ASSERT macros return from the function, which a constructor does
    // not allow.
    Service(const char *name, const char *dst, const char *src = nullptr)
    {
        std::strcpy(section.szName, name);
        std::strcpy(section.szTitle, "Title");
        std::strcpy(section.szDesc, "Desc");
        std::strcpy(section.szTitleKeySection, "firewall");
        std::strcpy(section.szTitleKey, "opt");
        section.portForward = 1;
        EXPECT_EQ(ZUVOServiceConfPortsGet(dst, 1, &section.pDstPorts), 0);
        if (src != nullptr) {
            EXPECT_EQ(ZUVOServiceConfPortsGet(src, 0, &section.pSrcPorts), 0);
        }
        // The starting request passes every check, so a test can change one field and know what
        // caused the result. File and service names are copied in afterwards.
        req = {1, 1, 1, 4, "", "", 1};
        std::strcpy(req.szFile, "my.sc");
        std::strcpy(req.szService, name);
    }
    // The section owns its port lists, so a Service must not be copied: both objects would free
    // the same nodes.
    ~Service()
    {
        ZUVOServicePortListFree(section.pDstPorts);
        ZUVOServicePortListFree(section.pSrcPorts);
    }
    int Set() { return ZUVOServiceConfSectionSet(&req, &section); }
};

TEST(ServiceDefWrite, NewFileAndSectionsAreWrittenAndReadBack)
{
    Service svc("my_svc", "7000:7010,7100/tcp", "1024:2048/udp");
    ASSERT_EQ(svc.Set(), 0);
    const std::string path = std::string(kDir) + "/my.sc";
    const std::string text = ReadFile(path);
    // Lines are searched one by one, so the order of keys in the section is left open. Ports
    // appear reversed because parsing put 7100 ahead of 7000:7010.
    for (const char *line : {"[my_svc]\n", "port_forward=\"yes\"\n", "desc=\"Desc\"\n", "title=\"Title\"\n",
                             "title_key=\"firewall:opt\"\n", "dst.ports=\"7100,7000:7010/tcp\"\n",
                             "src.ports=\"1024:2048/udp\"\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    }
    EXPECT_EQ(text.find("desc_key"), std::string::npos) << "an empty key pair is not written";

    Service other("other", "7200/udp");
    other.section.portForward = 0;
    ASSERT_EQ(other.Set(), 0);
    // Finding the old text at position 0 means that it is still there byte for byte, with the new
    // section behind it.
    EXPECT_EQ(ReadFile(path).find(text), 0u) << "a new service is appended after the old ones";

    // Updating keeps the keys the writer does not set.
    WriteFile(path, "[my_svc]\nextra=\"kept\"\ntitle=\"Old\"\ndst.ports=\"1/tcp\"\n[other]\ntitle=\"o\"\n");
    Service changed("my_svc", "7300/tcp");
    ASSERT_EQ(changed.Set(), 0);
    ZUVO_SERVICE_CONF_SECTION *read = nullptr;
    ASSERT_EQ(ZUVOServiceConfSectionGet(path.c_str(), "my_svc", &read), 0);
    EXPECT_STREQ(read->szTitle, "Title");
    EXPECT_EQ(PortsText(read->pDstPorts), "7300/tcp");
    ZUVOServiceSectionListFree(read);
    char extra[16] = {};
    EXPECT_EQ(ZUVLCFileGetSectionValue(path.c_str(), "my_svc", "extra", extra, sizeof extra), 0);
    EXPECT_STREQ(extra, "kept");
    // The neighbouring section has to survive an update unchanged, even though it has no desc and
    // would not pass as a service itself.
    EXPECT_NE(ReadFile(path).find("[other]\ntitle=\"o\"\n"), std::string::npos);
}

TEST(ServiceDefWrite, RefusedRequestsTouchNoFile)
{
    struct Case {
        const char *name;
        // Lambdas without captures convert to this plain function pointer. Each one spoils a
        // fresh, valid Service, so the rows do not affect one another.
        void (*change)(Service &);
    } cases[] = {
        {"operation 3", [](Service &s) { s.req.operation = 3; }},
        {"restart mask 0", [](Service &s) { s.req.restartMask = 0; }},
        {"mode 4", [](Service &s) { s.req.mode = 4; }},
        {"area 32", [](Service &s) { s.req.area = 32; }},
        {"location 0", [](Service &s) { s.req.location = 0; }},
        {"empty file", [](Service &s) { s.req.szFile[0] = '\0'; }},
        {"file outside the folder", [](Service &s) { std::strcpy(s.req.szFile, "../../../etc/passwd"); }},
        {"file ..", [](Service &s) { std::strcpy(s.req.szFile, ".."); }},
        {"no title", [](Service &s) { s.section.szTitle[0] = '\0'; }},
        {"no description", [](Service &s) { s.section.szDesc[0] = '\0'; }},
        {"line break in the title", [](Service &s) { std::strcpy(s.section.szTitle, "x\"\ndst.ports=\"1"); }},
        {"name with a bracket", [](Service &s) {
             // Both names change together, so the refusal cannot come from a request and section
             // that disagree.
             std::strcpy(s.section.szName, "a]\n[b");
             std::strcpy(s.req.szService, "a]\n[b");
         }},
        {"source port past the last", [](Service &s) {
             ASSERT_EQ(ZUVOServiceConfPortsGet("1:2/udp", 0, &s.section.pSrcPorts), 0);
             // The parser would refuse 70000 as text, so the node is altered after parsing a valid
             // range.
             s.section.pSrcPorts->lastPort = 70000;
         }},
        {"no destination ports", [](Service &s) {
             ZUVOServicePortListFree(s.section.pDstPorts);
             // Cleared after the free, or the destructor would free the same list again.
             s.section.pDstPorts = nullptr;
         }},
    };
    for (const Case &c : cases) {
        Service svc("my_svc", "7000/tcp");
        c.change(svc);
        ZUVLCErrSet(0);
        EXPECT_EQ(svc.Set(), -1) << c.name;
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER) << c.name;
        // Not even the directory may appear, so the checks have to run before anything is created
        // on disk.
        EXPECT_FALSE(Exists(kDir)) << c.name;
    }
    EXPECT_EQ(ZUVOServiceConfSectionSet(nullptr, nullptr), -1);
}

TEST(ServiceDefWrite, AConflictCreatesNothingAndALaterFailureRemovesTheNewFile)
{
    Service ssh("my_ssh", "22/tcp");
    EXPECT_EQ(ssh.Set(), -1);
    EXPECT_TRUE(SyslogContains("Port conflict with existing ports! (port: 22/tcp)"));
    EXPECT_FALSE(Exists(kDir));
    Service udp22("my_udp", "22/udp");
    EXPECT_EQ(udp22.Set(), 0) << "ssh uses TCP only";
    // 20:30 contains 22, which my_udp has just claimed for udp, so definitions on disk take part
    // in the check at once.
    Service taken("taken", "20:30/udp");
    EXPECT_EQ(taken.Set(), -1) << "the port of the definition just written";
    EXPECT_EQ(udp22.Set(), 0) << "a service never conflicts with itself";

    // The router refuses: the file made by this call goes again.
    InstallTool(kRouter, ToolAnswer("Exceed max router rule\n"));
    Service routed("routed", "7500/tcp");
    // Adding 2 to the area brings in the router tool, whose answer now decides whether the call
    // succeeds.
    routed.req.area = 4 | 2;
    std::strcpy(routed.req.szFile, "routed.sc");
    EXPECT_EQ(routed.Set(), -1);
    EXPECT_TRUE(SyslogContains("Exceed max router rules!"));
    EXPECT_FALSE(Exists(std::string(kDir) + "/routed.sc"));
    ASSERT_EQ(ToolCalls(kRouter).size(), 1u);
    EXPECT_EQ(ToolCalls(kRouter)[0].args, (std::vector<std::string>{"--set", "routed", "7500", "tcp", "no"}));

    // An existing file is left updated when the router fails after the write.
    InstallTool(kRouter, ToolAnswer(""));
    // my.sc already exists from the my_udp write, so the failing call must not remove it.
    std::strcpy(routed.req.szFile, "my.sc");
    EXPECT_EQ(routed.Set(), -1);
    EXPECT_TRUE(SyslogContains("get line failed: "));
    EXPECT_NE(ReadFile(std::string(kDir) + "/my.sc").find("[routed]"), std::string::npos);
}

TEST(ServiceDefWrite, RouterAndFirewallFollowUps)
{
    InstallTool(kRouter, ToolAnswer("ok\n"));
    InstallScriptTool("/usr/zuvo/etc/rc.d/S01iptables.sh", "exit 0");
    InstallScriptTool("/usr/zuvo/etc/rc.d/S13zuvorelayd.sh", "exit 0");
    // The firewall step needs at least one adapter file; the end of this test shows the failure
    // without one.
    WriteFile("/etc/firewall/eth0.conf", "[ADAPTER]\npolicy=\"0\"\n");
    Service svc("range_svc", "6000:6010,6100/tcp,udp");
    svc.req = {2, 3, 2, 1 | 2 | 4, "", "", 3};
    std::strcpy(svc.req.szFile, "range.sc");
    std::strcpy(svc.req.szService, "range_svc");
    ASSERT_EQ(svc.Set(), 0);
    EXPECT_EQ(ReadFile(std::string(kDir) + "/range.sc"), "") << "mode 2 writes no section, the file is made";
    const std::vector<ToolCall> calls = ToolCalls(kRouter);
    ASSERT_EQ(calls.size(), 2u);
    // The tool gets ranges with a dash, unlike the colon in definition files, and the ports in the
    // reversed list order.
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"--set", "range_svc", "6100,6000-6010", "tcp,udp", "yes"}));
    EXPECT_EQ(calls[1].args, std::vector<std::string>{"--hup"});
    ASSERT_EQ(ToolCalls("/usr/zuvo/etc/rc.d/S01iptables.sh").size(), 1u);
    ASSERT_EQ(ToolCalls("/usr/zuvo/etc/rc.d/S13zuvorelayd.sh").size(), 1u);
    EXPECT_EQ(ToolCalls("/usr/zuvo/etc/rc.d/S13zuvorelayd.sh")[0].args, std::vector<std::string>{"hup"});

    // A failed restart is only logged; the restart itself reports it.
    InstallTool(kRouter, ToolAnswer("ok\n", 1));
    // The stub still answers ok, which satisfies the --set step, but now ends with a failure that
    // the --hup step notices.
    EXPECT_EQ(svc.Set(), 0);
    EXPECT_TRUE(SyslogContains("/usr/zuvo/sbin/zuvoroutertool --hup failed!"));
    EXPECT_TRUE(SyslogContains("Restart service fail"));
    EXPECT_EQ(ZUVOServiceConfServRestart(2), -1);
    EXPECT_EQ(ZUVOServiceConfServRestart(32), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    // These bits pass while the router stub is still failing, so they do not depend on that tool.
    EXPECT_EQ(ZUVOServiceConfServRestart(4 | 8 | 16), 0);

    // Without any adapter file the firewall check fails the call.
    RemoveTree("/etc/firewall");
    // The directory is made again but left empty, so the failure comes from the missing adapter
    // files, not from a missing directory.
    MakeDirs("/etc/firewall");
    EXPECT_EQ(svc.Set(), -1);
}

} // namespace
