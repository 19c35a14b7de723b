#include <array>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/update_fixture.h"
#include "updater/updater_lib/config_update.h"

using namespace zuvo::test;

namespace {

// Recording stand-ins for the steps: row N of a copied table calls Step<N>, which notes N and fails when
// the test asked it to.
std::vector<int> gRan;
std::set<int> gFailing;

template <int N>
int Step()
{
    gRan.push_back(N);
    return gFailing.count(N) ? -1 : 0;
}

template <size_t... I>
constexpr std::array<CONFIG_UPDATE_STEP, sizeof...(I)> MakeSteps(std::index_sequence<I...>)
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

}  // namespace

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
    int table;  // 1 or 2
    uint32_t build;
    int event;
    std::vector<int> rows;  // rows that run, in order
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
    const char *version;  // content of the VERSION file; NULL: no file
    const char *event;
    int result;
    CONFIG_UPDATE_INFO info;  // when the read succeeds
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
        InfoCase{"BuildAndSmallFix", "majorversion=\"4\"\nbuildnumber=\"3716\"\nsmallfixnumber=\"2\"\n",
                 "before_tolvd_start", 0, {3716, 2, 3},
                 "Original info before upgrade, kxoversion: 3716, smallfixnumber: 2, event: before_tolvd_start"},
        InfoCase{"NoSmallFixGivesMinusOne", "buildnumber=\"3716\"\n", "all", 0, {3716, -1, 5},
                 "Original info before upgrade, kxoversion: 3716, smallfixnumber: -1, event: all"},
        InfoCase{"BuildWithTrailingText", "buildnumber= 3800abc\n", "before_service_start", 0, {3800, -1, 4},
                 "Original info before upgrade, kxoversion: 3800, smallfixnumber: -1, event: before_service_start"},
        InfoCase{"BuildZero", "buildnumber=\"0\"\n", "all", -1, {}, "bad original version number: 0, event: all"},
        InfoCase{"BuildNotANumber", "buildnumber=\"abc\"\n", "before_network_start", -1, {},
                 "bad original version number: abc, event: before_network_start"},
        InfoCase{"NoBuild", "majorversion=\"4\"\n", "all", -1, {},
                 "failed to get buildnumber from /etc.defaults/VERSION"},
        InfoCase{"NoFile", nullptr, "all", -1, {}, "failed to get buildnumber from /etc.defaults/VERSION"},
        InfoCase{"EventOfOtherCase", "buildnumber=\"3716\"\n", "All", -1, {}, "bad parameters: All"},
        InfoCase{"EventWithTrailingBlank", "buildnumber=\"3716\"\n", "before_service_start ", -1, {},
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

// The -c run: both real tables against the installed build, the second whatever the first gave. Steps that
// are not built yet fail, and every due one is still tried.
TEST(ConfigUpdateBothTables, CommandLineRunReportsEveryFailingStep)
{
    WriteFile("/etc.defaults/VERSION", "buildnumber=\"3828\"\n");
    CONFIG_UPDATE_INFO info{};
    ASSERT_EQ(ZUVOConfigUpdateInfoRead("/etc.defaults/VERSION", "all", &info), 0);
    ClearSyslog();
    EXPECT_EQ(ZUVOConfigUpdateRun(info.buildnumber, info.event, gConfigUpdateTable), -1);
    EXPECT_EQ(ZUVOConfigUpdateRun(info.buildnumber, info.event, gConfigUpdateEventTable), -1);
    std::vector<std::string> expected;
    for (const char *step : {"UpdateUnlinkManUtil", "UpdateUnlinkOldPHPConf", "UpdateCrondConf", "UpdateZoneInfo",
                             "MigrateSetConfigureToNo", "MigrateNoop", "MigrateCheckInfoMaxLanPort",
                             "MigrateCheckDomainConf", "MigrateRemoveWirelessConf", "MigrateRemoveSataDeepSleep",
                             "MigrateRemoveSmbMaxProtocol", "MigrateCheckRegisterNic", "MigrateTruncateDpkgStatus"}) {
        // A built step fails here for want of its settings: the sandbox has no configured time zone.
        expected.push_back(std::string(step) == "UpdateZoneInfo" ? std::string("get timezone failed")
                                                                  : std::string("[") + step + "] is not built yet");
        expected.push_back("failed to update config for version: 3828");
    }
    EXPECT_EQ(LoggedTexts(), expected);
}
