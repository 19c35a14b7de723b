// The configuration migration of a start-up event, run by the real program, killed at each system call that
// changes a file and then run again in the same appliance: afterwards every file is as one uninterrupted run
// leaves it. The old settings touch every step that converts or removes something: SMART schedules of five
// disks, backup tasks, power-off times, DDNS passwords, a samba password file with odd lines, an smb.conf whose
// [global] holds quoted values and a continued protocol limit, the crontab, NTP and the domain DNS server.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/kill_sweep.h"
#include "tests/support/migration_steps_fixture.h"
#include "tests/support/sandbox.h"

using namespace zuvo::test;

namespace {

using Tree = std::map<std::string, std::string>;

// Every folder the steps write in; the snapshot taken before the first run holds them all.
const char *const kStateDirs[] = {"/etc", "/usr/zuvo", "/tmp", "/var"};
// The host's, bound read-only into the appliance: neither compared nor restored.
constexpr char kHostOnly[] = "/etc/alternatives";
constexpr char kSnapshot[] = "/.sandbox/before-migration";
constexpr char kCrontab[] = "/etc/crontab";
// Salted digests of the DDNS step's own record: another salt at every run.
constexpr char kDdnsRecord[] = "/etc/.ddns.conf.passwd_encrypted";

// The calls that change a file: writes, renames, links and removals.
const std::vector<std::string> kCalls = {"write", "rename", "renameat2", "link", "linkat", "unlink", "unlinkat"};

void Shell(const std::string &line)
{
    RunResult r = RunProgram({"/bin/sh", "-c", line});
    ASSERT_EQ(r.exitCode, 0) << line << ": " << r.err;
}

void LayOutOldSettings()
{
    MakeDirs("/usr/zuvo/etc");
    WriteFile("/etc.defaults/VERSION", "buildnumber=\"2000\"\nsmallfixnumber=\"0\"\n");
    WriteFile("/etc.defaults/zuvoinfo.conf", "support_pci_wifi=\"no\"\nmaxlanport=\"2\"\n");
    WriteFile("/etc/zuvoinfo.conf", "hostname=\"nas-7\"\ntimezone=\"Berlin\"\nrun_ntpdate=\"yes\"\n"
                                    "domain_dns=\"192.168.1.1\"\ndns_mode=\"auto\"\n");
    InstallZoneFolder();
    WriteFile("/etc/sysconfig/clock", "ZONE=Timezone/Berlin\nUTC=true\nARC=false\n");
    WriteFile("/etc/sysconfig/network", "NETWORKING=yes\nHOSTNAME=\"nas-7\"\n");
    WriteFile("/etc/resolv.conf", "nameserver\t10.0.0.1\n");
    WriteFile("/etc/ntp.conf", "driftfile /var/lib/ntp/drift\nserver 1.pool.ntp.org\nserver 2.pool.ntp.org prefer\n");
    std::string crontab = "#minute\thour\tmday\tmonth\twday\twho\tcommand\n"
                          "0\t3\t*\t*\t*\troot\t/usr/bin/vacuumdb -a\n"
                          "0\t23\t*\t*\t5\troot\t/sbin/poweroff\n"
                          "30\t1\t*\t*\t0,6\troot\t/sbin/poweroff\n"
                          "15\t2\t*\t*\t1\troot\t/usr/zuvo/bin/zuvolocalbkp -a \"daily\"\n"
                          "0\t4-22/6\t*\t*\t*\troot\t/usr/zuvo/bin/zuvolocalbkp -a \"photos\"\n"
                          "45\t3\t*\t*\t3\troot\t/usr/zuvo/bin/zuvonetbkp -a \"offsite\"\n"
                          "5\t4\t*\t*\t2\troot\t/usr/zuvo/bin/autoupdate.php\n"
                          "0\t1\t*\t*\t*\troot\t/usr/sbin/ntpdate pool.ntp.org\n";
    std::string smart;
    for (const char *disk : {"sda", "sdb", "sdc", "sdd", "sde"}) {
        crontab += std::string("0\t3\t*\t*\t*\troot\t/usr/zuvo/bin/smartctl -t short /dev/") + disk + "\n";
    }
    smart = "sda\tquick\t7f\t3:30\nsdb\textend\t41\t22:05\nsdc,sdd\tquick\t2\t0:00\n\nsde\tquick\t7f\t3:30\n"
            "sdb\tquick\t7f\t3:30\n";
    WriteFile(kCrontab, crontab, 0644);
    WriteFile("/usr/zuvo/etc/smarttasks.info", smart);
    WriteFile("/etc/zuvolocalbkp.conf", "[daily]\n\tbkp_shares=\"photo,music\"\n[photos]\n\tbkp_shares=\"photo\"\n"
                                        "[manual]\n\tbkp_shares=\"music\"\n");
    WriteFile("/etc/zuvonetbkp.conf", "[offsite]\n\tbkp_server=\"nas2\"\n");
    WriteFile("/etc/ddns.conf", "[Quintara]\n\tusername=u1\n\tpasswd=ddns secret\n"
                                "[ddnsnest.com]\n\tprovider=ddnsnest.com\n\tpasswd=other\n");
    MakeDirs("/usr/zuvo/etc/private", 0700);
    WriteFile("/usr/zuvo/etc/private/smbpasswd",
              "root:0:XXXX:YYYY:[U          ]:LCT-00000000:\n"
              "# a note\n"
              "\n"
              "guest:1000:NO PASSWORD:NO PASSWORD:[UX         ]:LCT-00000000:\n"
              "no colon at all\n"
              "alice:1025:XXXX:YYYY:[U          ]:LCT-00000000:\n"
              "bob:abc:XXXX:YYYY:[U          ]:LCT-00000000:\n",
              0600);
    const std::string smb = "[Global]\n"
                            "\tworkgroup = \"HOME NET\"\n"
                            "\tadmin users = \"@domain admins\"\n"
                            "\tmax protocol = \\\n"
                            "\t\tSMB2\n"
                            "\tserver string = \"a\" \"b\"\n"
                            "[public]\n"
                            "\tpath=/volume1/Public\n";
    WriteFile("/usr/zuvo/etc/smb.conf", smb);
    MakeDirs("/usr/zuvo/etc.defaults");
    WriteFile("/usr/zuvo/etc.defaults/smb.conf", "[global]\n\tsecurity=user\n\tmax protocol=SMB2\n");
}

// Every path under root with its content ("dir" for a folder, "-> target" for a link).
void Collect(const std::string &root, Tree &tree)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().string();
        if (path == kHostOnly) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_symlink(ec)) {
            tree[path] = "-> " + fs::read_symlink(it->path(), ec).string();
        } else if (it->is_directory(ec)) {
            tree[path] = "dir";
        } else {
            tree[path] = ReadFile(path);
        }
    }
}

