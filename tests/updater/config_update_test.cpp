#include <algorithm>
#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "tests/support/migration_steps_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/update_fixture.h"
#include "updater/updater_lib/config_update.h"

using namespace zuvo::test;

namespace {

// Recording stand-ins for the steps: row N of a copied table calls Step<N>, which notes N and fails when
// the test asked it to.
std::vector<int> gRan;
std::set<int> gFailing;

template <int N> int Step()
{
    gRan.push_back(N);
    return gFailing.count(N) ? -1 : 0;
}

template <size_t... I> constexpr std::array<CONFIG_UPDATE_STEP, sizeof...(I)> MakeSteps(std::index_sequence<I...>)
{
    return {Step<static_cast<int>(I) + 1>...};
}
constexpr auto kSteps = MakeSteps(std::make_index_sequence<64>());

// The real table's builds and events, row for row, with recording steps in place of the real ones.
std::vector<CONFIG_UPDATE_ENTRY> RecordingCopy(const CONFIG_UPDATE_ENTRY *table)
{
    std::vector<CONFIG_UPDATE_ENTRY> copy;
    size_t row = 0;
    for (; table[row].step != nullptr; ++row) {
        copy.push_back({table[row].build, kSteps.at(row), table[row].event});
    }
    copy.push_back(table[row]);
    return copy;
}

std::vector<int> Rows(std::initializer_list<std::pair<int, int>> ranges)
{
    std::vector<int> rows;
    for (auto [first, last] : ranges) {
        for (int r = first; r <= last; ++r) {
            rows.push_back(r);
        }
    }
    return rows;
}

} // namespace

TEST(ConfigUpdateTables, HaveTheirRowCountsAndEndRow)
{
    auto count = [](const CONFIG_UPDATE_ENTRY *t) {
        size_t n = 0;
        while (t[n].step != nullptr) {
            ++n;
        }
        EXPECT_EQ(t[n].build, 0u);
        EXPECT_EQ(t[n].event, CONFIG_UPDATE_EVENT_ALL);
        return n;
    };
    EXPECT_EQ(count(gConfigUpdateTable), 41u);
    EXPECT_EQ(count(gConfigUpdateEventTable), 9u);
}

struct SelectionCase {
    const char *name;
    int table; // 1 or 2
    uint32_t build;
    int event;
    std::vector<int> rows; // rows that run, in order
    friend void PrintTo(const SelectionCase &c, std::ostream *os) { *os << c.name; }
};

class ConfigUpdateRun : public testing::TestWithParam<SelectionCase> {
protected:
    void SetUp() override
    {
        gRan.clear();
        gFailing.clear();
    }
};

