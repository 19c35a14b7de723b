#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "platform/race_point.h"
#include "services/domain/domain_list_internal.h"
#include "tests/support/domain_fixture.h"
#include "tests/support/race_plant.h"
#include "tests/support/sandbox.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/szlist.h"
#include "zuvoservices/domain.h"
#include "zuvoshares/group.h"
#include "zuvoshares/user.h"

using namespace zuvo::test;

namespace {

constexpr char kNet[] = "/usr/zuvo/bin/net";
constexpr char kPrivate[] = "/usr/zuvo/etc/private";
constexpr char kUserDb[] = "/usr/zuvo/etc/private/.db.domain_user";
constexpr char kGroupDb[] = "/usr/zuvo/etc/private/.db.domain_group";
constexpr char kUserPid[] = "/tmp/domain_user.pid";

using Args = std::vector<std::string>;

// Names stored in one table of a database, in row order.
std::vector<std::string> Rows(const char *dbPath, const std::string &table)
{
    std::vector<std::string> names;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(dbPath, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        char *sql = sqlite3_mprintf("SELECT Name FROM %Q ORDER BY Id", table.c_str());
        sqlite3_exec(
            db, sql,
            [](void *p, int, char **values, char **) {
                static_cast<std::vector<std::string> *>(p)->emplace_back(values[0] ? values[0] : "<null>");
                return 0;
            },
            &names, nullptr);
        sqlite3_free(sql);
    }
    sqlite3_close(db);
    return names;
}

// The stored spelling of a qualified name, or "" when it is not found.
std::string Lookup(const char *dbPath, const char *name)
{
    sqlite3 *db = nullptr;
    char buf[256] = {};
    std::string found;
    if (sqlite3_open_v2(dbPath, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        ZUVOWinDbCheckDomainUserExist(db, name, buf, sizeof buf) == 1) {
        found = buf;
    }
    sqlite3_close(db);
    return found;
}

// Waits, boundedly, for the detached builder to finish; false when it did not within the bound.
bool WaitForBuild(const char *pidFile, const char *dbPath)
{
    for (int i = 0; i < 600; ++i) {
        if (Exists(dbPath) && !Exists(pidFile)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::vector<Args> NetCalls()
{
    std::vector<Args> calls;
    for (const ToolCall &call : ToolCalls(kNet)) {
        calls.push_back(call.args);
    }
    return calls;
}

// An ADS member of CORP that trusts TRUST (trust.example); the stored winbind account is CORP\admin.
class DomainLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        zuvo::platform::SetSleepScale(1);
        MakeDirs(kPrivate);
        WriteFile("/etc.defaults/zuvoinfo.conf", "supporttrustdomain=\"yes\"\n");
        WriteSmbGlobal("ads", "CORP", "CORP.EXAMPLE", "\tpassword server=dc1:389,*,dc2\n");
        WriteFile("/usr/zuvo/etc/private/domain_list", "CORP\nTRUST\n");
        WriteFile("/usr/zuvo/etc/private/trust_domain_info", "[TRUST]\n\tFQDN=trust.example\n");
    }
    void TearDown() override { zuvo::platform::SetSleepScale(-1); }

    // The net tool: the stored account, and lists as body answers them.
    void Net(const std::string &body)
    {
        InstallScriptTool(kNet, "case \"$1\" in getauthuser) printf 'CORP\\\\admin%%s3cret pw\\n'; exit 0;; esac\n" +
                                    body);
    }
};

TEST_F(DomainLists, DatabaseHoldsEveryListedDomainAndIsReplacedOnlyWhenComplete)
{
    // The builder drops the two characters ending each line; a line that is only a line end adds no row.
    WriteFile("/usr/zuvo/etc/private/domain_user.CORP", "CORP\\Alice\r\n\nCORP\\bob \n");
    WriteFile("/usr/zuvo/etc/private/domain_user.TRUST", "");
    ASSERT_EQ(ZUVOWinBuildDomainDb(0), 0);
    EXPECT_EQ(Rows(kUserDb, "CORP"), (std::vector<std::string>{"CORP\\Alice", "CORP\\bob"}));
    EXPECT_TRUE(Rows(kUserDb, "TRUST").empty());
    EXPECT_EQ(Lookup(kUserDb, "corp\\ALICE"), "CORP\\Alice") << "any letter case finds the stored spelling";
    EXPECT_EQ(Lookup(kUserDb, "Alice"), "") << "only qualified names are found";
    EXPECT_EQ(Lookup(kUserDb, "TRUST\\Alice"), "") << "a name is looked for in its own domain's table";

    // A domain whose list is missing fails the build and leaves the live database as it was.
    const std::string before = ReadFile(kUserDb);
    WriteFile("/usr/zuvo/etc/private/domain_list", "CORP\nTRUST\nLOST\n");
    ZUVLCErrSetEx(0, "", 0);
    EXPECT_EQ(ZUVOWinBuildDomainDb(0), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
    EXPECT_EQ(ReadFile(kUserDb), before);
    EXPECT_EQ(ListDir(kPrivate), (std::vector<std::string>{".db.domain_user", "domain_list", "domain_user.CORP",
                                                           "domain_user.TRUST", "trust_domain_info"}))
        << "no temporary database or journal is left";

    // Names with quotes stay data: the statements quote both the tables and the values.
    WriteFile("/usr/zuvo/etc/private/domain_list", "O'HARA\n");
    WriteFile("/usr/zuvo/etc/private/domain_group.O'HARA", "O'HARA\\it'); DROP TABLE x;--\r\n");
    ASSERT_EQ(ZUVOWinBuildDomainDb(1), 0);
    EXPECT_EQ(Rows(kGroupDb, "O'HARA"), (std::vector<std::string>{"O'HARA\\it'); DROP TABLE x;--"}));

    EXPECT_EQ(ZUVOWinBuildDomainDb(2), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST_F(DomainLists, JoinedDomainIsAskedOfEachControllerThenWithoutOne)
{
    // Only dc2 answers, and only for the administrator; the trusted domain answers its machine account.
    Net("case \"$*\" in\n"
        "  'ads user -S dc2 -U admin') read -r pw; echo \"$pw\" > /.standin/pw; printf 'CORP\\\\alice\\r\\n';;\n"
        "  'ads user -S trust.example -P') printf 'TRUST\\\\tom\\r\\n';;\n"
        "  *) exit 1;;\n"
        "esac\n");
    ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
    for (const char *name : {"corp", "", "TRUST", "NOFQDN"}) {
        ZUVLCSzListPush(&list, name);
    }
    ASSERT_EQ(WINIDomainUGListBuild(0, &list), 0);
    ZUVLCSzListFree(list);

    std::vector<Args> calls = NetCalls();
    std::erase_if(calls, [](const Args &a) { return a[0] == "getauthuser"; });
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<Args>{{"ads", "user", "-S", "dc1", "-P"},
                                        {"ads", "user", "-S", "dc1", "-U", "admin"},
                                        {"ads", "user", "-S", "dc2", "-U", "admin"},
                                        {"ads", "user", "-S", "trust.example", "-P"}}))
        << "the port is cut, the '*' entry never asked, a domain without DNS name skipped";
    EXPECT_EQ(ReadFile("/.standin/pw"), "s3cret pw\n") << "the password came on standard input";
    EXPECT_EQ(ReadFile("/usr/zuvo/etc/private/domain_user.CORP"), "CORP\\alice\r\n");
    EXPECT_EQ(Lookup(kUserDb, "TRUST\\TOM"), "TRUST\\tom");
    EXPECT_FALSE(Exists(kUserPid));
    for (const std::string &name : ListDir(kPrivate)) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

TEST_F(DomainLists, AFailedQueryKeepsThePreviousListAndEndsWithoutControllers)
{
    WriteSmbGlobal("ads", "CORP", "CORP.EXAMPLE");
    WriteFile("/usr/zuvo/etc/private/domain_user.TRUST", "TRUST\\old\r\n");
    WriteFile("/usr/zuvo/etc/private/kdc_ip", "");
    // Every query fails.
    Net("exit 1\n");
    ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
    ZUVLCSzListPush(&list, "CORP");
    ZUVLCSzListPush(&list, "TRUST");
    ASSERT_EQ(WINIDomainUGListBuild(0, &list), 0);
    ZUVLCSzListFree(list);
    std::vector<Args> calls = NetCalls();
    std::erase_if(calls, [](const Args &a) { return a[0] == "getauthuser"; });
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Args{"ads", "user", "-S", "trust.example", "-P"}), 5)
        << "a trusted domain gets five tries";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Args{"ads", "user", "-U", "admin"}), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Args{"ads", "user", "-P"}), 1);
    EXPECT_EQ(ReadFile("/usr/zuvo/etc/private/domain_user.TRUST"), "TRUST\\old\r\n");
    EXPECT_EQ(ReadFile("/usr/zuvo/etc/private/domain_user.CORP"), "") << "a failed first query leaves an empty list";
    EXPECT_TRUE(SyslogContains("Failed to get ads user with machine account."));
    EXPECT_EQ(Lookup(kUserDb, "TRUST\\old"), "TRUST\\old");
}