// What the sweep compares. Loosely: the crontab as a multiset of lines (a rerun may write a converted line in
// another place, and crond reads no order into them); the DDNS step's record by the sections it names alone
// (its digests are salted anew at every run); the logs of "/var/log", which tell of the killed run too; the
// caches of the account and share databases in "/tmp", made again from their files with a new hash seed; and a
// temporary file of a rewrite that the kill cut short, which no reader ever takes for the file, is left out.
// Everything else byte for byte.
Tree Result(const Tree &want = {})
{
    Tree t;
    for (const char *dir : kStateDirs) {
        Collect(dir, t);
    }
    static const std::regex temporary("^.*\\.[A-Za-z0-9]{6}$");
    for (auto it = t.begin(); it != t.end();) {
        bool left = std::regex_match(it->first, temporary) && want.count(it->first) == 0;
        bool capture = it->first.rfind("/var/log/", 0) == 0 || it->first.rfind("/tmp/.db.", 0) == 0;
        it = left || capture ? t.erase(it) : std::next(it);
    }
    if (t.count(kCrontab)) {
        t[kCrontab] = SortedLines(t[kCrontab]);
    }
    if (t.count(kDdnsRecord)) {
        std::string names;
        std::istringstream in(t[kDdnsRecord]);
        for (std::string line; std::getline(in, line);) {
            names += line.substr(0, line.rfind('\t')) + "\n";
        }
        t[kDdnsRecord] = names;
    }
    return t;
}