TEST_P(ConfigUpdateRun, RunsEveryDueRowInStoredOrder)
{
    const SelectionCase &c = GetParam();
    const CONFIG_UPDATE_ENTRY *real = c.table == 1 ? gConfigUpdateTable : gConfigUpdateEventTable;
    std::vector<CONFIG_UPDATE_ENTRY> table = RecordingCopy(real);
    EXPECT_EQ(ZUVOConfigUpdateRun(c.build, c.event, table.data()), 0);
    EXPECT_EQ(gRan, c.rows);
    // Only rows of a release say so before they run; build-0 rows run silently.
    std::vector<std::string> expected;
    for (int row : c.rows) {
        if (table[row - 1].build != 0) {
            expected.push_back("update config for version: " + std::to_string(table[row - 1].build));
        }
    }
    EXPECT_EQ(LoggedTexts(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ConfigUpdateRun,
    testing::Values(
        // Row 20 (3199) comes after builds above it and is skipped with them; row 30 is due before the
        // network starts and runs only because the event is "all".
        SelectionCase{"Build3716All", 1, 3716, CONFIG_UPDATE_EVENT_ALL, Rows({{1, 4}, {29, 41}})},
        SelectionCase{"Build3716BeforeNetwork", 1, 3716, CONFIG_UPDATE_EVENT_BEFORE_NETWORK_START, {30}},
        SelectionCase{"Build3744BeforeService", 1, 3744, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START,
                      Rows({{1, 4}, {32, 41}})},
        SelectionCase{"Build3199BeforeServiceRunsRow20", 1, 3199, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START,
                      Rows({{1, 4}, {20, 20}, {28, 29}, {31, 41}})},
        SelectionCase{"OldBuildAll", 1, 100, CONFIG_UPDATE_EVENT_ALL, Rows({{1, 41}})},
        SelectionCase{"NoEventOfTable1BeforeTolvd", 1, 100, CONFIG_UPDATE_EVENT_BEFORE_TOLVD_START, {}},
        // Compared as unsigned: a negative build read from a file is above every release.
        SelectionCase{"NegativeBuildIsAboveEveryRelease", 1, static_cast<uint32_t>(-5), CONFIG_UPDATE_EVENT_ALL,
                      Rows({{1, 4}})},
        SelectionCase{"Table2BeforeNetwork", 2, 99999, CONFIG_UPDATE_EVENT_BEFORE_NETWORK_START, {3, 5, 9}},
        SelectionCase{"Table2BeforeSpaceAssemble", 2, 1, CONFIG_UPDATE_EVENT_BEFORE_SPACE_ASSEMBLE, {1, 4}},
        SelectionCase{"Table2BeforeService", 2, 3716, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START, {2, 6, 7, 8}},
        SelectionCase{"Table2All", 2, 3716, CONFIG_UPDATE_EVENT_ALL, Rows({{1, 9}})}),
    [](const testing::TestParamInfo<SelectionCase> &info) { return info.param.name; });

TEST_F(ConfigUpdateRun, FailedStepsNeverStopTheRunButFailIt)
{
    std::vector<CONFIG_UPDATE_ENTRY> table = RecordingCopy(gConfigUpdateTable);
    gFailing = {2, 30, 41};
    EXPECT_EQ(ZUVOConfigUpdateRun(3716, CONFIG_UPDATE_EVENT_ALL, table.data()), -1);
    EXPECT_EQ(gRan, Rows({{1, 4}, {29, 41}}));
    std::vector<std::string> texts = LoggedTexts();
    auto has = [&](const std::string &t) { return std::count(texts.begin(), texts.end(), t); };
    EXPECT_EQ(has("failed to update config for version: 3716"), 1);
    EXPECT_EQ(has("failed to exec 3738"), 1);
    EXPECT_EQ(has("failed to exec 3827"), 1);
    EXPECT_EQ(texts.back(), "failed to exec 3827");
}

struct InfoCase {
    const char *name;
    const char *version; // content of the VERSION file; NULL: no file
    const char *event;
    int result;
    CONFIG_UPDATE_INFO info; // when the read succeeds
    std::string log;
    friend void PrintTo(const InfoCase &c, std::ostream *os) { *os << c.name; }
};

class ConfigUpdateInfoRead : public testing::TestWithParam<InfoCase> {};

TEST_P(ConfigUpdateInfoRead, MapsTheEventAndReadsTheInstalledBuild)
{
    const InfoCase &c = GetParam();
    if (c.version != nullptr) {
        WriteFile("/etc.defaults/VERSION", c.version);
    }
    CONFIG_UPDATE_INFO info{};
    EXPECT_EQ(ZUVOConfigUpdateInfoRead("/etc.defaults/VERSION", c.event, &info), c.result);
    if (c.result == 0) {
        EXPECT_EQ(info.buildnumber, c.info.buildnumber);
        EXPECT_EQ(info.smallfixnumber, c.info.smallfixnumber);
        EXPECT_EQ(info.event, c.info.event);
    }
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{c.log});
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigUpdateInfoRead,
    testing::Values(
        InfoCase{"BuildAndSmallFix",
                 "majorversion=\"4\"\nbuildnumber=\"3716\"\nsmallfixnumber=\"2\"\n",
                 "before_tolvd_start",
                 0,
                 {3716, 2, 3},
                 "Original info before upgrade, kxoversion: 3716, smallfixnumber: 2, event: before_tolvd_start"},
        InfoCase{"NoSmallFixGivesMinusOne",
                 "buildnumber=\"3716\"\n",
                 "all",
                 0,
                 {3716, -1, 5},
                 "Original info before upgrade, kxoversion: 3716, smallfixnumber: -1, event: all"},
        InfoCase{"BuildWithTrailingText",
                 "buildnumber= 3800abc\n",
                 "before_service_start",
                 0,
                 {3800, -1, 4},
                 "Original info before upgrade, kxoversion: 3800, smallfixnumber: -1, event: before_service_start"},
        InfoCase{"BuildZero", "buildnumber=\"0\"\n", "all", -1, {}, "bad original version number: 0, event: all"},
        InfoCase{"BuildNotANumber",
                 "buildnumber=\"abc\"\n",
                 "before_network_start",
                 -1,
                 {},
                 "bad original version number: abc, event: before_network_start"},
        InfoCase{
            "NoBuild", "majorversion=\"4\"\n", "all", -1, {}, "failed to get buildnumber from /etc.defaults/VERSION"},
        InfoCase{"NoFile", nullptr, "all", -1, {}, "failed to get buildnumber from /etc.defaults/VERSION"},
        InfoCase{"EventOfOtherCase", "buildnumber=\"3716\"\n", "All", -1, {}, "bad parameters: All"},
        InfoCase{"EventWithTrailingBlank",
                 "buildnumber=\"3716\"\n",
                 "before_service_start ",
                 -1,
                 {},
                 "bad parameters: before_service_start "}),
    [](const testing::TestParamInfo<InfoCase> &info) { return info.param.name; });

TEST(ConfigUpdateInfoRead, MissingArgumentIsRejected)
{
    CONFIG_UPDATE_INFO info{};
    EXPECT_EQ(ZUVOConfigUpdateInfoRead(nullptr, "all", &info), -1);
    EXPECT_EQ(ZUVOConfigUpdateInfoRead("/etc.defaults/VERSION", nullptr, &info), -1);
    EXPECT_EQ(ZUVOConfigUpdateInfoRead("/etc.defaults/VERSION", "all", nullptr), -1);
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>(3, "bad parameters"));
}

