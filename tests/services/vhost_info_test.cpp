/*
 * Checks the parsing of the user virtual host files: host sections become a linked list, and
 * Listen lines become an array of ports. The plain and the secure file share one format, and the
 * joined read marks hosts of the secure file with 1. Counts come back as the return value and -1
 * means failure, in which case no list is handed out. The caller owns a list it received and frees
 * it whole; the nodes are chained through next, in file order.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/support/sandbox.h"
#include "zuvoservices/vhost.h"

using namespace zuvo::test;

namespace {

const char kPlain[] = "/usr/zuvo/etc/httpd-vhost.conf-user";
const char kSecure[] = "/usr/zuvo/etc/httpd-ssl-vhost.conf-user";

using Host = std::tuple<int, int, std::string, std::string>; // secure, port, server name, document root name

// Flattens the list into values that gtest can compare; a null list gives an empty vector.
std::vector<Host> Hosts(const ZUVO_VHOST_INFO *list)
{
    std::vector<Host> hosts;
    for (; list != nullptr; list = list->next) {
        hosts.emplace_back(list->secure, list->port, list->szServerName, list->szDocRootName);
    }
    return hosts;
}

} // namespace

TEST(VHostInfo, ReadsHostsAndLeavesOutWildcardsAndEmptyRoots)
{
    // Five sections give three hosts. Port 8080 goes because its name is a wildcard, and port 82
    // because nothing follows the last slash of its root. Port 81 has neither line and stays, with
    // a dash for both. For port 80 the name loses its :80 and the root shrinks to site1; port 83
    // shows that the two lines may come in either order.
    WriteFile(kPlain, "# user hosts\nNameVirtualHost *:80\nListen 8080\n\n"
                      "<VirtualHost *:80>\n  ServerName www.example.com:80\n"
                      "  DocumentRoot \"/volume1/web/site1\"\n</VirtualHost>\n"
                      "<VirtualHost *:8080>\n\tServerName\t*.example.com\nDocumentRoot /volume1/web/any\n"
                      "</VirtualHost>\n"
                      "<VirtualHost *:81>\n</VirtualHost>\n"
                      "<VirtualHost *:82>\nServerName empty.example.com\nDocumentRoot /volume1/web/\n</VirtualHost>\n"
                      "<VirtualHost 10.0.0.1:83>\nDocumentRoot /volume1/web/a/b\nServerName tab\tlast.example.com\n"
                      "</VirtualHost>\n");
    ZUVO_VHOST_INFO *list = nullptr;
    ASSERT_EQ(ZUVOVHostInfoGet(kPlain, 0, &list), 3);
    EXPECT_EQ(Hosts(list),
              (std::vector<Host>{
                  {0, 80, "www.example.com", "site1"}, {0, 81, "-", "-"}, {0, 83, "tab\tlast.example.com", "b"}}));
    ZUVOVHostListFree(list);
}

TEST(VHostInfo, MalformedFilesFailWhole)
{
    // A host left out for its wildcard name still counts as open, so a second opening tag inside
    // it is nested all the same.
    struct Case {
        const char *name;
        const char *text;
    } cases[] = {
        {"nested", "<VirtualHost *:80>\n<VirtualHost *:81>\n</VirtualHost>\n"},
        {"nested after a wildcard", "<VirtualHost *:80>\nServerName *\n<VirtualHost *:81>\n</VirtualHost>\n"},
        {"closed twice", "<VirtualHost *:80>\n</VirtualHost>\n</VirtualHost>\n"},
        {"outside a host", "ServerName www.example.com\n"},
        {"root outside a host", "<VirtualHost *:80>\n</VirtualHost>\nDocumentRoot /a/b\n"},
        {"root without slash", "<VirtualHost *:80>\nDocumentRoot site\n</VirtualHost>\n"},
        {"no port", "<VirtualHost default>\n</VirtualHost>\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(kPlain, c.text);
        ZUVO_VHOST_INFO *list = nullptr;
        EXPECT_EQ(ZUVOVHostInfoGet(kPlain, 0, &list), -1);
        EXPECT_EQ(list, nullptr);
    }
    EXPECT_TRUE(SyslogContains("VHost wrong format!["));
    EXPECT_TRUE(SyslogContains("VHost wrong format: section not start with \"<VirtualHost\""));
    EXPECT_TRUE(SyslogContains("The format of virtual host configure file[" + std::string(kPlain) + "] is wrong!!"));
}

TEST(VHostInfo, AllJoinsBothFilesAndNeedsBoth)
{
    WriteFile(kPlain, "<VirtualHost *:80>\nServerName a\nDocumentRoot /w/a\n</VirtualHost>\n");
    ZUVO_VHOST_INFO *list = nullptr;
    // The plain file alone would give one host, but the secure file is missing: the host already
    // read must not come back as a partial result.
    EXPECT_EQ(ZUVOVHostInfoGetAll(&list), -1);
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(SyslogContains("Fail to open [" + std::string(kSecure) + "] file. errno="));

    WriteFile(kSecure, "<VirtualHost *:443>\nServerName b\nDocumentRoot /w/b\n</VirtualHost>\n"
                       "<VirtualHost *:444>\nServerName c\nDocumentRoot /w/c\n</VirtualHost>\n");
    ASSERT_EQ(ZUVOVHostInfoGetAll(&list), 3);
    EXPECT_EQ(Hosts(list), (std::vector<Host>{{0, 80, "a", "a"}, {1, 443, "b", "b"}, {1, 444, "c", "c"}}));
    ZUVOVHostListFree(list);

    // A file without hosts is no failure, unlike a missing one; the list then starts with the
    // hosts of the secure file.
    WriteFile(kPlain, "# none\n");
    list = nullptr;
    ASSERT_EQ(ZUVOVHostInfoGetAll(&list), 2);
    EXPECT_EQ(Hosts(list).size(), 2u);
    ZUVOVHostListFree(list);
}

TEST(VHostPorts, ReadsListenLinesAndRefusesTooMany)
{
    WriteFile(kPlain, "Listen 8080\n# Listen 1\n  Listen\t8443 \nListen80\nNameVirtualHost *:80\nListen 9000\n");
    int ports[3] = {};
    // The unparsable "Listen80" takes no slot.
    ASSERT_EQ(ZUVOVHostPortGet(kPlain, ports, 3), 3);
    EXPECT_EQ(ports[0], 8080);
    EXPECT_EQ(ports[1], 8443);
    EXPECT_EQ(ports[2], 9000);
    EXPECT_TRUE(SyslogContains("Failed to parse value in the virtual host file"));
    WriteFile(kPlain, "Listen 1\nListen 2\nListen 3\n");
    EXPECT_EQ(ZUVOVHostPortGet(kPlain, ports, 2), -1);
    EXPECT_TRUE(SyslogContains("The number of virtual host port is greater than 2!!"));
    // No secure file was written here: for ports a missing file means none, while the joined host
    // read fails on it.
    EXPECT_EQ(ZUVOVHostPortGet(kSecure, ports, 3), 0);
    EXPECT_EQ(ZUVOVHostPortGet(kPlain, nullptr, 3), -1);
    EXPECT_EQ(ZUVOVHostPortGet(kPlain, ports, 0), -1);
    EXPECT_EQ(ZUVOVHostPortGet(nullptr, ports, 3), -1);
}

// A Listen line may name an address: the port is the number after its last ':', IPv6 in brackets included.
TEST(VHostPorts, ThePortOfAListenLineWithAnAddress)
{
    WriteFile(kPlain, "Listen 192.168.1.5:8080\nListen [2001:db8::1]:8443 https\nListen 8444 https\n"
                      "Listen 0.0.0.0:81\n");
    int ports[4] = {};
    ASSERT_EQ(ZUVOVHostPortGet(kPlain, ports, 4), 4);
    EXPECT_EQ(ports[0], 8080);
    EXPECT_EQ(ports[1], 8443);
    EXPECT_EQ(ports[2], 8444);
    EXPECT_EQ(ports[3], 81);
}

TEST(VHostList, ValueTailAndAppend)
{
    // The value begins after the last space, so a is skipped and the tab between b and c stays.
    // Only a line with no space is split at a tab, and one with neither fails.
    char line[] = "ServerName a b\tc";
    char *value = nullptr;
    ASSERT_EQ(ZUVOVHostLineValueGet(line, &value), 0);
    EXPECT_STREQ(value, "b\tc");
    char tabs[] = "ServerName\tx";
    ASSERT_EQ(ZUVOVHostLineValueGet(tabs, &value), 0);
    EXPECT_STREQ(value, "x");
    char none[] = "ServerName";
    EXPECT_EQ(ZUVOVHostLineValueGet(none, &value), -1);

    ZUVO_VHOST_INFO *head = nullptr;
    ZUVO_VHOST_INFO *a = ZUVOVHostInfoAlloc();
    ZUVO_VHOST_INFO *b = ZUVOVHostInfoAlloc();
    ZUVO_VHOST_INFO *c = ZUVOVHostInfoAlloc();
    a->port = 1;
    b->port = 2;
    c->port = 3;
    // Tail takes the address of the head, because the first node of an empty list becomes the
    // head. Append gets a list that already has one and links c after the last node, b.
    ZUVOVHostListTail(&head, a);
    ZUVOVHostListTail(&head, b);
    EXPECT_EQ(head, a);
    EXPECT_EQ(ZUVOVHostListAppend(head, c), 0);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(ZUVOVHostListAppend(head, nullptr), -1);
    EXPECT_TRUE(SyslogContains("Bad Parameters."));
    ZUVOVHostListFree(head);
    ZUVOVHostInfoFree(nullptr);
    ZUVOVHostListFree(nullptr);
}
