/*
 * Checks two lookups that depend on support keys: from a share name to a service id, and from an
 * id to whether one of its keys says yes. A table drives the first lookup by writing a row's key
 * before asking for the id, and the plain tests cover missing names and direct queries by id. In
 * both lookups 0 stands for no support.
 */
#include <gtest/gtest.h>

#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvoservices/service.h"

using namespace zuvo::test;

namespace {

struct IdCase {
    const char *label;
    const char *key; // factory key set to value, or NULL
    const char *value;
    const char *name;
    int id;
    // gtest finds this by argument-dependent lookup and prints the label in failures instead of
    // the raw bytes of the struct.
    friend void PrintTo(const IdCase &c, std::ostream *os) { *os << c.label; }
};

class ServiceIdGet : public ::testing::TestWithParam<IdCase> {};

TEST_P(ServiceIdGet, NamesOnlySupportedServiceShares)
{
    const IdCase &c = GetParam();
    SetDefaultsKey("maxdisks", "2");
    if (c.key != nullptr)
        SetDefaultsKey(c.key, c.value);
    // WebAnyCase writes "YES" and asks for "wEB", yet expects 1, so neither the value nor the name
    // is case sensitive.
    EXPECT_EQ(ZUVOServiceIdGet(c.name), c.id);
}

INSTANTIATE_TEST_SUITE_P(Table, ServiceIdGet,
                         ::testing::Values(IdCase{"WebSupported", "supportweb", "yes", "web", 1},
                                           IdCase{"WebAnyCase", "supportweb", "YES", "wEB", 1},
                                           IdCase{"WebUnsupported", "supportweb", "no", "Web", 0},
                                           IdCase{"WebNoKey", nullptr, "", "web", 0},
                                           IdCase{"PhotoByMediaService", "supportmediaservice", "yes", "photo", 2},
                                           IdCase{"MusicByAudio", "support_audio", "yes", "Music", 6},
                                           IdCase{"MusicByITunes", "supportitunes", "yes", "music", 6},
                                           IdCase{"NetBackup", "netbkp", "yes", "netbackup", 3},
                                           IdCase{"Surveillance", "supportsurveillance", "yes", "surveillance", 9},
                                           // "homes" has no support key; download and the databases have no share name.
                                           IdCase{"HomesNeverSupported", "supportweb", "yes", "homes", 0},
                                           IdCase{"DownloadIsNoShareName", "support_download", "yes", "download", 0},
                                           IdCase{"MysqlIsNoShareName", "supportmysql", "yes", "mysql", 0},
                                           IdCase{"PgsqlIsNoShareName", nullptr, "", "pgsql", 0},
                                           IdCase{"ValueTooLongForTheBuffer", "supportweb", "yes-yes-yes", "web", 0},
                                           IdCase{"Unknown", "supportweb", "yes", "data", 0}));

// The table's suite registers as Table/ServiceIdGet, so this plain suite can share its name.
TEST(ServiceIdGet, RefusesAMissingName)
{
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOServiceIdGet(nullptr), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    // Cleared again so that the second check cannot pass on the code left by the first call.
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOServiceIdGet(""), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

TEST(ServiceSupportKeysGet, AnyOfTheKeysSupportsAndIdsWithoutKeysNever)
{
    SetDefaultsKey("support_download", "yes");
    SetDefaultsKey("supportmysql", "Yes");
    EXPECT_EQ(ZUVOServiceSupportKeysGet(ZUVO_SERVICE_DOWNLOAD), 1);
    EXPECT_EQ(ZUVOServiceSupportKeysGet(ZUVO_SERVICE_MYSQL), 1);
    EXPECT_EQ(ZUVOServiceSupportKeysGet(ZUVO_SERVICE_VIDEO), 0);
    // int{} gives the braced list a single element type, which the loop needs to deduce it.
    for (int id : {0, -1, int{ZUVO_SERVICE_PRINTER}, int{ZUVO_SERVICE_HOMES}, int{ZUVO_SERVICE_PGSQL}, 12})
        EXPECT_EQ(ZUVOServiceSupportKeysGet(id), 0) << id;
}

} // namespace