// The -c run: both real tables against the installed build, the second whatever the first gave. On an
// appliance that has what each step works on, every event runs its steps in the tables' order, and both
// tables succeed.
TEST(ConfigUpdateBothTables, CommandLineRunCallsNoPlaceholder)
{
    LayOutMigrationAppliance();
    WriteFile("/etc.defaults/VERSION", "buildnumber=\"3700\"\n");
    for (const char *event :
         {"before_network_start", "before_space_assemble", "before_tolvd_start", "before_service_start", "all"}) {
        SCOPED_TRACE(event);
        CONFIG_UPDATE_INFO info{};
        ASSERT_EQ(ZUVOConfigUpdateInfoRead("/etc.defaults/VERSION", event, &info), 0);
        ClearSyslog();
        EXPECT_EQ(ZUVOConfigUpdateRun(info.buildnumber, info.event, gConfigUpdateTable), 0);
        EXPECT_EQ(ZUVOConfigUpdateRun(info.buildnumber, info.event, gConfigUpdateEventTable), 0);
        EXPECT_EQ(LoggedTexts(), MigrationLogFromBuild3700(event));
    }
}

namespace {

// Every row of both tables with the step it must call: a row that names another step (or a stand-in) fails.
struct RowStep {
    const char *name;
    CONFIG_UPDATE_STEP step;
};

const RowStep kTable1Steps[] = {
    {"UpdateUnlinkManUtil", UpdateUnlinkManUtil},
    {"UpdateUnlinkOldPHPConf", UpdateUnlinkOldPHPConf},
    {"UpdateCrondConf", UpdateCrondConf},
    {"UpdateZoneInfo", UpdateZoneInfo},
    {"UpdateServerCACertPath", UpdateServerCACertPath},
    {"UpdateBkpConf", UpdateBkpConf},
    {"UpdateApacheAltPortConf", UpdateApacheAltPortConf},
    {"UpdateEventPassCrypted", UpdateEventPassCrypted},
    {"UpdateSmbPasswdDropSystemUsers", UpdateSmbPasswdDropSystemUsers},
    {"UpdateRemovePackageRcScripts", UpdateRemovePackageRcScripts},
    {"UpdateReEncryptEventPass", UpdateReEncryptEventPass},
    {"UpdateReEncryptSmsPasswd", UpdateReEncryptSmsPasswd},
    {"UpdateNtpToNtpd", UpdateNtpToNtpd},
    {"UpdateSnmpCommunity", UpdateSnmpCommunity},
    {"UpdateRecycleBinConf", UpdateRecycleBinConf},
    {"UpdateBackupOldMailConf", UpdateBackupOldMailConf},
    {"UpdateNtpdToNtpClientServer", UpdateNtpdToNtpClientServer},
    {"UpdateDomainDns", UpdateDomainDns},
    {"UpdateDDNSHeartbeat", UpdateDDNSHeartbeat},
    {"UpdateNtpConf", UpdateNtpConf},
    {"UpdateSmartTestSchedule", UpdateSmartTestSchedule},
    {"UpdateGuestNetConf", UpdateGuestNetConf},
    {"UpdateNsswitchConf", UpdateNsswitchConf},
    {"UpdatePoweroffSchedule", UpdatePoweroffSchedule},
    {"UpdateTftpServiceConf", UpdateTftpServiceConf},
    {"UpdateSmbMaxProtocol", UpdateSmbMaxProtocol},
    {"UpdateBackupTaskSchedule", UpdateBackupTaskSchedule},
    {"UpdateBackupSchedCommand", UpdateBackupSchedCommand},
    {"UpdateConvertOldLogs", UpdateConvertOldLogs},
    {"UpdateHostnameConf", UpdateHostnameConf},
    {"UpdateAutoUpdateSchedule", UpdateAutoUpdateSchedule},
    {"UpdateDDNSConfDNSPod", UpdateDDNSConfDNSPod},
    {"UpdateSmsProviderOrange", UpdateSmsProviderOrange},
    {"UpdateFolderBkpMetadata", UpdateFolderBkpMetadata},
    {"UpdateDiskWarningPercent", UpdateDiskWarningPercent},
    {"UpdateIpsecPath", UpdateIpsecPath},
    {"UpdateOpenVpnClientConf", UpdateOpenVpnClientConf},
    {"UpdateNfsV4Conf", UpdateNfsV4Conf},
    {"UpdateDDNSPasswdEncrypt", UpdateDDNSPasswdEncrypt},
    {"UpdateLunBkpTaskConf", UpdateLunBkpTaskConf},
    {"UpdateProfileConf", UpdateProfileConf},
};

const RowStep kTable2Steps[] = {
    {"MigrateSetConfigureToNo", MigrateSetConfigureToNo},
    {"MigrateNoop", MigrateNoop},
    {"MigrateCheckInfoMaxLanPort", MigrateCheckInfoMaxLanPort},
    {"MigrateCheckDomainConf", MigrateCheckDomainConf},
    {"MigrateRemoveWirelessConf", MigrateRemoveWirelessConf},
    {"MigrateRemoveSataDeepSleep", MigrateRemoveSataDeepSleep},
    {"MigrateRemoveSmbMaxProtocol", MigrateRemoveSmbMaxProtocol},
    {"MigrateCheckRegisterNic", MigrateCheckRegisterNic},
    {"MigrateTruncateDpkgStatus", MigrateTruncateDpkgStatus},
};

// What a file is, for the comparison of two runs: its content (or a link's target), owner and mode.
struct FileState {
    std::string content;
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    bool operator==(const FileState &) const = default;
};

std::map<std::string, FileState> Snapshot(const std::vector<std::string> &roots)
{
    std::map<std::string, FileState> files;
    for (const std::string &root : roots) {
        std::error_code ec;
        if (!std::filesystem::exists(root, ec)) {
            continue;
        }
        std::vector<std::string> paths = {root};
        for (auto it = std::filesystem::recursive_directory_iterator(
                 root, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            paths.push_back(it->path().string());
        }
        for (const std::string &path : paths) {
            struct stat st {};
            if (lstat(path.c_str(), &st) != 0) {
                continue;
            }
            FileState f{{}, st.st_uid, st.st_gid, st.st_mode};
            if (S_ISREG(st.st_mode)) {
                f.content = ReadFile(path);
            } else if (S_ISLNK(st.st_mode)) {
                f.content = std::filesystem::read_symlink(path, ec).string();
            }
            files[path] = f;
        }
    }
    return files;
}

// An appliance of an older release (build 2000) with something for most steps to do; LayOutMigrationAppliance
// adds what it has in common with a newer one.
void LayOutOldAppliance()
{
    MakeDirs("/usr/zuvo/etc");
    WriteFile("/etc.defaults/zuvoinfo.conf", "support_pci_wifi=\"no\"\n");
    WriteFile("/etc/zuvoinfo.conf", "hostname=\"nas-7\"\neventpass=\"mail secret\"\nrun_ntpdate=\"yes\"\n"
                                    "runsnmpd=\"yes\"\ndomain_dns=\"192.168.1.1\"\nsata_deep_sleep_en=\"1\"\n");
    WriteFile("/etc/crontab",
              "#minute\thour\tmday\tmonth\twday\twho\tcommand\n"
              "0\t3\t*\t*\t*\troot\t/usr/bin/vacuumdb -a\n"
              "5\t4\t*\t*\t*\troot\t/bin/rm -f /var/log/*.html\n"
              "0\t23\t*\t*\t5\troot\t/sbin/poweroff\n"
              "0\t3\t*\t*\t*\troot\t/usr/zuvo/bin/smartctl -t short /dev/sda\n"
              "15\t2\t*\t*\t1\troot\t/usr/zuvo/bin/zuvolocalbkp -a \"daily\"\n"
              "5\t4\t*\t*\t2\troot\t/usr/zuvo/bin/autoupdate.php\n"
              "0\t1\t*\t*\t*\troot\t/usr/sbin/ntpdate pool.ntp.org\n"
              "10\t2\t*\t*\t*\troot\t/usr/zuvo/bin/other\n",
              0644);
    WriteFile("/usr/zuvo/etc/smarttasks.info", "sda\tquick\t7f\t3:30\n");
    WriteFile("/etc/zuvolocalbkp.conf", "[daily]\n\tbkp_shares=\"photo,music\"\n");
    WriteFile("/usr/zuvo/etc/lunbkp/lunbkptask.conf", "[lun1]\n\tdest_type=1\n\tfull_path=music/lun\n"
                                                      "\tbkp_server=nas2\n");
    WriteFile("/etc/ddns.conf", "[Quintara]\n\tusername=u1\n\tpasswd=ddns secret\n"
                                "[ddnsnest.com]\n\tprovider=ddnsnest.com\n\tpasswd=other secret\n");
    WriteFile("/usr/zuvo/etc/zuvosms.conf",
              "[zuvosms]\n\tserver=\"clickatell\"\n\tpasswd=\"" + OlderStoredForm("sms secret") + "\"\n");
    WriteFile("/etc/ntp.conf", "driftfile /var/lib/ntp/drift\nserver 1.pool.ntp.org\nserver 2.pool.ntp.org prefer\n");
    WriteFile("/etc/sysconfig/network", "NETWORKING=yes\n");
    WriteFile("/etc/nfs/zuvo_nfs_conf", "nfs_enable=yes\n");
    WriteFile("/etc.defaults/profile", "PATH=/bin:/usr/bin\n");
    WriteFile("/etc/profile", "PATH=/bin\n");
    WriteFile("/usr/zuvo/etc/snmpd.conf", "rocommunity kqwm localhost\n");
    WriteFile("/usr/zuvo/etc/sites-enabled/a.alt_port.conf", "RewriteEngine on\n");
    MakeDirs("/usr/zuvo/etc/sites-available");
    // The start script of an installed package goes; the one of a package that is not installed stays.
    WriteFile("/usr/local/etc/rc.d/pkg.sh", "#!/bin/sh\n", 0755);
    WriteFile("/usr/local/etc/rc.d/gone.sh", "#!/bin/sh\n", 0755);
    MakeDirs("/var/packages/pkg");
}

} // namespace

TEST(ConfigUpdateTables, EveryRowCallsItsStep)
{
    auto check = [](const CONFIG_UPDATE_ENTRY *table, const RowStep *steps, size_t n) {
        size_t row = 0;
        for (; table[row].step != nullptr && row < n; ++row) {
            EXPECT_EQ(table[row].step, steps[row].step) << "row " << row + 1 << " should be " << steps[row].name;
        }
        EXPECT_EQ(row, n);
        EXPECT_EQ(table[row].step, nullptr);
    };
    check(gConfigUpdateTable, kTable1Steps, std::size(kTable1Steps));
    check(gConfigUpdateEventTable, kTable2Steps, std::size(kTable2Steps));
}

// A retried update (and a -c whose VERSION file still holds the old build) runs the same rows again: on an
// appliance where every step has its files and succeeds, the update and each start-up event run a second time
// leave every file as the first run left it: also the SNMP community line and the rewrite option of the
// alternative-port sites, which a step adds only where they do not stand yet, and the disk-warning
// percentages, which a mark keeps from being turned round a second time.
TEST(ConfigUpdateBothTables, ASecondRunChangesNothingMore)
{
    LayOutOldAppliance();
    LayOutMigrationAppliance();
    const uint32_t installed = 2000;
    // Every step of the update and of each start-up event finds what it works on and succeeds.
    auto runEvents = [&] {
        for (int event : {CONFIG_UPDATE_EVENT_BEFORE_NETWORK_START, CONFIG_UPDATE_EVENT_BEFORE_SPACE_ASSEMBLE,
                          CONFIG_UPDATE_EVENT_BEFORE_TOLVD_START, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START}) {
            SCOPED_TRACE(event);
            EXPECT_EQ(ZUVOConfigUpdateRun(installed, event, gConfigUpdateTable), 0);
            EXPECT_EQ(ZUVOConfigUpdateRun(installed, event, gConfigUpdateEventTable), 0);
        }
    };
    auto expectNoFailure = [] {
        for (const std::string &text : LoggedTexts()) {
            EXPECT_FALSE(text.starts_with("failed to exec ") || text.starts_with("failed to update config") ||
                         text.starts_with("Fail to UpdateApacheAltPortConf"))
                << text;
        }
        ClearSyslog();
    };
    ClearSyslog();
    EXPECT_EQ(ZUVOConfigUpdateRun(installed, CONFIG_UPDATE_EVENT_ALL, gConfigUpdateTable), 0);
    runEvents();
    expectNoFailure();
    const std::vector<std::string> roots = {"/etc",          "/usr/zuvo/etc",        "/var/log",
                                            "/var/lib/dpkg", "/tmp/scheduled_tasks", "/usr/local/etc/rc.d"};
    std::map<std::string, FileState> first = Snapshot(roots);
    // The first run did its work.
    EXPECT_EQ(first.at("/etc/crontab").content.find("/sbin/poweroff"), std::string::npos);
    EXPECT_FALSE(first.count("/usr/zuvo/etc/smarttasks.info"));
    EXPECT_EQ(first.at("/usr/zuvo/etc/private/smbpasswd").content.find("root:"), std::string::npos);
    EXPECT_NE(first.at("/usr/zuvo/etc/zuvovpnclient/openvpn/ovpn_home.conf").content.find("plugin="),
              std::string::npos);

    // The update retried, and each event of the start-up after it, again.
    EXPECT_EQ(ZUVOConfigUpdateRun(installed, CONFIG_UPDATE_EVENT_ALL, gConfigUpdateTable), 0);
    runEvents();
    expectNoFailure();
    std::map<std::string, FileState> second = Snapshot(roots);

    // The lines that a step adds stand once, and the warning percentages stay turned once.
    EXPECT_EQ(first["/usr/zuvo/etc/snmpd.conf"].content, "rocommunity kqwm localhost\n");
    EXPECT_EQ(first["/usr/zuvo/etc/sites-enabled/a.alt_port.conf"].content,
              "RewriteEngine on\nRewriteOptions Inherit\n");
    EXPECT_NE(first["/etc/zuvoinfo.conf"].content.find("usb_disk_warning_percent=\"2\"\n"), std::string::npos);
    for (const auto &[path, state] : first) {
        auto found = second.find(path);
        ASSERT_NE(found, second.end()) << path << " is gone after the second run";
        EXPECT_EQ(found->second.content, state.content) << path;
        EXPECT_EQ(found->second.mode, state.mode) << path;
        EXPECT_EQ(found->second.uid, state.uid) << path;
        EXPECT_EQ(found->second.gid, state.gid) << path;
    }
    for (const auto &[path, state] : second) {
        EXPECT_TRUE(first.count(path)) << path << " is new after the second run";
    }
}
