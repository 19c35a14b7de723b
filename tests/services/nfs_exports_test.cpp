#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/update_fixture.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvoservices/nfs.h"

using namespace zuvo::test;

namespace {

constexpr char kExports[] = "/etc/exports";
constexpr char kMap[] = "/etc/exports_map";

struct Client {
    std::string host;
    int writable = 1;
    int squash = 0;
    int sync = 1;
    int insecure = 0;
    int sys = 1, krb5 = 0, krb5i = 0, krb5p = 0;
};

// A rule record of the path with the clients (freed by the holder).
struct Rule {
    ZUVO_NFS_EXT_RULE rule{};
    std::vector<ZUVO_NFS_EXT_CLIENT> clients;

    Rule(const std::string &path, const std::vector<Client> &list) : clients(list.size())
    {
        std::snprintf(rule.szPath, sizeof rule.szPath, "%s", path.c_str());
        for (size_t i = 0; i < list.size(); ++i) {
            ZUVO_NFS_EXT_CLIENT &c = clients[i];
            std::snprintf(c.szHost, sizeof c.szHost, "%s", list[i].host.c_str());
            c.writable = list[i].writable;
            c.squash = list[i].squash;
            c.sync = list[i].sync;
            c.insecure = list[i].insecure;
            c.sys = list[i].sys;
            c.krb5 = list[i].krb5;
            c.krb5i = list[i].krb5i;
            c.krb5p = list[i].krb5p;
            c.next = i + 1 < list.size() ? &clients[i + 1] : nullptr;
        }
        rule.pClients = clients.empty() ? nullptr : &clients[0];
    }
};

const char kLan[] = "10.0.0.0/8(rw,sync,no_wdelay,no_root_squash,insecure_locks,sec=sys,anonuid=1025,anongid=100)";

std::vector<Client> ReadBack(const std::string &file, const std::string &path)
{
    std::vector<Client> out;
    ZUVO_NFS_EXT_RULE *rule = nullptr;
    if (ZUVONFSExtRuleGet(file.c_str(), path.c_str(), &rule) != 1) {
        return out;
    }
    for (const ZUVO_NFS_EXT_CLIENT *c = rule->pClients; c != nullptr; c = c->next) {
        out.push_back({c->szHost, c->writable, c->squash, c->sync, c->insecure, c->sys, c->krb5, c->krb5i, c->krb5p});
    }
    ZUVONFSExtRuleFree(rule);
    return out;
}

// Files beside the exports files other than the two themselves: leftover temporary files.
std::vector<std::string> LeftoverTemporaries()
{
    std::vector<std::string> left;
    for (const std::string &name : ListDir("/etc")) {
        if (name.starts_with("exports") && name != "exports" && name != "exports_map") {
            left.push_back(name);
        }
    }
    return left;
}

// The export tool of Debian's NFS server, which tools/setup.sh unpacks into the checkout without installing
// it, so that no NFS service is set up on the machine.
std::string ExportTool()
{
    const std::string tools = SourcePath("tools");
    return tools.substr(0, tools.size() - std::strlen("tools")) + "build/readers/nfs-kernel-server/usr/sbin/exportfs";
}

// Each client the export tool exports, as "path host" with the path as the tool writes it, from its listing (in
// name order: the tool lists hosts by their kind).
std::vector<std::string> Exported(const std::string &listing)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        end = end == std::string::npos ? listing.size() : end;
        const std::string line = listing.substr(start, end - start);
        const size_t gap = line.find("  ");
        if (gap != std::string::npos) {
            out.push_back(line.substr(0, gap) + " " + line.substr(gap + 2, line.find('(') - gap - 2));
        }
        start = end + 1;
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool operator==(const Client &a, const Client &b)
{
    return a.host == b.host && a.writable == b.writable && a.squash == b.squash && a.sync == b.sync &&
           a.insecure == b.insecure && a.sys == b.sys && a.krb5 == b.krb5 && a.krb5i == b.krb5i && a.krb5p == b.krb5p;
}

} // namespace

