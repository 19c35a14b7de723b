// The migration steps that move or patch the files of the web server, the VPN client, IPsec and the mail
// package, each run in its own sandbox appliance with the host's real tools (and busybox).
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/update_fixture.h"
#include "tests/support/write_faults.h"
#include "updater/updater_lib/config_update.h"

using namespace zuvo::test;

namespace {

constexpr char kOldCert[] = "/usr/zuvo/apache/conf/server-ca.crt";
constexpr char kNewCert[] = "/usr/zuvo/etc/ssl/ssl.intercrt/server-ca.crt";
constexpr char kCert[] = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";

} // namespace

TEST(ServerCACertPath, MovesTheCertificateToTheSystemsFolder)
{
    EXPECT_EQ(UpdateServerCACertPath(), 0);
    EXPECT_FALSE(Exists("/usr/zuvo/etc/ssl"));

    WriteFile(kOldCert, kCert);
    EXPECT_EQ(UpdateServerCACertPath(), 0);
    EXPECT_EQ(ReadFile(kNewCert), kCert);
    EXPECT_FALSE(Exists(kOldCert));
    EXPECT_TRUE(SyslogTexts().empty());
}

TEST(ServerCACertPath, KeepsTheOldCertificateWhenTheMoveFails)
{
    struct Case {
        const char *name;
        void (*arrange)();
        const char *logged; // the start of the line
    };
    const Case cases[] = {
        {"a file where the folder goes", [] { WriteFile("/usr/zuvo/etc/ssl", "not a folder\n"); },
         "/bin/mkdir -p /usr/zuvo/etc/ssl/ssl.intercrt failed.(errno:"},
        // A copy that a signal ended did not finish.
        {"a copy ended by a signal", [] { InstallScriptTool("/bin/cp", "kill -KILL $$"); },
         "/bin/cp /usr/zuvo/apache/conf/server-ca.crt '/usr/zuvo/etc/ssl/ssl.intercrt/server-ca.crt' failed."
         "(errno:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(kOldCert, kCert);
        c.arrange();
        ClearSyslog();
        EXPECT_EQ(UpdateServerCACertPath(), -1);
        EXPECT_EQ(ReadFile(kOldCert), kCert);
        std::vector<std::string> logged = LoggedTexts();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].rfind(c.logged, 0), 0u) << logged[0];
        RemoveTree("/usr/zuvo/etc/ssl");
    }
}

namespace {

constexpr char kAvailable[] = "/usr/zuvo/etc/sites-available";
constexpr char kEnabled[] = "/usr/zuvo/etc/sites-enabled";
constexpr char kSite[] = "<VirtualHost *:5000>\nRewriteEngine on\nRewriteRule ^/$ /index.cgi\n"
                         "<Directory /x>\nRewriteEngine on\n</Directory>\n</VirtualHost>\n";
constexpr char kPatched[] = "<VirtualHost *:5000>\nRewriteEngine on\nRewriteOptions Inherit\nRewriteRule ^/$ "
                            "/index.cgi\n<Directory /x>\nRewriteEngine on\nRewriteOptions Inherit\n</Directory>\n"
                            "</VirtualHost>\n";

} // namespace

TEST(ApacheAltPortConf, AddsTheInheritLineToTheAltPortSiteFiles)
{
    WriteFile(std::string(kAvailable) + "/a.alt_port.conf", kSite);
    WriteFile(std::string(kAvailable) + "/main.conf", kSite);
    WriteFile(std::string(kEnabled) + "/b.alt_port", kSite);
    ASSERT_EQ(symlink("../sites-available/a.alt_port.conf", (std::string(kEnabled) + "/a.alt_port.conf").c_str()), 0);
    EXPECT_EQ(UpdateApacheAltPortConf(), 0);
    EXPECT_EQ(ReadFile(std::string(kAvailable) + "/a.alt_port.conf"), kPatched);
    EXPECT_EQ(ReadFile(std::string(kEnabled) + "/b.alt_port"), kPatched);
    EXPECT_EQ(ReadFile(std::string(kAvailable) + "/main.conf"), kSite);
    // The enabled site is still a link to the available one, patched once.
    char target[128] = {};
    EXPECT_GT(readlink((std::string(kEnabled) + "/a.alt_port.conf").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "../sites-available/a.alt_port.conf");
    // A second run adds no line where the inherit line stands already, and only there.
    const std::string partly = std::string(kPatched) + "RewriteEngine on\nRewriteEngine on\n";
    WriteFile(std::string(kEnabled) + "/b.alt_port", partly);
    EXPECT_EQ(UpdateApacheAltPortConf(), 0);
    EXPECT_EQ(ReadFile(std::string(kAvailable) + "/a.alt_port.conf"), kPatched);
    EXPECT_EQ(ReadFile(std::string(kEnabled) + "/b.alt_port"),
              std::string(kPatched) +
                  "RewriteEngine on\nRewriteOptions Inherit\nRewriteEngine on\nRewriteOptions Inherit\n");
    EXPECT_TRUE(SyslogTexts().empty());
}

TEST(ApacheAltPortConf, PatchesTheFolderThatExistsWhenTheOtherIsMissing)
{
    WriteFile(std::string(kEnabled) + "/b.alt_port", kSite);
    EXPECT_EQ(UpdateApacheAltPortConf(), 0);
    EXPECT_EQ(ReadFile(std::string(kEnabled) + "/b.alt_port"), kPatched);
    // find reports the missing folder by its exit status.
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"Fail to UpdateApacheAltPortConf"});
}