class MigrationKill : public testing::Test {
protected:
    void SetUp() override
    {
        LayOutOldSettings();
        for (const char *dir : kStateDirs) {
            MakeDirs(dir);
        }
        for (const char *dir : kStateDirs) {
            Shell(std::string("mkdir -p ") + kSnapshot + dir + " && cp -a " + dir + "/. " + kSnapshot + dir + "/");
        }
        Shell(std::string("rm -rf ") + kSnapshot + kHostOnly);
    }

    static void Restore()
    {
        for (const char *dir : kStateDirs) {
            Shell(std::string("find ") + dir + " -mindepth 1 -maxdepth 1 ! -path " + kHostOnly +
                  " -exec rm -rf {} + && cp -a " + kSnapshot + dir + "/. " + dir + "/");
        }
    }

    static std::vector<std::string> Migration()
    {
        return {BuiltProgram("updater/updater"), "-c", "before_service_start", "-p", "/etc.defaults/VERSION"};
    }
};

TEST_F(MigrationKill, ASecondRunConvertsNothingTwiceAndLosesNothing)
{
    SweepRun whole = RunToEnd(Migration());
    ASSERT_FALSE(whole.timedOut);
    ASSERT_EQ(whole.signal, 0) << SweepErrors();
    const Tree want = Result();
    // The uninterrupted run did convert what the sweep is about.
    ASSERT_TRUE(want.count(kCrontab));
    EXPECT_EQ(want.at(kCrontab).find("/sbin/poweroff"), std::string::npos);
    EXPECT_EQ(want.at(kCrontab).find("smartctl"), std::string::npos);
    EXPECT_EQ(want.at(kCrontab).find("zuvolocalbkp"), std::string::npos);
    EXPECT_EQ(want.count("/usr/zuvo/etc/smarttasks.info"), 0u);

    Restore();
    SweepRun counted;
    std::map<std::string, int> counts = CountCalls(Migration(), kCalls, false, &counted);
    ASSERT_EQ(counted.exitCode, whole.exitCode) << SweepErrors();
    ASSERT_TRUE(Result(want) == want) << "a traced run differs:\n" << TreeDifferences(want, Result(want), 600);

    std::vector<std::string> failed;
    int points = 0;
    for (const std::string &call : kCalls) {
        std::printf("%s: %d calls\n", call.c_str(), counts[call]);
        // `make test` kills a few evenly spread points of the calls that most writes go through.
        const int sample = call == "write" ? 4 : call == "rename" || call == "unlink" ? 3 : 1;
        for (int n : SweepPoints(counts[call], sample)) {
            ++points;
            const std::string point = call + " #" + std::to_string(n) + " of " + std::to_string(counts[call]);
            Restore();
            std::string wrong;
            SweepRun killed = RunKilledAt(Migration(), call, n, false);
            SweepRun again = RunToEnd(Migration());
            if (killed.timedOut || again.timedOut) {
                wrong += " a run hangs;";
            } else if (again.exitCode != whole.exitCode) {
                wrong += " the second run exits " + std::to_string(again.exitCode) + ";";
            }
            const Tree got = Result(want);
            if (got != want) {
                wrong += " the second run leaves another result:\n" + TreeDifferences(want, got, 600);
            }
            for (const std::string &p : StrayProcesses()) {
                wrong += " process " + p + " still runs;";
            }
            if (!wrong.empty()) {
                if (failed.size() < 3) {
                    ADD_FAILURE() << point << ":" << wrong;
                }
                failed.push_back(point);
            }
        }
    }
    std::printf("%d points\n", points);
    ExpectNoFailedPoints(failed);
}

} // namespace
