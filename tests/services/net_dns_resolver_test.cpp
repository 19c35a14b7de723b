/*
 * Exercises how the resolver file is chosen, replaced and put back, in a sandbox where scripts
 * play ps, cp and the relay daemon. Setting a list places the servers in kStatic, stores mode
 * static and then refreshes. The refresh picks its source from the mode and the running processes,
 * holds the old file in kUpdate during the install, tells the daemon and clears its helper files.
 * The tests look at these files after success, after a step that fails, and after another process
 * steps in at a race point. The race hook outlasts a call, so tests that set it must clear it
 * again.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/race_point.h"
#include "tests/support/lock_holder.h"
#include "tests/support/sandbox.h"
#include "tests/support/second_writer.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/szlist.h"
#include "zuvoservices/net.h"

using namespace zuvo::test;

namespace {

constexpr char kInfo[] = "/etc/zuvoinfo.conf";
constexpr char kResolv[] = "/etc/resolv.conf";
// Hand-over file: a list set writes it and the refresh that installs it removes it. While it
// exists in mode static, the next refresh will install it.
constexpr char kStatic[] = "/etc/resolv.conf.static";
// Holds the previous resolver file during an install, so that a failed copy can be undone.
constexpr char kUpdate[] = "/etc/resolv.conf.update";
constexpr char kPppoe[] = "/etc/ppp/resolv.conf.pppoe";
constexpr char kDhcp[] = "/etc/dhcpc/resolv.conf";
constexpr char kRelay[] = "/usr/zuvo/etc/rc.d/S13zuvorelayd.sh";

// A read that returns 0 or less gives an empty string, so the reason for a missing value is lost
// here.
std::string Info(const char *key)
{
    char value[128];
    return ZUVLCFileGetKeyValue(kInfo, key, value, sizeof value, 0) > 0 ? value : "";
}

// The refresh learns from ps which connections are up, so these lines decide whether a DHCP client
// or PPPoE link exists for the test. Each line needs a pid, a command and its own newline.
void Processes(const std::string &lines)
{
    InstallTool("/bin/ps", ToolAnswer("  PID COMMAND\n" + lines));
}

// The daemons a refresh tells: the relay daemon's script, and the DDNS daemon (not running here).
void Daemons()
{
    InstallScriptTool(kRelay, "exit 0");
    Processes("    1 /sbin/init\n");
}

// A file that cannot be read by stat gives 0, the same as one without permission bits; the mask
// drops the file type so that values compare with 0644.
mode_t Mode(const char *path)
{
    struct stat st {};
    return stat(path, &st) == 0 ? (st.st_mode & 07777) : 0;
}

// "/bin/cp" that fails its first call (after writing nothing) and copies from then on.
void FailFirstCopy()
{
    // The marker makes the failure happen once: the first call finds none, creates it and exits 1,
    // later calls find it and copy. It stays behind, so a second use in the same sandbox would not
    // fail. Source and target must be the first two arguments.
    InstallScriptTool("/bin/cp", "if [ -e /tmp/cp.failed ]; then cat \"$1\" > \"$2\"; exit $?; fi\n"
                                 ": > /tmp/cp.failed; exit 1\n");
}

// The caller frees the list. The push gets the address of p and can replace it, so p is returned
// only after the last push.
ZUVLSZLIST *List(std::initializer_list<const char *> items)
{
    ZUVLSZLIST *p = ZUVLCSzListAlloc(512);
    for (const char *item : items) {
        ZUVLCSzListPush(&p, item);
    }
    return p;
}

TEST(NetDnsList, FixedServersBecomeTheResolverFile)
{
    Daemons();
    WriteFile(kInfo, "dns_mode=\"auto\"\n");
    // Starts at 0600, so the 0644 expected below must come from the install.
    WriteFile(kResolv, "nameserver\t10.0.0.1\n", 0600);
    ZUVLSZLIST *p = List({"8.8.8.8", "fe80::1"});
    EXPECT_EQ(ZUVLNetDNSListSet(p), 0);
    ZUVLCSzListFree(p);
    EXPECT_EQ(ReadFile(kResolv), "nameserver\t8.8.8.8\nnameserver\tfe80::1\n");
    EXPECT_EQ(Mode(kResolv), 0644u);
    EXPECT_EQ(Info("dns_mode"), "static");
    EXPECT_FALSE(Exists(kStatic)) << "the hand-over file goes with the refresh";
    EXPECT_FALSE(Exists(kUpdate));
    // One set means one reload; asserted so that element 0 exists when it is read next.
    ASSERT_EQ(ToolCalls(kRelay).size(), 1u);
    EXPECT_EQ(ToolCalls(kRelay)[0].args, std::vector<std::string>{"hup"});

    // One server alone, IPv6 included.
    EXPECT_EQ(ZUVLNetDNSSet("2001:db8::53"), 0);
    // The new server replaces the earlier pair instead of joining it.
    EXPECT_EQ(ReadFile(kResolv), "nameserver\t2001:db8::53\n");
}

TEST(NetDnsList, RejectedServersLeaveListAndModeAlone)
{
    Daemons();
    WriteFile(kInfo, "dns_mode=\"auto\"\n");
    WriteFile(kResolv, "nameserver\t10.0.0.1\n");
    // The whole text has to be an address, not just its start: the row with a newline would
    // otherwise put a second nameserver line into the resolver file.
    for (const char *bad : {"", "dns.example.com", "1.2.3", "8.8.8.8\nnameserver 6.6.6.6", "fe80::1 x"}) {
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVLNetDNSSet(bad), -1) << bad;
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER) << bad;
    }
    EXPECT_EQ(ZUVLNetDNSSet(nullptr), -1);
    ZUVLSZLIST *mixed = List({"8.8.8.8", "not-an-address"});
    EXPECT_EQ(ZUVLNetDNSListSet(mixed), -1);
    ZUVLCSzListFree(mixed);
    ZUVLSZLIST *empty = List({});
    EXPECT_EQ(ZUVLNetDNSListSet(empty), -1);
    ZUVLCSzListFree(empty);
    EXPECT_EQ(ZUVLNetDNSListSet(nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    // The servers are judged before anything is written: mode, resolver file and hand-over file
    // stay as they were, and no daemon is told.
    EXPECT_EQ(Info("dns_mode"), "auto");
    EXPECT_EQ(ReadFile(kResolv), "nameserver\t10.0.0.1\n");
    EXPECT_FALSE(Exists(kStatic));
    EXPECT_TRUE(ToolCalls(kRelay).empty());
}

TEST(NetDnsList, AListWhoseModeCannotBeStoredIsNotInstalledLater)
{
    Daemons();
    // Mode static is stored already, so a hand-over file left by the failed set would be installed
    // by the refresh below.
    WriteFile(kInfo, "dns_mode=\"static\"\n");
    WriteFile(kResolv, "nameserver\t10.0.0.1\n");
    {
        // With the settings lock held the mode cannot be stored. The list has been placed by then,
        // so the set must take it back before it returns -1.
        LockHolder holder("lock_zuvoinfo", LOCK_EX);
        EXPECT_EQ(ZUVLNetDNSSet("8.8.8.8"), -1);
    }
    EXPECT_FALSE(Exists(kStatic)) << "the refused list is not handed to the next refresh";
    EXPECT_EQ(ZUVLNetDNSUpdate(), 0);
    EXPECT_EQ(ReadFile(kResolv), "nameserver\t10.0.0.1\n");
}

TEST(NetDnsList, AListCutShortByAFullDiskIsNotInstalled)
{
    Daemons();
    WriteFile(kInfo, "dns_mode=\"auto\"\n");
    WriteFile(kResolv, "nameserver\t10.0.0.1\n");
    // The size limit holds for a whole process and a lowered hard limit is not freely raised
    // again, so the limited set runs in a child.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Files of this process cannot grow past 30 bytes: the settings key fits, the second server line not.
        std::signal(SIGXFSZ, SIG_IGN);
        // One server line is 10 + 1 + 13 + 1 = 25 bytes, two are 50; dns_mode="static" with its
        // newline is 18. SIGXFSZ is ignored because it would kill the child, whereas now the write
        // fails and the error can be checked.
        const rlimit limit{30, 30};
        setrlimit(RLIMIT_FSIZE, &limit);
        ZUVLSZLIST *p = List({"203.0.113.250", "203.0.113.251"});
        const int r = ZUVLNetDNSListSet(p);
        // The verdict travels in the exit status, since a failed EXPECT in the child would not
        // reach the parent. _exit skips the exit handlers and buffers inherited from it.
        _exit(r == -1 && ZUVLCErrGet() == ZUVLC_ERR_WRITE ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "fails with the write error";
    // Matching by prefix also catches a partly written file under a longer name beside kStatic.
    for (const std::string &name : ListDir("/etc")) {
        EXPECT_NE(name.rfind("resolv.conf.static", 0), 0u) << name << " left behind";
    }
    EXPECT_EQ(ReadFile(kResolv), "nameserver\t10.0.0.1\n");
    EXPECT_EQ(Info("dns_mode"), "auto");
}

TEST(NetDnsMode, OnlyTheTwoExactModesAreStored)
{
    Daemons();
    WriteFile(kInfo, "dns_mode=\"static\"\n");
    EXPECT_EQ(ZUVLNetDNSModeSet(nullptr), -1);
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != szMode)=[0]"));
    // Storing is stricter than reading: "Static" and "AUTO" are refused here, while the refresh
    // honours a STATIC already in the settings, as the next test shows.
    for (const char *bad : {"Static", "AUTO", "", "dhcp"}) {
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVLNetDNSModeSet(bad), -1) << bad;
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER) << bad;
    }
    EXPECT_EQ(Info("dns_mode"), "static");
    EXPECT_EQ(ZUVLNetDNSModeSet("auto"), 0);
    EXPECT_EQ(ReadFile(kInfo), "dns_mode=\"auto\"\n");
}

TEST(NetDnsUpdate, SourceFollowsTheModeAndTheRunningConnections)
{
    // In mode static the refresh uses kStatic or, without it, keeps the file, even with other
    // connections up. Otherwise PPPoE comes first if its file and a running adsl-connect are both
    // there, then DHCP if dhcpcd runs. The fourth row stores no mode and behaves like auto.
    struct Case {
        const char *name;
        std::string info;
        bool staticFile, pppoeFile, dhcpFile;
        std::string processes;
        std::string expect; // the resolver file afterwards
        bool dhcpFileAfter;
    } cases[] = {
        {"static mode takes the fixed servers", "dns_mode=\"STATIC\"\n", true, true, true, "   5 /sbin/dhcpcd eth0\n",
         "static\n", true},
        {"static mode without a new list keeps the file", "dns_mode=\"static\"\n", false, true, true,
         "   5 /sbin/dhcpcd eth0\n", "old\n", true},
        {"a running PPPoE link wins over DHCP", "dns_mode=\"auto\"\npppoe_enable=\"yes\"\n", true, true, true,
         "   5 /sbin/dhcpcd eth0\n   6 /usr/sbin/adsl-connect\n", "pppoe\n", true},
        {"a PPPoE file without a link is passed over", "pppoe_enable=\"yes\"\n", false, true, true,
         "   5 /sbin/dhcpcd eth0\n", "dhcp\n", true},
        {"a DHCP file without its client is deleted", "dns_mode=\"auto\"\n", false, false, true,
         "   7 /usr/bin/other\n", "old\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one sandbox, so a file left by an earlier row would become a source for
        // this one.
        RemoveTree("/etc/ppp");
        RemoveTree("/etc/dhcpc");
        ::unlink(kStatic);
        InstallScriptTool(kRelay, "exit 0");
        Processes(c.processes);
        WriteFile(kInfo, c.info);
        WriteFile(kResolv, "old\n");
        if (c.staticFile) {
            WriteFile(kStatic, "static\n");
        }
        if (c.pppoeFile) {
            WriteFile(kPppoe, "pppoe\n");
        }
        if (c.dhcpFile) {
            WriteFile(kDhcp, "dhcp\n");
        }
        EXPECT_EQ(ZUVLNetDNSUpdate(), 0);
        EXPECT_EQ(ReadFile(kResolv), c.expect);
        EXPECT_EQ(Exists(kDhcp), c.dhcpFileAfter);
        // The fixed servers are handed over only by the refresh that installed them.
        EXPECT_EQ(Exists(kStatic), c.staticFile && c.expect != "static\n");
        EXPECT_FALSE(Exists(kUpdate));
    }
}

TEST(NetDnsUpdate, AnUnchangedSourceTellsNoDaemon)
{
    Daemons();
    WriteFile(kInfo, "dns_mode=\"static\"\n");
    // Same content as the source but mode 0600: an install would leave 0644, which makes an
    // unneeded copy visible.
    WriteFile(kResolv, "nameserver\t1.1.1.1\n", 0600);
    WriteFile(kStatic, "nameserver\t1.1.1.1\n");
    EXPECT_EQ(ZUVLNetDNSUpdate(), 0);
    EXPECT_FALSE(Exists(kStatic));
    EXPECT_EQ(Mode(kResolv), 0600u) << "the installed file was not touched";
    EXPECT_TRUE(ToolCalls(kRelay).empty());
}

TEST(NetDnsUpdate, AFailedCopyPutsThePreviousFileBack)
{
    Daemons();
    WriteFile(kInfo, "dns_mode=\"static\"\n");
    WriteFile(kResolv, "nameserver\t10.0.0.1\n");
    WriteFile(kStatic, "nameserver\t8.8.8.8\n");
    FailFirstCopy();
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLNetDNSUpdate(), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3B00);
    EXPECT_TRUE(SyslogContains("copy /etc/resolv.conf form /etc/resolv.conf.static failed: "));
    EXPECT_EQ(ReadFile(kResolv), "nameserver\t10.0.0.1\n");
    EXPECT_FALSE(Exists(kUpdate));
    // The daemon already knows the restored servers, so there is nothing to tell it.
    EXPECT_TRUE(ToolCalls(kRelay).empty());
    // Mode static is stored: the fixed servers wait for the next refresh instead of being lost.
    EXPECT_EQ(ReadFile(kStatic), "nameserver\t8.8.8.8\n");
    // The marker from the first failure lets cp work now, so the retry needs no new list.
    EXPECT_EQ(ZUVLNetDNSUpdate(), 0);
    EXPECT_EQ(ReadFile(kResolv), "nameserver\t8.8.8.8\n");
    EXPECT_FALSE(Exists(kStatic));
}

// A file the refresh is done with that cannot be removed (a mount point gives EBUSY) fails the refresh, which
// keeps the servers it installed and, in either case, the fixed servers; the next refresh removes both.
TEST(NetDnsUpdate, AFileThatCannotBeRemovedFailsTheRefresh)
{
    struct Case {
        const char *name;
        const char *pinned;
    } cases[] = {
        {"the kept copy", kUpdate},
        {"the fixed servers", kStatic},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Processes("    1 /sbin/init\n");
        // The copy is kept only during the install: the relay daemon's reload, which comes last, pins it.
        InstallScriptTool(kRelay, std::string(c.pinned) == kUpdate
                                      ? std::string("mount --bind ") + kUpdate + " " + kUpdate + "\nexit 0"
                                      : "exit 0");
        WriteFile(kInfo, "dns_mode=\"static\"\n");
        WriteFile(kResolv, "nameserver\t10.0.0.1\n");
        WriteFile(kStatic, "nameserver\t8.8.8.8\n");
        // The hook lambda captures nothing and so reaches the case through a static. It is
        // assigned separately because a static's initialiser would run only in the first round.
        static const char *pinned;
        pinned = c.pinned;
        zuvo::platform::RacePointHookSet([](const char *point, const char *) {
            // Compares addresses, not text, which works because the table holds the pointer
            // kStatic itself.
            if (std::string(point) == zuvo::platform::kRaceDnsStaticInstalled && pinned == kStatic) {
                // Binding the file onto itself leaves it readable but not removable. The refresh
                // has installed it by this point and is about to remove it. Mounting needs the
                // matching privilege.
                ASSERT_EQ(::mount(kStatic, kStatic, nullptr, MS_BIND, nullptr), 0);
            }
        });
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVLNetDNSUpdate(), -1);
        // Cleared before the second refresh below, where the hook could otherwise pin the file
        // again.
        zuvo::platform::RacePointHookSet(nullptr);
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_WRITE);
        EXPECT_TRUE(SyslogContains(std::string("unlink ") + c.pinned + " failed: "));
        EXPECT_EQ(ReadFile(kResolv), "nameserver\t8.8.8.8\n");
        EXPECT_EQ(Exists(kStatic) ? ReadFile(kStatic) : "", "nameserver\t8.8.8.8\n");
        // Once unpinned, the file can go, and the next refresh finishes the clean-up.
        ASSERT_EQ(::umount(c.pinned), 0);
        EXPECT_EQ(ZUVLNetDNSUpdate(), 0);
        EXPECT_EQ(ReadFile(kResolv), "nameserver\t8.8.8.8\n");
        EXPECT_FALSE(Exists(kStatic));
        EXPECT_FALSE(Exists(kUpdate));
    }
}

TEST(NetDnsList, AListWhoseInstallFailedIsInstalledByTheNextRefresh)
{
    Daemons();
    WriteFile(kInfo, "dns_mode=\"auto\"\n");
    WriteFile(kResolv, "nameserver\t10.0.0.1\n");
    FailFirstCopy();
    EXPECT_EQ(ZUVLNetDNSSet("8.8.4.4"), -1);
    // Unlike a set whose mode cannot be stored, this one failed after storing it, so mode and
    // hand-over file stay and the next refresh completes the set.
    EXPECT_EQ(Info("dns_mode"), "static");
    EXPECT_EQ(ReadFile(kResolv), "nameserver\t10.0.0.1\n");
    EXPECT_EQ(ZUVLNetDNSUpdate(), 0);
    EXPECT_EQ(ReadFile(kResolv), "nameserver\t8.8.4.4\n");
}

int gRacingRefresh = -1; // the exit status of the refresh run at the race point

// Another process refreshes the resolver file while the list set is held between placing its list and
// storing mode static.
void RefreshInAnotherProcess(const char *point, const char *)
{
    // The hook is called for other points too, and the forked child inherits it, so those must
    // pass straight through.
    if (std::string(point) != zuvo::platform::kRaceDnsListMode) {
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(ZUVLNetDNSUpdate() == 0 ? 0 : 1);
    }
    int status = 0;
    // A failed fork or wait, or a child ended by a signal, gives -1, which cannot be mistaken for
    // the child's own 0 or 1.
    gRacingRefresh = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(NetDnsList, ARefreshBeforeTheModeIsStoredKeepsTheNewList)
{
    struct Case {
        const char *name;
        bool dhcpSource; // what the racing refresh finds to install
    } cases[] = {
        {"nothing to install", false},
        {"a DHCP lease", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree("/etc/dhcpc");
        InstallScriptTool(kRelay, "exit 0");
        Processes(c.dhcpSource ? "   5 /sbin/dhcpcd eth0\n" : "    1 /sbin/init\n");
        if (c.dhcpSource) {
            WriteFile(kDhcp, "dhcp\n");
        }
        WriteFile(kInfo, "dns_mode=\"auto\"\n");
        WriteFile(kResolv, "nameserver\t10.0.0.1\n");
        // Reset each round, so a hook that did not run fails the check below instead of passing on
        // the last round's 0.
        gRacingRefresh = -1;
        zuvo::platform::RacePointHookSet(RefreshInAnotherProcess);
        ZUVLSZLIST *p = List({"9.9.9.9"});
        EXPECT_EQ(ZUVLNetDNSListSet(p), 0);
        ZUVLCSzListFree(p);
        zuvo::platform::RacePointHookSet(nullptr);
        EXPECT_EQ(gRacingRefresh, 0);
        EXPECT_EQ(Info("dns_mode"), "static");
        EXPECT_EQ(ReadFile(kResolv), "nameserver\t9.9.9.9\n");
        EXPECT_FALSE(Exists(kStatic));
    }
}

// A refresh that chose the DHCP servers and then waits for the host lock while a list set stores mode static
// and has its own refresh install the list: the fixed servers stay in force.
TEST(NetDnsUpdate, AListSetWhileARefreshWaitsKeepsTheFixedServers)
{
    InstallScriptTool(kRelay, "exit 0");
    Processes("   5 /sbin/dhcpcd eth0\n");
    RemoveTree("/etc/dhcpc");
    WriteFile(kDhcp, "nameserver\t10.1.1.1\n");
    WriteFile(kInfo, "dns_mode=\"auto\"\n");
    WriteFile(kResolv, "nameserver\t10.0.0.1\n");
    static int listSet;
    // Neither 0 nor 1, the values the child returns, so a hook that did not run shows up.
    listSet = -2;
    zuvo::platform::RacePointHookSet([](const char *point, const char *) {
        if (std::string(point) != zuvo::platform::kRaceDnsSourceChosen) {
            return;
        }
        // Removed first, so that the refresh inside the child's list set does not come back here
        // and start another child.
        zuvo::platform::RacePointHookSet(nullptr);
        listSet = RunInChild([] {
            ZUVLSZLIST *p = List({"9.9.9.9"});
            return ZUVLNetDNSListSet(p) == 0 ? 0 : 1;
        });
    });
    EXPECT_EQ(ZUVLNetDNSUpdate(), 0);
    zuvo::platform::RacePointHookSet(nullptr);
    EXPECT_EQ(listSet, 0);
    EXPECT_EQ(Info("dns_mode"), "static");
    EXPECT_EQ(ReadFile(kResolv), "nameserver\t9.9.9.9\n");
}

// A list set in another process while a refresh has installed the fixed servers and not yet handed their file
// over: the new list is neither removed with the old one nor reported in force without being so.
TEST(NetDnsUpdate, AListSetWhileARefreshHandsTheOldListOverKeepsTheNewOne)
{
    Daemons();
    WriteFile(kInfo, "dns_mode=\"static\"\n");
    WriteFile(kResolv, "nameserver\t10.0.0.1\n");
    WriteFile(kStatic, "nameserver\t8.8.8.8\n");
    // Here the other process is not waited for at the race point, so its list set may still be
    // running when this refresh returns.
    SecondWriterAt(zuvo::platform::kRaceDnsStaticInstalled, kStatic, [] {
        ZUVLSZLIST *p = List({"9.9.9.9"});
        const int r = ZUVLNetDNSListSet(p);
        ZUVLCSzListFree(p);
        return r == 0 ? 0 : 1;
    });
    EXPECT_EQ(ZUVLNetDNSUpdate(), 0);
    // Must come before the files are read, since until then the second set may not have installed
    // its list.
    EXPECT_EQ(SecondWriterFinish(), 0);
    EXPECT_EQ(ReadFile(kResolv), "nameserver\t9.9.9.9\n");
    EXPECT_FALSE(Exists(kStatic));
}

TEST(NetDnsUpdate, AHostLockHeldElsewhereChangesNothing)
{
    Daemons();
    WriteFile(kInfo, "dns_mode=\"static\"\n");
    WriteFile(kResolv, "nameserver\t10.0.0.1\n");
    WriteFile(kStatic, "nameserver\t8.8.8.8\n");
    // The holder is in the middle of its own refresh: its kept copy is not this call's to restore.
    WriteFile(kUpdate, "nameserver\t10.9.9.9\n");
    {
        // Even a shared lock stops the refresh, so the refresh needs the host lock exclusively.
        LockHolder holder("lock_host", LOCK_SH);
        EXPECT_EQ(ZUVLNetDNSUpdate(), -1);
    }
    EXPECT_TRUE(SyslogContains("ZUVLCFileLock failed.[0x0400 "));
    EXPECT_EQ(ReadFile(kResolv), "nameserver\t10.0.0.1\n");
    // The three files hold different servers, so a restore from the holder's copy or an install of
    // the fixed servers would show.
    EXPECT_EQ(ReadFile(kUpdate), "nameserver\t10.9.9.9\n");
    EXPECT_EQ(ReadFile(kStatic), "nameserver\t8.8.8.8\n") << "kept for the refresh after the holder's";
}

} // namespace