TEST(ApacheAltPortConf, RunsNothingWithoutEitherFolder)
{
    InstallTool("/bin/busybox");
    EXPECT_EQ(UpdateApacheAltPortConf(), 0);
    EXPECT_TRUE(ToolCalls().empty());
}

namespace {

constexpr char kOldConf[] = "/usr/zuvo/etc/packages/PostQuay/OldConf";
const std::vector<std::string> kMailFiles = {"aliases", "dovecot.conf", "main.cf", "master.cf"};

} // namespace

TEST(BackupOldMailConf, CopiesTheMailServersFilesIntoOldConf)
{
    for (const std::string &name : kMailFiles) {
        WriteFile("/usr/zuvo/raviveru/etc/" + name, name + " settings\n");
    }
    EXPECT_EQ(UpdateBackupOldMailConf(), 0);
    EXPECT_EQ(ListDir(kOldConf), kMailFiles);
    for (const std::string &name : kMailFiles) {
        EXPECT_EQ(ReadFile(std::string(kOldConf) + "/" + name), name + " settings\n");
    }
    EXPECT_TRUE(SyslogTexts().empty());
}

// A file that is not there is simply not copied; cp ran, so that is no failure of the step.
TEST(BackupOldMailConf, CopiesWhatThereIs)
{
    WriteFile("/usr/zuvo/raviveru/etc/main.cf", "main\n");
    EXPECT_EQ(UpdateBackupOldMailConf(), 0);
    EXPECT_EQ(ListDir(kOldConf), std::vector<std::string>{"main.cf"});
    EXPECT_TRUE(SyslogTexts().empty());
}

// Each copy that did not end normally is logged by its file's name, in order, and the step goes on.
TEST(BackupOldMailConf, LogsEachCopyThatFailsAndGoesOn)
{
    for (const std::string &name : kMailFiles) {
        WriteFile("/usr/zuvo/raviveru/etc/" + name, name + " settings\n");
    }
    InstallScriptTool("/bin/cp", "kill -KILL $$");
    EXPECT_EQ(UpdateBackupOldMailConf(), 0);
    EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{"backup aliases failed.", "backup main.cf failed.",
                                                       "backup master.cf failed.", "backup dovecot.conf failed."}));
}

TEST(BackupOldMailConf, LogsAFolderThatCannotBeMade)
{
    WriteFile("/usr/zuvo/etc/packages", "not a folder\n");
    WriteFile("/usr/zuvo/raviveru/etc/main.cf", "main\n");
    EXPECT_EQ(UpdateBackupOldMailConf(), 0);
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"backup aliases failed."});
    EXPECT_EQ(ReadFile("/usr/zuvo/etc/packages"), "not a folder\n");
}

namespace {

// The IPsec program and folders: the new place and the old one of each.
struct IpsecPlace {
    const char *newPath;
    const char *oldPath;
    bool folder;
};
constexpr IpsecPlace kIpsec[] = {
    {"/usr/sbin/ipsec", "/usr/local/sbin/ipsec", false},
    {"/usr/zuvo/ipsec/lib", "/usr/local/lib/ipsec", true},
    {"/usr/zuvo/ipsec/libexec", "/usr/local/libexec/ipsec", true},
};

void PlaceIpsec(const std::string &path, bool folder, const std::string &tag)
{
    if (folder) {
        WriteFile(path + "/" + tag, tag);
    } else {
        WriteFile(path, tag, 0755);
    }
}

std::string IpsecContent(const std::string &path, bool folder)
{
    if (!folder) {
        return ReadFile(path);
    }
    std::string all;
    for (const std::string &name : ListDir(path)) {
        all += name + ":" + ReadFile(path + "/" + name) + ";";
    }
    return all;
}

} // namespace