TEST_F(DomainLists, GroupsOfAnNt4MemberUseTheRpcListObject)
{
    WriteSmbGlobal("domain", "CORP", "", "\tpassword server=*\n");
    WriteFile("/usr/zuvo/etc/private/pdc_ip", "10.0.0.9\n");
    WriteFile("/usr/zuvo/etc/private/domain_list", "CORP\n");
    Net("printf 'CORP\\\\staff\\r\\n'\n");
    ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
    ZUVLCSzListPush(&list, "CORP");
    ASSERT_EQ(WINIDomainUGListBuild(1, &list), 0);
    ZUVLCSzListFree(list);
    std::vector<Args> calls = NetCalls();
    std::erase_if(calls, [](const Args &a) { return a[0] == "getauthuser"; });
    EXPECT_EQ(calls, (std::vector<Args>{{"rpc", "group", "list", "global", "local", "-S", "10.0.0.9", "-U", "admin"}}));
    EXPECT_EQ(Rows(kGroupDb, "CORP"), (std::vector<std::string>{"CORP\\staff"}));
}

TEST_F(DomainLists, ARunningBuildIsNeitherJoinedNorOverlapped)
{
    Net("exit 1\n");
    const pid_t builder = StartFakeListBuilder();
    WriteFile(kUserPid, std::to_string(builder) + "\n");
    WriteFile("/usr/zuvo/etc/private/domain_user.CORP", "CORP\\kept\r\n");
    EXPECT_EQ(ZUVOWinDomainUGListUpdate(0, nullptr), 0);
    EXPECT_TRUE(Exists("/usr/zuvo/etc/private/domain_user.CORP")) << "returned before removing the old lists";
    EXPECT_FALSE(SyslogContains("domain user starts building."));

    ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
    ZUVLCSzListPush(&list, "CORP");
    EXPECT_EQ(WINIDomainUGListBuild(0, &list), -1);
    ZUVLCSzListFree(list);
    EXPECT_TRUE(SyslogContains("Other process are updating the domain user/group."));
    EXPECT_EQ(ReadFile(kUserPid), std::to_string(builder) + "\n")
        << "the running build's pid file is not the loser's to remove";
    EXPECT_TRUE(NetCalls().empty());
    EndFakeListBuilder(builder);

    ZUVLCErrSetEx(0, "", 0);
    EXPECT_EQ(ZUVOWinDomainUGListUpdate(2, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    WriteFile("/etc.defaults/zuvoinfo.conf", "supporttrustdomain=\"no\"\n");
    EXPECT_EQ(ZUVOWinDomainUGListUpdate(0, "CORP"), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_NOT_PERMITTED);
}

// Two builders find the same crashed build's pid file: the first removes it and claims the name before the
// second goes on to remove what it judged stale. The second takes the first one's claim for nothing of its own.
TEST_F(DomainLists, AStalePidFileJudgedTwiceLeavesTheNewClaim)
{
    Net("exit 1\n");
    WriteFile("/usr/zuvo/etc/private/domain_list", "CORP\n");
    WriteFile(kUserPid, "4242\n");
    static pid_t first;
    first = 0;
    zuvo::platform::RacePointHookSet([](const char *point, const char *path) {
        if (std::string_view(point) != zuvo::platform::kRaceDomainListPidFileStale) {
            return;
        }
        zuvo::platform::RacePointHookSet(nullptr);
        ::unlink(path);
        first = StartFakeListBuilder();
        WriteFile(path, std::to_string(first) + "\n");
    });
    ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
    ZUVLCSzListPush(&list, "CORP");
    EXPECT_EQ(WINIDomainUGListBuild(0, &list), -1);
    ZUVLCSzListFree(list);
    zuvo::platform::RacePointHookSet(nullptr);
    ASSERT_GT(first, 0);
    EXPECT_TRUE(SyslogContains("Other process are updating the domain user/group."));
    EXPECT_EQ(ReadFile(kUserPid), std::to_string(first) + "\n");
    EXPECT_TRUE(NetCalls().empty());
    EXPECT_TRUE(std::ranges::none_of(ListDir("/tmp"), [](const std::string &name) {
        return name.starts_with("domain_user.pid.");
    })) << "a file taken aside was left behind";
    EndFakeListBuilder(first);
}

TEST_F(DomainLists, APidFileLinkPlantedInTmpIsNeverFollowed)
{
    Net("exit 1\n");
    WriteFile("/usr/zuvo/etc/private/domain_list", "CORP\n");
    const char *target = "/usr/zuvo/etc/private/planted";
    ASSERT_EQ(::symlink(target, kUserPid), 0);
    ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
    ZUVLCSzListPush(&list, "CORP");
    // The link names no builder: it is removed, and the build claims the path with a file of its own.
    EXPECT_EQ(WINIDomainUGListBuild(0, &list), 0);
    ZUVLCSzListFree(list);
    EXPECT_FALSE(Exists(target)) << "the build wrote its pid through the link";
    EXPECT_FALSE(Exists(kUserPid));
}

// Only a root-owned regular file naming a live group leader above 1 stands for a running build; any other
// pid file would stop every build for good, or steer the join's group signal to init or to a stranger.
TEST_F(DomainLists, APidFileNamingNoBuilderIsRemoved)
{
    Net("exit 1\n");
    WriteFile("/usr/zuvo/etc/private/domain_list", "CORP\n");
    const pid_t stranger = fork(); // a live process that leads no group of its own
    if (stranger == 0) {
        pause();
        _exit(0);
    }
    struct Case {
        std::string content;
        bool fifo;
    } cases[] = {{"4242\n", false}, {"1\n", false}, {"-1\n", false}, {"0\n", false},
                 {std::to_string(stranger) + "\n", false}, {"", true}};
    for (const Case &c : cases) {
        ::unlink(kUserPid);
        if (c.fifo) {
            ASSERT_EQ(mkfifo(kUserPid, 0644), 0);
        } else {
            WriteFile(kUserPid, c.content);
        }
        (void)ZUVOWinTrustDomainInfoRefresh();
        EXPECT_FALSE(Exists(kUserPid)) << "the refresh stood back for " << c.content;
        WriteFile(kUserPid, c.content);
        ClearSyslog();
        ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
        ZUVLCSzListPush(&list, "CORP");
        EXPECT_EQ(WINIDomainUGListBuild(0, &list), 0) << c.content;
        ZUVLCSzListFree(list);
        EXPECT_FALSE(SyslogContains("Other process are updating the domain user/group.")) << c.content;
    }
    EXPECT_EQ(waitpid(stranger, nullptr, WNOHANG), 0) << "the stranger was signalled";
    kill(stranger, SIGKILL);
    waitpid(stranger, nullptr, 0);
}

// A running builder's pid file swapped for another user's FIFO between root's look at the name and its read
// does not hold the caller: the FIFO names no builder.
TEST_F(DomainLists, APidFileFifoSwappedInAfterTheLookNamesNoBuilder)
{
    const pid_t builder = StartFakeListBuilder();
    WriteFile(kUserPid, std::to_string(builder) + "\n");
    const int rc = RunInChild([] {
        alarm(5);
        RacePlant race(kUserPid, [] {
            ::unlink(kUserPid);
            mkfifo(kUserPid, 0644);
        });
        const pid_t pid = zuvo::services::domain::BuilderPidFileGet(kUserPid);
        return !race.Done() ? 2 : pid == 0 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0) << "-1: the read hung on the FIFO; 2: nothing was put there";
    ::unlink(kUserPid);
    EndFakeListBuilder(builder);
}

// A full refresh keeps the list of a domain whose controller did not answer (its partial output is dropped)
// and removes only the lists of domains that are gone from the listing.
TEST_F(DomainLists, AFullRefreshKeepsTheListOfADomainThatDidNotAnswer)
{
    Net("case \"$*\" in\n"
        "  'ads user -S dc1 -U admin') read -r pw; printf 'CORP\\\\new\\r\\n';;\n"
        "  'ads user -S trust.example -P') printf 'TRUST\\\\half\\r\\n'; exit 1;;\n"
        "  *) exit 1;;\n"
        "esac\n");
    WriteFile("/usr/zuvo/etc/private/domain_user.CORP", "CORP\\old\r\n");
    WriteFile("/usr/zuvo/etc/private/domain_user.TRUST", "TRUST\\old\r\n");
    WriteFile("/usr/zuvo/etc/private/domain_user.GONE", "GONE\\x\r\n");
    ASSERT_EQ(ZUVOWinDomainUGListUpdate(0, nullptr), 0);
    EXPECT_TRUE(Exists("/usr/zuvo/etc/private/domain_user.TRUST")) << "nothing is removed before the queries";
    ASSERT_TRUE(WaitForBuild(kUserPid, kUserDb));
    for (int i = 0; i < 100 && Exists("/usr/zuvo/etc/private/domain_user.GONE"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(ReadFile("/usr/zuvo/etc/private/domain_user.CORP"), "CORP\\new\r\n");
    EXPECT_EQ(ReadFile("/usr/zuvo/etc/private/domain_user.TRUST"), "TRUST\\old\r\n");
    EXPECT_EQ(Lookup(kUserDb, "TRUST\\old"), "TRUST\\old");
    EXPECT_FALSE(Exists("/usr/zuvo/etc/private/domain_user.GONE"));
}

// The lists are filed under the upper-cased name; the database finds them whatever case the listing uses,
// and a listed name never leads out of the folder.
TEST_F(DomainLists, DatabaseFindsListsOfLowerCaseNamesAndRefusesPaths)
{
    WriteFile("/usr/zuvo/etc/private/domain_list", "Corp\n../x\n");
    WriteFile("/usr/zuvo/etc/private/domain_user.CORP", "CORP\\alice\r\n");
    WriteFile("/usr/zuvo/etc/x", "EVIL\\x\r\n");
    ASSERT_EQ(ZUVOWinBuildDomainDb(0), 0);
    EXPECT_EQ(Rows(kUserDb, "Corp"), (std::vector<std::string>{"CORP\\alice"}));
    EXPECT_TRUE(Rows(kUserDb, "../x").empty());

    // Both names are trusted domains with a DNS name, and the folders that would let their paths resolve
    // exist: only the name check stands between them and a list written to "/usr/zuvo/TMP".
    Net("printf 'X\\\\y\\r\\n'\n");
    WriteFile("/usr/zuvo/etc/private/trust_domain_info",
              "[TRUST]\n\tFQDN=trust.example\n[../../../../TMP/ESCAPE]\n\tFQDN=escape.example\n"
              "[A/B]\n\tFQDN=ab.example\n");
    for (const char *dir : {"domain_user...", "domain_user.tmp...", "domain_user.A", "domain_user.tmp.A"}) {
        MakeDirs(std::string(kPrivate) + "/" + dir);
    }
    MakeDirs("/usr/zuvo/TMP");
    ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
    ZUVLCSzListPush(&list, "../../../../tmp/escape");
    ZUVLCSzListPush(&list, "a/b");
    EXPECT_EQ(WINIDomainUGListBuild(0, &list), 0);
    ZUVLCSzListFree(list);
    EXPECT_TRUE(NetCalls().empty() || std::all_of(NetCalls().begin(), NetCalls().end(),
                                                   [](const Args &a) { return a[0] == "getauthuser"; }));
    EXPECT_TRUE(ListDir("/usr/zuvo/TMP").empty());
    for (const char *dir : {"domain_user.A", "domain_user.tmp.A"}) {
        EXPECT_TRUE(ListDir(std::string(kPrivate) + "/" + dir).empty()) << dir;
    }
    EXPECT_EQ(ReadFile("/usr/zuvo/etc/x"), "EVIL\\x\r\n");
}

// Of two builders started together only one builds: the second starts at the moment the first one's pid file
// appears, before the first has gone on.
TEST_F(DomainLists, OfTwoBuildersStartedTogetherOnlyOneBuilds)
{
    Net("case \"$*\" in\n"
        "  'ads user -S dc1 -U admin') read -r pw; printf 'CORP\\\\alice\\r\\n';;\n"
        "  *) exit 1;;\n"
        "esac\n");
    WriteFile("/usr/zuvo/etc/private/domain_list", "CORP\n");
    static int second;
    second = -2;
    zuvo::platform::RacePointHookSet([](const char *point, const char *) {
        if (std::string_view(point) != zuvo::platform::kRaceDomainListPidFile) {
            return;
        }
        zuvo::platform::RacePointHookSet(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            ZUVLSZLIST *other = ZUVLCSzListAlloc(512);
            ZUVLCSzListPush(&other, "CORP");
            _exit(WINIDomainUGListBuild(0, &other) == 0 ? 0 : 1);
        }
        int status = 0;
        second = waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    });
    ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
    ZUVLCSzListPush(&list, "CORP");
    EXPECT_EQ(WINIDomainUGListBuild(0, &list), 0);
    ZUVLCSzListFree(list);
    zuvo::platform::RacePointHookSet(nullptr);
    EXPECT_EQ(second, 1) << "the second builder did not stand back";
    EXPECT_TRUE(SyslogContains("Other process are updating the domain user/group."));
    const std::vector<Args> calls = NetCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Args{"ads", "user", "-S", "dc1", "-U", "admin"}), 1);
    EXPECT_EQ(Lookup(kUserDb, "CORP\\alice"), "CORP\\alice");
    EXPECT_FALSE(Exists(kUserPid));
    EXPECT_FALSE(Exists(std::string(kUserPid) + "." + std::to_string(getpid())));
}

// A full refresh removes only what builds write: the lists of domains gone from the listing and the outputs
// of builds that ended. The join's backups, names in other letters and a running build's output stay.
TEST_F(DomainLists, AFullRefreshRemovesOnlyTheFilesOfBuilds)
{
    Net("case \"$*\" in\n"
        "  'ads user -S dc1 -U admin') read -r pw; printf 'CORP\\\\new\\r\\n';;\n"
        "  'ads user -S trust.example -P') printf 'TRUST\\\\tom\\r\\n';;\n"
        "  *) exit 1;;\n"
        "esac\n");
    const pid_t running = StartFakeListBuilder();
    const pid_t ended = fork();
    if (ended == 0) {
        _exit(0);
    }
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string runningOut = "domain_user.tmp.CORP." + std::to_string(running);
    const std::string endedOut = "domain_user.tmp.GONE." + std::to_string(ended);
    for (const std::string &name :
         {std::string("domain_user.bak"), std::string("domain_user"), std::string("domain_user.GONE"),
          std::string("domain_user.Gone"), runningOut, endedOut, std::string("domain_group.GONE")}) {
        WriteFile(std::string(kPrivate) + "/" + name, "X\\x\r\n");
    }
    ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
    ZUVLCSzListPush(&list, "corp");
    ZUVLCSzListPush(&list, "TRUST");
    EXPECT_EQ(zuvo::services::domain::DomainUGListBuild(0, &list, true), 0);
    ZUVLCSzListFree(list);
    EndFakeListBuilder(running);
    std::vector<std::string> want = {".db.domain_user",  "domain_group.GONE", "domain_list",       "domain_user",
                                     "domain_user.CORP", "domain_user.Gone",  "domain_user.TRUST", "domain_user.bak",
                                     runningOut,         "trust_domain_info"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ListDir(kPrivate), want);
    EXPECT_EQ(ReadFile(std::string(kPrivate) + "/domain_user.bak"), "X\\x\r\n");

    // A build of one domain removes nothing.
    WriteFile(std::string(kPrivate) + "/domain_user.GONE", "X\\x\r\n");
    list = ZUVLCSzListAlloc(512);
    ZUVLCSzListPush(&list, "CORP");
    EXPECT_EQ(zuvo::services::domain::DomainUGListBuild(0, &list, false), 0);
    ZUVLCSzListFree(list);
    EXPECT_TRUE(Exists(std::string(kPrivate) + "/domain_user.GONE"));
}

// A full refresh is done removing before its pid file goes: a build started the moment after, for a domain
// newly listed, keeps the list it wrote.
TEST_F(DomainLists, AFullRefreshRemovesNothingOnceAnotherBuildMayStart)
{
    Net("case \"$*\" in\n"
        "  'ads user -S dc1 -U admin') read -r pw; printf 'CORP\\\\new\\r\\n';;\n"
        "  'ads user -S trust.example -P') printf 'TRUST\\\\tom\\r\\n';;\n"
        "  'ads user -S new.example -P') printf 'NEW\\\\ann\\r\\n';;\n"
        "  *) exit 1;;\n"
        "esac\n");
    WriteFile("/usr/zuvo/etc/private/trust_domain_info", "[TRUST]\n\tFQDN=trust.example\n[NEW]\n\tFQDN=new.example\n");
    static int second;
    second = -2;
    zuvo::platform::RacePointHookSet([](const char *point, const char *) {
        if (std::string_view(point) != zuvo::platform::kRaceDomainListPidFileGone) {
            return;
        }
        zuvo::platform::RacePointHookSet(nullptr);
        WriteFile("/usr/zuvo/etc/private/domain_list", "CORP\nTRUST\nNEW\n");
        const pid_t pid = fork();
        if (pid == 0) {
            ZUVLSZLIST *other = ZUVLCSzListAlloc(512);
            ZUVLCSzListPush(&other, "NEW");
            _exit(WINIDomainUGListBuild(0, &other) == 0 ? 0 : 1);
        }
        int status = 0;
        second = waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    });
    ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
    ZUVLCSzListPush(&list, "CORP");
    ZUVLCSzListPush(&list, "TRUST");
    EXPECT_EQ(zuvo::services::domain::DomainUGListBuild(0, &list, true), 0);
    ZUVLCSzListFree(list);
    zuvo::platform::RacePointHookSet(nullptr);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(ReadFile("/usr/zuvo/etc/private/domain_user.NEW"), "NEW\\ann\r\n");
    EXPECT_EQ(Lookup(kUserDb, "NEW\\ann"), "NEW\\ann");
}

TEST_F(DomainLists, FullRefreshRunsDetachedAndReplacesTheLists)
{
    Net("case \"$*\" in\n"
        "  'ads group -S dc1 -U admin') read -r pw; printf 'CORP\\\\staff\\r\\n';;\n"
        "  *) exit 1;;\n"
        "esac\n");
    WriteFile("/usr/zuvo/etc/private/domain_list", "CORP\n");
    WriteFile("/usr/zuvo/etc/private/domain_group.GONE", "GONE\\x\r\n");
    WriteFile("/usr/zuvo/etc/private/domain_group", "");
    // A fresh list is not refreshed unless forced.
    EXPECT_EQ(ZUVOGroupDomainListRefresh(0), 0);
    EXPECT_TRUE(Exists("/usr/zuvo/etc/private/domain_group.GONE"));
    EXPECT_FALSE(SyslogContains("domain group starts building."));

    ASSERT_EQ(ZUVOGroupDomainListRefresh(1), 0);
    EXPECT_TRUE(SyslogContains("domain group starts building."));
    ASSERT_TRUE(WaitForBuild("/tmp/domain_group.pid", kGroupDb));
    EXPECT_EQ(Rows(kGroupDb, "CORP"), (std::vector<std::string>{"CORP\\staff"}));
    for (int i = 0; i < 100 && Exists("/usr/zuvo/etc/private/domain_group.GONE"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(Exists("/usr/zuvo/etc/private/domain_group.GONE")) << "a domain no longer listed loses its list";
}

} // namespace