TEST(NfsExports, MissingFileIsCreatedWithTheOneLineOwnerOnly)
{
    Rule rule("/volume1/docs", {{"10.0.0.0/8"}});
    ASSERT_EQ(ZUVONFSExtRuleSet(kExports, "/volume1/docs", &rule.rule), 0);
    EXPECT_EQ(ReadFile(kExports), std::string("\n/volume1/docs\t") + kLan);
    struct stat st {};
    ASSERT_EQ(stat(kExports, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(LeftoverTemporaries().empty());
}

// Each client setting becomes its options, and reads back as it was set.
TEST(NfsExports, ClientSettingsBecomeOptionsAndReadBack)
{
    struct Case {
        Client client;
        const char *options;
    } cases[] = {
        {{"a", 1, 0, 1}, "(rw,sync,no_wdelay,no_root_squash,insecure_locks,sec=sys,anonuid=1025,anongid=100)"},
        {{"b", 0, 1, 1}, "(ro,sync,no_wdelay,root_squash,insecure_locks,sec=sys,anonuid=1024,anongid=100)"},
        {{"c", 1, 2, 0}, "(rw,async,no_wdelay,root_squash,insecure_locks,sec=sys,anonuid=1025,anongid=100)"},
        {{"d", 1, 0, 1, 1, 1, 1, 0, 1},
         "(rw,sync,no_wdelay,insecure,no_root_squash,insecure_locks,sec=sys:krb5:krb5p,anonuid=1025,anongid=100)"},
        {{"e", 1, 0, 1, 0, 0, 0, 1, 0},
         "(rw,sync,no_wdelay,no_root_squash,insecure_locks,sec=krb5i,anonuid=1025,anongid=100)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.client.host);
        RemoveTree(kExports);
        Rule rule("/volume1/docs", {c.client});
        ASSERT_EQ(ZUVONFSExtRuleSet(kExports, "/volume1/docs", &rule.rule), 0);
        EXPECT_EQ(ReadFile(kExports), "\n/volume1/docs\t" + c.client.host + c.options);
        const std::vector<Client> back = ReadBack(kExports, "/volume1/docs");
        ASSERT_EQ(back.size(), 1u);
        EXPECT_TRUE(back[0] == c.client);
    }
    // An unknown squash value maps nothing and names user 0.
    RemoveTree(kExports);
    Rule odd("/volume1/docs", {{"f", 1, 3, 1}});
    ASSERT_EQ(ZUVONFSExtRuleSet(kExports, "/volume1/docs", &odd.rule), 0);
    EXPECT_EQ(ReadFile(kExports),
              "\n/volume1/docs\tf(rw,sync,no_wdelay,no_root_squash,insecure_locks,sec=sys,anonuid=0,anongid=0)");
}

TEST(NfsExports, OtherPathsKeepTheirOrderAndTheirOptions)
{
    WriteFile(kExports, "# written by hand\n"
                        "/volume1/music 10.0.0.0/8(rw,no_root_squash) \\\n"
                        "    host1(ro,async,nohide,crossmnt,all_squash,subtree_check,noacl,fsid=7,anonuid=5,anongid=6)\n"
                        "\"/volume2/my photo\" *(rw,mountpoint=/mnt,refer=/a@h,squash_uids=1-5,7,"
                        "squash_gids=9,sec=krb5:sys)\n"
                        "/volume1/Docs\thost2(rw)\n");
    Rule rule("/volume1/new", {{"10.0.0.0/8"}});
    ASSERT_EQ(ZUVONFSExtRuleSet(kExports, "/volume1/new", &rule.rule), 0);
    EXPECT_EQ(ReadFile(kExports),
              "\n/volume1/music\t10.0.0.0/8(rw,sync,no_wdelay,no_root_squash,sec=sys,anonuid=65534,anongid=65534)"
              "\thost1(ro,async,no_wdelay,nohide,crossmnt,root_squash,all_squash,subtree_check,noacl,fsid=7,"
              "sec=sys,anonuid=5,anongid=6)"
              "\n/volume2/my\\040photo\t*(rw,sync,no_wdelay,root_squash,mountpoint=/mnt,refer=/a@h,sec=krb5:sys,"
              "squash_uids=1-5,7,squash_gids=9,anonuid=65534,anongid=65534)"
              "\n/volume1/Docs\thost2(rw,sync,no_wdelay,root_squash,sec=sys,anonuid=65534,anongid=65534)"
              "\n/volume1/new\t" +
                  std::string(kLan));
    // What was written reads back the same.
    const std::string once = ReadFile(kExports);
    ASSERT_EQ(ZUVONFSExtRuleSet(kExports, "/volume1/new", &rule.rule), 0);
    EXPECT_EQ(ReadFile(kExports), once);
    EXPECT_EQ(ReadBack(kExports, "/volume2/my photo").size(), 1u);
}

TEST(NfsExports, RemovalIgnoresLetterCaseAndReadingDoesNot)
{
    WriteFile(kExports, "/volume1/Music a(rw) b(ro)\n/volume1/keep c(rw)\n");
    EXPECT_TRUE(ReadBack(kExports, "/volume1/music").empty());
    ASSERT_EQ(ReadBack(kExports, "/volume1/Music").size(), 2u);
    ZUVO_NFS_EXT_RULE *none = nullptr;
    EXPECT_EQ(ZUVONFSExtRuleGet(kExports, "/volume1/other", &none), 0);
    ASSERT_EQ(ZUVONFSRuleRemove(kExports, "/volume1/MUSIC"), 0);
    EXPECT_EQ(ReadFile(kExports), "\n/volume1/keep\tc(rw,sync,no_wdelay,root_squash,sec=sys,anonuid=65534,anongid=65534)");
}

// The file is read by the NFS tools as root: no share path or client host may add a line or an option.
TEST(NfsExports, PathsAreEscapedAndUnsafeHostsLeftOut)
{
    Rule rule("/volume1/a b\n/etc *(rw", {{"ok.example"}});
    ASSERT_EQ(ZUVONFSExtRuleSet(kExports, rule.rule.szPath, &rule.rule), 0);
    EXPECT_EQ(ReadFile(kExports), "\n/volume1/a\\040b\\012/etc\\040*(rw\tok.example(rw,sync,no_wdelay,no_root_squash,"
                                  "insecure_locks,sec=sys,anonuid=1025,anongid=100)");
    EXPECT_EQ(ReadBack(kExports, rule.rule.szPath).size(), 1u);
    // Such a host read from the file is not written back, and a path left without a client that can be written
    // gets no line: on its own it would be exported to every host.
    WriteFile(kExports, "/volume1/x a\"b(rw) c\\d(rw) e(rw)\n");
    ASSERT_EQ(ZUVONFSRuleRemove(kExports, "/volume1/none"), 0);
    const std::string kept = "\n/volume1/x\te(rw,sync,no_wdelay,root_squash,sec=sys,anonuid=65534,anongid=65534)";
    EXPECT_EQ(ReadFile(kExports), kept);
    EXPECT_TRUE(SyslogContains("unsafe NFS client host"));
    WriteFile(kExports, "/volume1/y a\"b(rw)\n/volume1/x e(rw)\n");
    ASSERT_EQ(ZUVONFSRuleRemove(kExports, "/volume1/none"), 0);
    EXPECT_EQ(ReadFile(kExports), kept);
}

// Rules with a client the file cannot hold are refused before anything is written: leaving the client out
// would report success while that host is not exported.
TEST(NfsExports, RulesWithAClientTheFileCannotHoldAreRefused)
{
    const std::string before = "/volume1/keep c(rw)\n";
    Client full;
    full.host.assign(sizeof(ZUVO_NFS_EXT_CLIENT{}.szHost), 'h');
    // Within the field, but too long for the export tool's table.
    const Client tooLong{std::string(400, 'h')};
    const Client cases[] = {
        {"evil\n/ *(rw,no_root_squash)"}, {"x(rw) y"}, {""}, {"-ro"}, {"-"}, {"a#b"}, full, tooLong};
    for (const Client &bad : cases) {
        SCOPED_TRACE(bad.host.substr(0, 40));
        Rule rule("/volume1/new", {{"ok.example"}, bad});
        if (bad.host.size() == full.host.size()) {
            std::memset(rule.clients[1].szHost, 'h', sizeof rule.clients[1].szHost);
        }
        WriteFile(kExports, before);
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVONFSExtRuleSet(kExports, "/volume1/new", &rule.rule), -1);
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
        EXPECT_EQ(ZUVONFSRuleSetAll("/volume1/new", &rule.rule), -1);
        EXPECT_EQ(ReadFile(kExports), before);
        EXPECT_TRUE(LeftoverTemporaries().empty());
    }
    // The plain form as well.
    ZUVO_NFS_CLIENT dashed{};
    std::snprintf(dashed.szHost, sizeof dashed.szHost, "-rw");
    ZUVO_NFS_RULE plain{};
    std::snprintf(plain.szPath, sizeof plain.szPath, "/volume1/new");
    plain.pClients = &dashed;
    EXPECT_EQ(ZUVONFSRuleSet(kExports, "/volume1/new", &plain), -1);
    EXPECT_EQ(ZUVONFSRuleSetAllFromRule("/volume1/new", &plain), -1);
    EXPECT_EQ(ReadFile(kExports), before);
}

// The NFS server's own export tool reads what the rules wrote. A host that begins with '-' it would take for
// an option list and export nothing from that line on; the next rule change would read it the same way and
// export a path left without clients to every host. A host too long for the tool's table, where every client
// stands with all its options, ends the reading of that table the same way. Rules with such a host are
// refused, leaving the file as the tool exports it.
TEST(NfsExports, TheExportToolExportsEveryClientWritten)
{
    const std::string tool = ExportTool();
    ASSERT_TRUE(Exists(tool)) << tool << ": tools/setup.sh fetches it from Debian's nfs-kernel-server";
    MakeDirs("/var/lib/nfs");
    for (const char *path : {"/volume1/a", "/volume1/a b", "/volume1/c", "/volume1/d"}) {
        MakeDirs(path);
    }
    Rule first("/volume1/a", {{"10.0.0.0/8", 0, 1, 0, 1, 1, 1, 1, 1}, {"192.168.1.7", 1, 2}});
    Rule blank("/volume1/a b", {{"*.example"}});
    Rule last("/volume1/d", {{"*"}});
    for (const Rule *r : {&first, &blank, &last}) {
        ASSERT_EQ(ZUVONFSExtRuleSet(kExports, r->rule.szPath, &r->rule), 0) << r->rule.szPath;
    }
    // The tool's table holds a client with every option spelled out as one word of at most 511 bytes: the
    // longest host written, with the most options a rule gives, stands there; one byte more is refused.
    const std::string longest = std::string(254, 'h') + "*";
    Rule longestHost("/volume1/c", {{longest, 1, 1, 0, 1, 1, 1, 1, 1}});
    ASSERT_EQ(ZUVONFSExtRuleSet(kExports, longestHost.rule.szPath, &longestHost.rule), 0);
    const std::string written = ReadFile(kExports);
    Rule dashed("/volume1/a", {{"-ro"}, {"10.0.0.0/8"}, {"-"}, {"192.168.1.7"}});
    Rule onlyDashed("/volume1/c", {{"-rw"}});
    Rule tooLong("/volume1/c", {{"h" + longest}});
    for (const Rule *r : {&dashed, &onlyDashed, &tooLong}) {
        EXPECT_EQ(ZUVONFSExtRuleSet(kExports, r->rule.szPath, &r->rule), -1) << r->rule.szPath;
    }
    EXPECT_EQ(ReadFile(kExports), written);
    const RunResult exported = RunProgram({tool, "-ra"});
    EXPECT_EQ(exported.exitCode, 0) << ReadFile(kExports) << "\n" << exported.err;
    const RunResult listed = RunProgram({tool, "-s"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(Exported(listed.out),
              (std::vector<std::string>{"/volume1/a 10.0.0.0/8", "/volume1/a 192.168.1.7", "/volume1/a\\040b *.example",
                                        "/volume1/c " + longest, "/volume1/d *"}))
        << listed.out;
}

// A host holding '/' that the export tool reads as a network must be an address with a prefix in range or a
// dotted mask: any other it refuses, exporting that client to nobody and failing the reload. Rules with one
// are refused before anything is written; every host they can hold, the tool exports.
TEST(NfsExports, TheExportToolExportsEveryHostWithASlashWritten)
{
    const std::string tool = ExportTool();
    ASSERT_TRUE(Exists(tool)) << tool << ": tools/setup.sh fetches it from Debian's nfs-kernel-server";
    MakeDirs("/var/lib/nfs");
    MakeDirs("/volume1/n");
    struct Refused {
        const char *host;
        bool toolRefuses; // else it reads the host otherwise than it looks (an empty prefix as 0: every host)
    } refused[] = {
        {"10.0.0.0/33", true}, {"10.0.0.1/-1", true}, {"10.0.0.0/8/8", true},   {"/etc", true},
        {"/", true},           {"10.1/8", true},      {"nas.example/24", true}, {"10.0.0.0/255.255.0", true},
        {"fe80::/129", true},  {"10.0.0.0/", false},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.host);
        WriteFile(kExports, std::string("/volume1/n ") + r.host + "(rw)\n");
        if (r.toolRefuses) {
            EXPECT_NE(RunProgram({tool, "-ra"}).exitCode, 0) << "the tool exports it";
        }
        WriteFile(kExports, "");
        Rule rule("/volume1/n", {{"10.0.0.0/8"}, {r.host}});
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVONFSExtRuleSet(kExports, "/volume1/n", &rule.rule), -1);
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
        EXPECT_EQ(ReadFile(kExports), "");
    }
    // Networks, and the netgroups, patterns and flavours that the tool does not read as networks.
    const std::vector<std::string> accepted = {
        "10.0.0.0/0", "10.0.0.0/32", "172.16.0.0/12", "172.17.0.0/08", "192.168.0.0/255.255.0.0",
        "fe80::/64",  "@group/x",    "*.example/x",   "gss/krb5"};
    std::vector<Client> clients;
    std::vector<std::string> listing;
    for (const std::string &host : accepted) {
        clients.push_back({host});
        listing.push_back("/volume1/n " + host);
    }
    Rule rule("/volume1/n", clients);
    ASSERT_EQ(ZUVONFSExtRuleSet(kExports, "/volume1/n", &rule.rule), 0);
    const RunResult exported = RunProgram({tool, "-ra"});
    EXPECT_EQ(exported.exitCode, 0) << ReadFile(kExports) << "\n" << exported.err;
    const RunResult listed = RunProgram({tool, "-s"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    std::sort(listing.begin(), listing.end());
    EXPECT_EQ(Exported(listed.out), listing) << listed.out;
}

TEST(NfsExports, ChangePathMovesTheClients)
{
    WriteFile(kExports, "/volume1/a h1(rw,no_root_squash,insecure_locks) h2(ro,root_squash,anonuid=1024)\n"
                        "/volume1/z h3(rw)\n");
    const std::vector<Client> before = ReadBack(kExports, "/volume1/a");
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(ZUVONFSRuleChangePath(kExports, "/volume1/a", "/volume1/b"), 0);
    EXPECT_TRUE(ReadBack(kExports, "/volume1/a").empty());
    EXPECT_TRUE(ReadBack(kExports, "/volume1/b") == before);
    EXPECT_EQ(ReadFile(kExports).find("/volume1/a"), std::string::npos);
    // A client read from the file that it cannot hold again stays behind; the others move.
    WriteFile(kExports, "/volume1/m h1(rw) a\"b(rw) h2(ro)\n");
    ASSERT_EQ(ZUVONFSRuleChangePath(kExports, "/volume1/m", "/volume1/n"), 0);
    EXPECT_TRUE(ReadBack(kExports, "/volume1/m").empty());
    const std::vector<Client> moved = ReadBack(kExports, "/volume1/n");
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].host, "h1");
    EXPECT_EQ(moved[1].host, "h2");
    EXPECT_EQ(ZUVONFSRuleChangePath(kExports, "/volume1/none", "/volume1/c"), 0);
    EXPECT_EQ(ZUVONFSRuleChangePath(kExports, "/volume1/b", "/tmp/c"), -1);
    EXPECT_TRUE(Logged("Bad Parameters"));
}

TEST(NfsExports, PlainRulesConvertBothWays)
{
    ZUVO_NFS_CLIENT second{};
    std::snprintf(second.szHost, sizeof second.szHost, "b");
    second.writable = 0;
    second.squash = 2;
    second.sync = 0;
    ZUVO_NFS_CLIENT first{};
    std::snprintf(first.szHost, sizeof first.szHost, "a");
    first.writable = 1;
    first.squash = 1;
    first.sync = 1;
    first.next = &second;
    ZUVO_NFS_RULE plain{};
    std::snprintf(plain.szPath, sizeof plain.szPath, "/volume1/p");
    plain.pClients = &first;
    ASSERT_EQ(ZUVONFSRuleSet(kExports, "/volume1/p", &plain), 0);
    EXPECT_TRUE(ReadBack(kExports, "/volume1/p") ==
                (std::vector<Client>{{"a", 1, 1, 1, 0, 1, 0, 0, 0}, {"b", 0, 2, 0, 0, 1, 0, 0, 0}}));
    ZUVO_NFS_RULE *back = nullptr;
    ASSERT_EQ(ZUVONFSRuleGetFromMap(kExports, "/volume1/p", &back), 1);
    ASSERT_NE(back->pClients, nullptr);
    ASSERT_NE(back->pClients->next, nullptr);
    EXPECT_STREQ(back->pClients->szHost, "a");
    EXPECT_EQ(back->pClients->next->squash, 2);
    EXPECT_EQ(back->pClients->next->next, nullptr);
    ZUVONFSRuleFree(back);
    EXPECT_EQ(ZUVONFSRuleGetFromMap(kExports, "/tmp/p", &back), -1);
    EXPECT_TRUE(Logged("Bad paramters: szTargetPath=/tmp/p"));
    EXPECT_EQ(ZUVONFSMapRuleToExtRule(nullptr, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(NfsExports, SharesOnExternalDisksAlsoGetAMapEntryByDisk)
{
    SetPortMaps(0x2030000, 0x10, 0xf);
    WriteFile("/tmp/usbguidtab", "sdq=\"GUID-Q\"\nsdr=\"GUID-R\"\n");
    MountTmpfs("/volumeUSB1/usbshare1-1", 1 << 20, "/dev/sdq1");
    MountTmpfs("/volumeUSB2/usbshare2-2", 1 << 20, "/dev/sdr2");
    Rule one("/volumeUSB1/usbshare1-1", {{"h"}});
    Rule two("/volumeUSB2/usbshare2-2", {{"h"}});
    ASSERT_EQ(ZUVONFSRuleSetAll(one.rule.szPath, &one.rule), 0);
    ASSERT_EQ(ZUVONFSRuleSetAll(two.rule.szPath, &two.rule), 0);
    const std::string opts = "\th(rw,sync,no_wdelay,no_root_squash,insecure_locks,sec=sys,anonuid=1025,anongid=100)";
    EXPECT_EQ(ReadFile(kMap), "\nGUID-Q|" + opts + "\nGUID-R|2" + opts);
    EXPECT_EQ(ReadFile(kExports), "\n/volumeUSB1/usbshare1-1" + opts + "\n/volumeUSB2/usbshare2-2" + opts);
    EXPECT_EQ(ReadBack(kMap, "GUID-R|2").size(), 1u);
    // Removal through the plain form leaves neither file with the path.
    ASSERT_EQ(ZUVONFSRuleSetAllFromRule("/volumeUSB1/usbshare1-1", nullptr), 0);
    EXPECT_EQ(ReadFile(kMap), "\nGUID-R|2" + opts);
    EXPECT_EQ(ReadFile(kExports), "\n/volumeUSB2/usbshare2-2" + opts);
    // An internal volume without expansion units has no map entry.
    Rule internal("/volume1/x", {{"h"}});
    ASSERT_EQ(ZUVONFSRuleSetAll("/volume1/x", &internal.rule), 0);
    EXPECT_EQ(ReadFile(kMap), "\nGUID-R|2" + opts);
}

TEST(NfsExports, FailedWriteOrBadPathLeavesTheFileAsItWas)
{
    const std::string before = "/volume1/keep c(rw)\n";
    WriteFile(kExports, before);
    Rule rule("/volume1/new", {{"h"}});
    EXPECT_EQ(ZUVONFSExtRuleSet(kExports, "/tmp/new", &rule.rule), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_EQ(RunWithFileSizeLimit(20, [&] { return ZUVONFSExtRuleSet(kExports, "/volume1/new", &rule.rule) + 1; }), 0);
    EXPECT_EQ(ReadFile(kExports), before);
    EXPECT_TRUE(LeftoverTemporaries().empty());
}

// An export-table library that is there but cannot serve fails the reading, and no file is rewritten
// without the entries it would have read.
TEST(NfsExports, BrokenExportTableLibraryFailsAndChangesNothing)
{
    const std::string before = "/volume1/keep c(rw)\n";
    Rule rule("/volume1/new", {{"h"}});
    struct Case {
        const char *name;
        std::string library;
        const char *log;
    } cases[] = {
        {"not a library", "not an ELF file", "dlopen failed. error = ("},
        {"without the entry points", ReadFile(BuiltProgram("tests/libzuvoflashcache_empty_standin.so")),
         "dlsym failed. error=("},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("/lib/libexportent.so", c.library, 0755);
        WriteFile(kExports, before);
        ClearSyslog();
        ZUVO_NFS_EXT_RULE *got = nullptr;
        EXPECT_EQ(ZUVONFSExtRuleGet(kExports, "/volume1/keep", &got), -1);
        EXPECT_EQ(ZUVONFSExtRuleSet(kExports, "/volume1/new", &rule.rule), -1);
        EXPECT_EQ(ReadFile(kExports), before);
        EXPECT_TRUE(LeftoverTemporaries().empty());
        EXPECT_TRUE(SyslogContains(c.log));
    }
}
