#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvocore/szlist.h"
#include "zuvoservices/ftp.h"

using namespace zuvo::test;

namespace {

const char kInfo[] = "/etc/zuvoinfo.conf";
const char kDefaults[] = "/etc.defaults/zuvoinfo.conf";

// Copies the entries out for comparison and treats a null list as empty, leaving ownership with
// the caller.
std::vector<std::string> Items(const ZUVLSZLIST *list)
{
    std::vector<std::string> items;
    for (int i = 0; list != nullptr && i < list->nItem; ++i) {
        items.emplace_back(ZUVLCSzListGet(list, i));
    }
    return items;
}

// A file that exists but cannot be opened: a link to itself.
void MakeLinkLoop(const std::string &path)
{
    // The parent folder has to exist before the link can be made in it.
    MakeDirs(path.substr(0, path.rfind('/')));
    // Opening such a link fails with an error other than "not found", which separates the two
    // failure paths. A failed assertion leaves only this helper, not the test that called it.
    ASSERT_EQ(symlink(path.c_str(), path.c_str()), 0);
}

} // namespace

TEST(FtpConfig, ReadsEveryFieldWithItsDefault)
{
    WriteFile(kInfo, "runftpd=\"yes\"\n");
    // The structure is deliberately not cleared, so the defaults checked below must have been
    // written by the call.
    ZUVO_FTP_CONF conf;
    ASSERT_EQ(ZUVOFtpConfigGet(&conf), 0);
    EXPECT_STREQ(conf.szPort, "21");
    EXPECT_STREQ(conf.szAnonymousRoot, "");
    EXPECT_EQ(conf.maxUploadRate, 0);
    EXPECT_EQ(conf.sslMode, 3);

    WriteFile(kInfo, "ftpport=\"2121\"\nftpanonymousroot=\"/volume1/pub\"\nftp_trans_ext_ip=\"YES\"\n"
                     "ftpflowcontrol=\"yes\"\nftpmaxuploadrate=\"100\"\nftpmaxdownloadrate=\"200\"\n"
                     "ftpanonymouslogin=\"yes\"\nftpanonymouschroot=\"no\"\nftplowport=\"50000\"\n"
                     "ftphighport=\"50100\"\nftpsupportutf8=\"yes\"\nftpmaxconnperip=\"4\"\nftpxferlog=\"yes\"\n"
                     "ftp_enable_fxp=\"yes\"\nftpUserChroot=\"yes\"\n");
    // The same structure is filled again, so each checked value has to replace the one from the
    // first read.
    ASSERT_EQ(ZUVOFtpConfigGet(&conf), 0);
    EXPECT_STREQ(conf.szPort, "2121");
    EXPECT_STREQ(conf.szAnonymousRoot, "/volume1/pub");
    EXPECT_EQ(conf.blExtIp, 1);
    EXPECT_EQ(conf.blFlowControl, 1);
    EXPECT_EQ(conf.maxUploadRate, 100);
    EXPECT_EQ(conf.maxDownloadRate, 200);
    EXPECT_EQ(conf.blAnonymousLogin, 1);
    EXPECT_EQ(conf.blAnonymousChroot, 0);
    EXPECT_EQ(conf.lowPort, 50000);
    EXPECT_EQ(conf.highPort, 50100);
    EXPECT_EQ(conf.sslMode, 0); // runftpd absent
    EXPECT_EQ(conf.blUtf8, 1);
    EXPECT_EQ(conf.maxConnPerIp, 4);
    EXPECT_EQ(conf.blXferLog, 1);
    EXPECT_EQ(conf.blFxp, 1);
    EXPECT_EQ(conf.blUserChroot, 1);
}