struct IpsecCase {
    const char *name;
    bool newThere;
    bool oldThere;
    friend void PrintTo(const IpsecCase &c, std::ostream *os) { *os << c.name; }
};

class IpsecPath : public testing::TestWithParam<IpsecCase> {
protected:
    // "/usr/sbin" is the host's, read-only: the case gets a writable one of its own.
    void SetUp() override { MountTmpfs("/usr/sbin", 1 << 20); }
};

TEST_P(IpsecPath, KeepsTheNewCopyOrMovesTheOldOne)
{
    const IpsecCase &c = GetParam();
    for (const IpsecPlace &p : kIpsec) {
        if (c.newThere) {
            PlaceIpsec(p.newPath, p.folder, "new");
        }
        if (c.oldThere) {
            PlaceIpsec(p.oldPath, p.folder, "old");
        }
    }
    EXPECT_EQ(UpdateIpsecPath(), 0);
    EXPECT_TRUE(Exists("/usr/zuvo/ipsec"));
    for (const IpsecPlace &p : kIpsec) {
        SCOPED_TRACE(p.newPath);
        EXPECT_FALSE(Exists(p.oldPath));
        if (!c.newThere && !c.oldThere) {
            EXPECT_FALSE(Exists(p.newPath));
            continue;
        }
        std::string tag = c.newThere ? "new" : "old";
        EXPECT_EQ(IpsecContent(p.newPath, p.folder), p.folder ? tag + ":" + tag + ";" : tag);
    }
}

INSTANTIATE_TEST_SUITE_P(Places, IpsecPath,
                         testing::Values(IpsecCase{"BothPlaces", true, true}, IpsecCase{"OnlyTheOld", false, true},
                                         IpsecCase{"Neither", false, false}),
                         [](const testing::TestParamInfo<IpsecCase> &i) { return i.param.name; });