// Mode 0 means off or not recognised, 1 plain only, 2 secure only and 3 both. The key ftpenablessl
// decides when it is present: "onlysecure" gives 2 although ftponlyssl says "no". Without it,
// ftponlyssl="yes" gives 2 and its absence gives 3. Case is ignored in the switch and in the mode
// name.
TEST(FtpConfig, SslModeFollowsTheSwitchAndTheSslKeys)
{
    struct Case {
        const char *keys;
        int mode;
    } cases[] = {
        {"runftpd=\"yes\"\n", 3},
        {"runftpd=\"yes\"\nftponlyssl=\"yes\"\n", 2},
        {"runftpd=\"no\"\nftpenablessl=\"both\"\nftponlyssl=\"yes\"\n", 0},
        {"runftpd=\"Yes\"\nftpenablessl=\"NoSecure\"\n", 1},
        {"runftpd=\"yes\"\nftpenablessl=\"onlysecure\"\nftponlyssl=\"no\"\n", 2},
        {"runftpd=\"yes\"\nftpenablessl=\"both\"\n", 3},
        {"runftpd=\"yes\"\nftpenablessl=\"other\"\n", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        WriteFile(kInfo, c.keys);
        ZUVO_FTP_CONF conf;
        ASSERT_EQ(ZUVOFtpConfigGet(&conf), 0);
        EXPECT_EQ(conf.sslMode, c.mode);
    }
}

TEST(FtpConfig, FailsOnAPortTooLongAndOnAMissingFile)
{
    // Eight digits are refused outright and not cut to a shorter, different port.
    WriteFile(kInfo, "ftpport=\"12345678\"\n");
    ZUVO_FTP_CONF conf;
    EXPECT_EQ(ZUVOFtpConfigGet(&conf), -1);
    // Defaults cover missing keys, not a missing file: without the file the whole read fails.
    RemoveTree(kInfo);
    EXPECT_EQ(ZUVOFtpConfigGet(&conf), -1);
    EXPECT_EQ(ZUVOFtpConfigGet(nullptr), -1);
}

TEST(FtpSingleKeys, ReadTheirKeysWithDefaults)
{
    WriteFile(kInfo, "ftp_enable_umask=\"YES\"\nftp_enable_ascii_mode=\"no\"\nftp_enable_fips=\"yes\"\n");
    EXPECT_EQ(ZUVOFtpUmaskIsEnabled(), 1);
    EXPECT_EQ(ZUVOFtpAsciiModeIsEnabled(), 0);
    EXPECT_EQ(ZUVOFtpFipsIsEnabled(), 1);
    WriteFile(kInfo, "other=\"1\"\n");
    EXPECT_EQ(ZUVOFtpUmaskIsEnabled(), 0);
    EXPECT_EQ(ZUVOFtpFipsIsEnabled(), 0);
    RemoveTree(kInfo);
    // Without the file the FIPS query reports -1, while the ASCII query below still answers 0. A
    // caller that tests the FIPS result as a plain truth value would take the failure for
    // "enabled".
    EXPECT_EQ(ZUVOFtpFipsIsEnabled(), -1);
    EXPECT_EQ(ZUVOFtpAsciiModeIsEnabled(), 0);
}

// The range runs from 1 to 7200 with both ends allowed. An absent key gives 300 silently, whereas
// a value out of range or not a number gives 300 and logs a message.
TEST(FtpTimeout, KeepsValuesInRangeAndFallsBackTo300)
{
    struct Case {
        const char *value; // nullptr: absent
        int expected;
        bool message;
    } cases[] = {
        {nullptr, 300, false}, {"7200", 7200, false}, {"1", 1, false},
        {"0", 300, true},      {"7201", 300, true},   {"abc", 300, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        // Without this, the message from one row would satisfy the check in the next.
        ClearSyslog();
        WriteFile(kInfo, c.value ? std::string("ftptimeout=\"") + c.value + "\"\n" : "x=\"1\"\n");
        EXPECT_EQ(ZUVOFtpTimeoutGet(), c.expected);
        EXPECT_EQ(SyslogContains("is out of range, set it to default value to run ftpd."), c.message);
    }
    WriteFile(kInfo, "ftptimeout=\"0\"\n");
    ClearSyslog();
    ZUVOFtpTimeoutGet();
    // The message has to name the rejected value, not the default that replaces it.
    EXPECT_TRUE(SyslogContains("FTP timeout setting 0 is out of range"));
}

// The low end stays at 55536 and the high end moves with maxservices. The rows fit one port for
// every sixteen services: 256 gives 16 ports, up to 55551, and 160000 gives 10000 ports, exactly
// up to 65535. Without the key there are eight ports.
TEST(FtpDefaultPasvPort, GrowsWithTheServicesOfTheModel)
{
    struct Case {
        const char *defaults;
        int high;
    } cases[] = {
        {"other=\"1\"\n", 55535 + 8},  {"maxservices=\"256\"\n", 55535 + 16}, {"maxservices=\"31\"\n", 55536},
        {"maxservices=\"\"\n", 55536}, {"maxservices=\"many\"\n", 55536},
        // Never a range that ends before it starts or past the last port.
        {"maxservices=\"-6400\"\n", 55536}, {"maxservices=\"9999999999999\"\n", 65535},
        {"maxservices=\"160000\"\n", 65535},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.defaults);
        WriteFile(kDefaults, c.defaults);
        // Zero lies outside the expected range, so an output that was not written fails the check.
        int low = 0;
        int high = 0;
        ASSERT_EQ(ZUVOFtpDefaultPasvPortGet(&low, &high), 0);
        EXPECT_EQ(low, 55536);
        EXPECT_EQ(high, c.high);
    }
    EXPECT_EQ(ZUVOFtpDefaultPasvPortGet(nullptr, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(FtpChrootUserEnum, TakesDomainUsersOnlyWhileUserHomesAreOn)
{
    // The last line has no newline: it must keep all its characters.
    WriteFile("/usr/zuvo/etc/ftpchroot.conf", "alice\n# bob\n\nCORP\\carol\nzed");
    struct Case {
        const char *homes;
        std::vector<std::string> users;
    } cases[] = {
        {"no", {"alice", "zed"}},
        {"yes", {"alice", "zed", "CORP\\carol"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.homes);
        WriteFile(kInfo, std::string("enableduserhome=\"") + c.homes + "\"\n");
        ZUVLSZLIST *list = ZUVLCSzListAlloc(1024);
        // An entry already in the list must survive, and it is included in the return value: with
        // homes off the count is 3, for "existing", "alice" and "zed".
        ZUVLCSzListPush(&list, "existing");
        const int n = ZUVOFtpChrootUserEnum(&list);
        std::vector<std::string> expected{"existing"};
        expected.insert(expected.end(), c.users.begin(), c.users.end());
        EXPECT_EQ(n, static_cast<int>(expected.size()));
        std::vector<std::string> items = Items(list);
        // Both sides are sorted, so the order in which users are added is not part of the
        // contract.
        std::sort(items.begin(), items.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(items, expected);
        // Entries were appended, so the list must be marked unsorted.
        EXPECT_EQ(list->sortType, ZUVLC_SZLIST_UNSORTED);
        ZUVLCSzListFree(list);
    }
}

TEST(FtpChrootUserEnum, MissingFileIsEmptyAndOtherFailuresAreReported)
{
    ZUVLSZLIST *list = ZUVLCSzListAlloc(1024);
    // No file means that nobody is confined, which is a valid empty result and not an error.
    EXPECT_EQ(ZUVOFtpChrootUserEnum(&list), 0);
    MakeLinkLoop("/usr/zuvo/etc/ftpchroot.conf"); // there, but it cannot be opened
    EXPECT_EQ(ZUVOFtpChrootUserEnum(&list), -1);
    ZUVLCSzListFree(list);
    // The caller has to allocate the list; a null list is refused and not created on demand.
    ZUVLSZLIST *none = nullptr;
    EXPECT_EQ(ZUVOFtpChrootUserEnum(&none), -1);
    EXPECT_EQ(ZUVOFtpChrootUserEnum(nullptr), -1);
}

TEST(SftpConfig, ReadsSettingsAndChrootUsers)
{
    WriteFile(kInfo, "runsftp=\"YES\"\nftpUserChroot=\"yes\"\nftpxferlog=\"yes\"\nftpanonymousroot=\"/volume1/pub\"\n"
                     "sftpPort=\"2222\"\n");
    WriteFile("/usr/zuvo/etc/ftpchroot.conf", "alice\n");
    // Clearing the structure first gives the pointers a defined value for parts that are not
    // requested.
    ZUVO_SFTP_CONF conf{};
    // The flags choose which parts are read, and here both are combined.
    ASSERT_EQ(ZUVOSftpConfigGet(ZUVO_SFTP_CONF_SETTINGS | ZUVO_SFTP_CONF_CHROOT_USERS, &conf), 0);
    EXPECT_EQ(conf.blEnabled, 1);
    EXPECT_EQ(conf.blUserChroot, 1);
    EXPECT_EQ(conf.blXferLog, 1);
    EXPECT_EQ(conf.blAnonymousLogin, 0);
    EXPECT_EQ(conf.port, 2222);
    ASSERT_NE(conf.szAnonymousRoot, nullptr);
    EXPECT_STREQ(conf.szAnonymousRoot, "/volume1/pub");
    EXPECT_EQ(Items(conf.pChrootUsers), std::vector<std::string>{"alice"});
    // Freeing also resets both pointers, which lets the loop below reuse the structure.
    ZUVOSftpConfFree(&conf);
    EXPECT_EQ(conf.szAnonymousRoot, nullptr);
    EXPECT_EQ(conf.pChrootUsers, nullptr);

    // A port of 0, an empty one and an absent one all fall back to 22.
    for (const char *port : {"sftpPort=\"0\"\n", "sftpPort=\"\"\n", "x=\"1\"\n"}) {
        SCOPED_TRACE(port);
        WriteFile(kInfo, port);
        ASSERT_EQ(ZUVOSftpConfigGet(ZUVO_SFTP_CONF_SETTINGS, &conf), 0);
        EXPECT_EQ(conf.port, 22);
        EXPECT_EQ(conf.blEnabled, 0);
        // An absent root is a null pointer here, unlike the FTP structure, which holds an empty
        // string.
        EXPECT_EQ(conf.szAnonymousRoot, nullptr);
        ZUVOSftpConfFree(&conf);
    }
}

// The two parts fail differently. A missing settings file makes the call return -1, but an
// unreadable user list is only logged and leaves a null list, so a return of 0 does not prove that
// the list was read.
TEST(SftpConfig, UnreadableSettingsFailButAnUnreadableUserListDoesNot)
{
    ZUVO_SFTP_CONF conf{};
    EXPECT_EQ(ZUVOSftpConfigGet(ZUVO_SFTP_CONF_SETTINGS, nullptr), -1);
    EXPECT_TRUE(SyslogContains("bad parameters"));
    EXPECT_EQ(ZUVOSftpConfigGet(ZUVO_SFTP_CONF_SETTINGS, &conf), -1); // no settings file
    EXPECT_TRUE(SyslogContains("Failed to get ftp config. [0x"));

    WriteFile(kInfo, "x=\"1\"\n");
    MakeLinkLoop("/usr/zuvo/etc/ftpchroot.conf");
    ASSERT_EQ(ZUVOSftpConfigGet(ZUVO_SFTP_CONF_CHROOT_USERS, &conf), 0);
    EXPECT_EQ(conf.pChrootUsers, nullptr);
    EXPECT_TRUE(SyslogContains("Failed to get chroot user list. [0x"));
}

// On port 22 the SSH daemon serves SFTP, so sshd is the process to find; on another port it is the
// separate sftpd listener. The switch is checked too: with runsftp="no" the answer is 0 even
// though a listener is present.
TEST(SftpIsRunning, LooksForTheDaemonOfThePort)
{
    InstallTool("/bin/ps", ToolAnswer("  PID COMMAND\n   12 /usr/bin/sshd -D\n"));
    WriteFile(kInfo, "runsftp=\"yes\"\n");
    EXPECT_EQ(ZUVOSftpIsRunning(), 1);
    WriteFile(kInfo, "runsftp=\"yes\"\nsftpPort=\"2222\"\n");
    // The process list still shows sshd, but it no longer counts once the port is 2222.
    EXPECT_EQ(ZUVOSftpIsRunning(), 0);
    InstallTool("/bin/ps", ToolAnswer("  PID COMMAND\n   13 sftpd: listener\n"));
    EXPECT_EQ(ZUVOSftpIsRunning(), 1);
    WriteFile(kInfo, "runsftp=\"no\"\nsftpPort=\"2222\"\n");
    EXPECT_EQ(ZUVOSftpIsRunning(), 0);
    RemoveTree(kInfo);
    // Missing settings are reported as "not running" together with a log line, not as -1.
    EXPECT_EQ(ZUVOSftpIsRunning(), 0);
    EXPECT_TRUE(SyslogContains("Failed to get SFTP original config."));
}

TEST(SftpService, RunsTheInitScriptForStartStopAndRestart)
{
    const std::string script = "/usr/zuvo/etc/rc.d/S99sftpd.sh";
    InstallScriptTool(script, "exit 1"); // the exit status is not looked at
    EXPECT_EQ(ZUVOSftpService(ZUVO_SFTP_START), 0);
    EXPECT_EQ(ZUVOSftpService(ZUVO_SFTP_STOP), 0);
    EXPECT_EQ(ZUVOSftpService(ZUVO_SFTP_RESTART), 0);
    std::vector<std::vector<std::string>> args;
    for (const ToolCall &call : ToolCalls(script)) {
        args.push_back(call.args);
    }
    EXPECT_EQ(args, (std::vector<std::vector<std::string>>{{"start"}, {"stop"}, {"restart"}}));

    // A script ended by a signal is a failure, in contrast to the non-zero exit above.
    InstallScriptTool(script, "kill -9 $$");
    EXPECT_EQ(ZUVOSftpService(ZUVO_SFTP_START), -1);
    EXPECT_TRUE(SyslogContains("Failed restart SFTP. [0x"));
    EXPECT_EQ(ZUVOSftpService(7), -1);
    EXPECT_TRUE(SyslogContains("Unknown action: 7"));
}

TEST(SftpService, ReloadOnPort22GoesThroughTheSshTool)
{
    WriteFile(kInfo, "runsftp=\"yes\"\n");
    InstallTool("/usr/zuvo/bin/zuvosshdutils", ToolAnswer("", 1));
    EXPECT_EQ(ZUVOSftpService(ZUVO_SFTP_RELOAD), 0);
    ASSERT_EQ(ToolCalls("/usr/zuvo/bin/zuvosshdutils").size(), 1u);
    EXPECT_EQ(ToolCalls("/usr/zuvo/bin/zuvosshdutils")[0].args, (std::vector<std::string>{"--hup", "sftpd"}));
    // The port decides how a reload is carried out, so without the settings the reload cannot go
    // ahead.
    RemoveTree(kInfo);
    EXPECT_EQ(ZUVOSftpService(ZUVO_SFTP_RELOAD), -1);
}

TEST(SftpService, ReloadOnAnotherPortHangsUpOnlyTheSftpServers)
{
    WriteFile(kInfo, "sftpPort=\"2222\"\n");
    // Each start returns once its process runs under its title: the pipe closes on the exec.
    auto start = [](const char *title) {
        int done[2];
        // Close-on-exec applies to both ends, so a successful exec closes the child's write end
        // without any code in the child.
        EXPECT_EQ(pipe2(done, O_CLOEXEC), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(done[0]);
            // The program is sleep, but the title is passed as its argument zero, the name under
            // which the process appears.
            execl("/bin/sleep", title, "30", static_cast<char *>(nullptr));
            // If the exec fails, the child must leave at once and not go on running the tests. Its
            // exit also closes the pipe, so the parent is not left waiting.
            _exit(127);
        }
        // The parent has to give up its own write end, or the read below would never reach the end
        // of the pipe.
        close(done[1]);
        char c;
        // Nothing is ever written, so the read returns 0 at the end of the pipe; only an
        // interrupted read is repeated.
        while (read(done[0], &c, 1) < 0 && errno == EINTR) {
        }
        close(done[0]);
        return pid;
    };
    // The two titles share the "sftpd: " prefix, so matching on that alone would hit the listener
    // as well.
    const pid_t server = start("sftpd: alice@internal-sftp");
    const pid_t other = start("sftpd: listener");
    EXPECT_EQ(ZUVOSftpService(ZUVO_SFTP_RELOAD), 0);
    int status = 0;
    // This wait is bounded: if no signal arrived, the sleep ends after 30 seconds and the check
    // for SIGHUP fails.
    ASSERT_EQ(waitpid(server, &status, 0), server);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP);
    EXPECT_EQ(waitpid(other, &status, WNOHANG), 0); // still running
    // The surviving child is ended and collected so that it does not outlive the test.
    kill(other, SIGKILL);
    waitpid(other, &status, 0);
}