// The libraries on a file system of their own, as "/usr/local" may be: a move that is cut short in the middle of
// its copy (here the copy killed by the file-size limit as it writes the larger library) leaves the new place
// without the part copied, so that the next run still moves the whole folder.
TEST_F(IpsecPath, AMoveCutShortBetweenFileSystemsIsMadeWholeByTheNextRun)
{
    MountTmpfs("/usr/local/lib", 1 << 20);
    WriteFile("/usr/local/lib/ipsec/a.so", "a");
    const std::string big(64 << 10, 'b');
    WriteFile("/usr/local/lib/ipsec/b.so", big);
    RunInChild([] {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{16 << 10, 16 << 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        return UpdateIpsecPath();
    });
    EXPECT_EQ(UpdateIpsecPath(), 0);
    EXPECT_EQ(ListDir("/usr/zuvo/ipsec/lib"), (std::vector<std::string>{"a.so", "b.so"}));
    EXPECT_EQ(ReadFile("/usr/zuvo/ipsec/lib/a.so"), "a");
    EXPECT_TRUE(ReadFile("/usr/zuvo/ipsec/lib/b.so") == big) << ReadFile("/usr/zuvo/ipsec/lib/b.so").size() << " bytes";
    EXPECT_FALSE(Exists("/usr/local/lib/ipsec"));
    EXPECT_EQ(ListDir("/usr/zuvo/ipsec"), (std::vector<std::string>{"lib"})) << "nothing of the copy is left beside";
}

// Between two file systems the old copy goes only once the rename that put the new one in place is on disk.
TEST_F(IpsecPath, TheOldCopyStaysUntilTheMoveIsOnDisk)
{
    MountTmpfs("/usr/local/lib", 1 << 20);
    WriteFile("/usr/local/lib/ipsec/a.so", "a");
    WriteFile("/.standin/sync_fault/fsync", "1\n");
    EXPECT_EQ(UpdateIpsecPath(), 0);
    EXPECT_EQ(ReadFile("/usr/local/lib/ipsec/a.so"), "a");
    RemoveTree("/.standin/sync_fault");
    EXPECT_EQ(UpdateIpsecPath(), 0);
    EXPECT_EQ(ReadFile("/usr/zuvo/ipsec/lib/a.so"), "a");
    EXPECT_FALSE(Exists("/usr/local/lib/ipsec"));
}

namespace {

constexpr char kVpn[] = "/usr/zuvo/etc/zuvovpnclient/openvpn";
constexpr char kPlugin[] = "/lib/openvpn/openvpn-down-root.so /usr/zuvo/etc.defaults/zuvovpnclient/scripts/ip-down";

std::string Vpn(const std::string &name)
{
    return std::string(kVpn) + "/" + name;
}

} // namespace

TEST(OpenVpnClientConf, AddsTheDownRootPluginToEveryClientProfile)
{
    const std::string longName = "ovpn_" + std::string(70, 'l') + ".conf";
    WriteFile(Vpn("ovpn_a.conf"), "remote=vpn.example.com\nplugin=/old.so\nport=1194\n");
    WriteFile(Vpn("ovpn_b.conf"), "remote=vpn.example.org\n");
    WriteFile(Vpn(longName), "remote=vpn.example.net\n");
    WriteFile(Vpn("client_o1"), "client\n# plugin of old\nplugin /old.so down\nverb 3\n");
    WriteFile(Vpn("client_o2"), "client\nverb 3\n");
    WriteFile(Vpn("ovpn_x.txt"), "remote=vpn.example.com\n");
    WriteFile(Vpn("readme"), "plugin here\n");
    MakeDirs(Vpn("ovpn_dir.conf"));
    WriteFile("/usr/zuvo/etc/elsewhere.conf", "remote=x\n");
    ASSERT_EQ(symlink("/usr/zuvo/etc/elsewhere.conf", Vpn("ovpn_link.conf").c_str()), 0);

    EXPECT_EQ(UpdateOpenVpnClientConf(), 0);
    EXPECT_EQ(ReadFile(Vpn("ovpn_a.conf")), std::string("remote=vpn.example.com\nplugin=") + kPlugin + "\nport=1194\n");
    EXPECT_EQ(ReadFile(Vpn("ovpn_b.conf")), std::string("remote=vpn.example.org\nplugin=") + kPlugin + "\n");
    EXPECT_EQ(ReadFile(Vpn(longName)), std::string("remote=vpn.example.net\nplugin=") + kPlugin + "\n");
    EXPECT_EQ(ReadFile(Vpn("client_o1")), std::string("client\n# plugin of old\nplugin ") + kPlugin + "\nverb 3\n");
    EXPECT_EQ(ReadFile(Vpn("client_o2")), "client\nverb 3\n");
    EXPECT_EQ(ReadFile(Vpn("ovpn_x.txt")), "remote=vpn.example.com\n");
    EXPECT_EQ(ReadFile(Vpn("readme")), "plugin here\n");
    // Only regular files of the folder: a link is not followed out of it.
    EXPECT_EQ(ReadFile("/usr/zuvo/etc/elsewhere.conf"), "remote=x\n");
    std::vector<std::string> names = {"client_o1",     "client_o2",      longName,     "ovpn_a.conf", "ovpn_b.conf",
                                      "ovpn_dir.conf", "ovpn_link.conf", "ovpn_x.txt", "readme"};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(ListDir(kVpn), names);
    EXPECT_TRUE(SyslogTexts().empty());
}

TEST(OpenVpnClientConf, LogsAMissingFolder)
{
    EXPECT_EQ(UpdateOpenVpnClientConf(), 0);
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"Fail to open folder (/usr/zuvo/etc/zuvovpnclient/openvpn) "
                                                      "(No such file or directory)"});
}

// A profile that cannot be rewritten is named in its own line; one without a plugin line needs no rewrite.
TEST(OpenVpnClientConf, LogsEachProfileThatCannotBeRewritten)
{
    WriteFile(Vpn("ovpn_a.conf"), "remote=vpn.example.com\n");
    WriteFile(Vpn("client_o1"), "client\nplugin /old.so down\n");
    WriteFile(Vpn("client_o2"), "client\nverb 3\n");
    BindReadOnly(kVpn);
    EXPECT_EQ(UpdateOpenVpnClientConf(), 0);
    EXPECT_EQ(ReadFile(Vpn("ovpn_a.conf")), "remote=vpn.example.com\n");
    EXPECT_EQ(ReadFile(Vpn("client_o1")), "client\nplugin /old.so down\n");
    std::vector<std::string> logged = LoggedTexts();
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "Failed to Set key plugin to file /usr/zuvo/etc/zuvovpnclient/openvpn/ovpn_a.conf.",
                          "Failed to Set line to file /usr/zuvo/etc/zuvovpnclient/openvpn/client_o1."}));
}
