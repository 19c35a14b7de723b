/*
 * Runs the wrappers around the HA library against a fake library that records its loads, unloads,
 * calls and arguments. One table binds each symbol to a ready call and another holds the answers
 * to expect; the tests walk these tables and compare them with the library's record. A wrapper is
 * expected to load the library, run HAEnvPathInit, call its function and unload again, and to give
 * a fixed value if any of these steps is impossible. The record grows within a test, so the checks
 * count from where the previous call ended. The last test watches the caller's priority around
 * such a call.
 */
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/prctl.h>
#include <vector>

#include "tests/support/ha_fixture.h"
#include "tests/support/sandbox.h"
#include "zuvostorage/ha.h"

using namespace zuvo::test;

namespace {

using Strings = std::vector<std::string>;

// A space record as the library gets it: its first field is the space's device path.
struct FakeSpace {
    char szPath[128] = "/dev/md2";
};
const FakeSpace kFakeSpace;
// The record's real type is opaque here, so a cast hands FakeSpace over; the path at its start is
// what kAnswers expects back as /dev/md2.
const auto *kSpace = reinterpret_cast<const struct _tag_SPACE_INFO *>(&kFakeSpace);

// Binds the arguments into the call, so every wrapper can be run the same way; long long holds the
// int results as well as the partition size.
struct Wrapper {
    const char *symbol;
    std::function<long long()> call;
    long long impossible; // the result when the call cannot be made
};

// Shared by the two wrappers that fill a buffer, one told 32 bytes and the other 128. The first
// test clears it before each call, or text left by an earlier wrapper could pass for an answer.
char gBuf[128];

const std::vector<Wrapper> &Wrappers()
{
    // Built at first use and kept for the whole run, so the references WrapperOf hands out stay
    // valid. The impossible value is 0 for the role and the partition size and -1 for the others.
    static const std::vector<Wrapper> wrappers = {
        {"HAGetHeartbeatIF", [] { return ZUVOHADlGetHeartbeatIF(gBuf, 32); }, -1},
        {"HALogMessageSend", [] { return ZUVOHADlLogMessageSend(5, 2, "share public created", "admin"); }, -1},
        {"HALogMessageWrite", [] { return ZUVOHADlLogMessageWrite(3, 1, "user admin logged in", "admin"); }, -1},
        {"HANodeRoleGet", [] { return ZUVOHADlNodeRoleGet(); }, 0},
        {"ZUVODrbdNameGet", [] { return ZUVOHADlDrbdNameGet(kSpace, gBuf, 128); }, -1},
        {"ZUVOHASpaceCreate", [] { return ZUVOHADlSpaceCreate(kSpace, "/dev/vg1/volume_1"); }, -1},
        {"ZUVOHASpaceDelete", [] { return ZUVOHADlSpaceDelete(kSpace); }, -1},
        {"ZUVOHASpaceExpandResize", [] { return ZUVOHADlSpaceExpandResize(kSpace, "/dev/vg1/volume_1"); }, -1},
        {"ZUVOHAGetPartitionSize", [] { return static_cast<long long>(ZUVOHADlGetPartitionSize("/dev/sda", 3)); }, 0},
    };
    return wrappers;
}

// Settings go to the library before the call. The arguments are compared as the text the library
// recorded, so the number 32 is expected as "32".
struct Answer {
    const char *symbol;
    std::vector<std::pair<std::string, std::string>> settings;
    long long result;
    Strings args;
    const char *buffer; // what the wrapper leaves in the caller's buffer, or nullptr
};

// Odd results such as -5, 7 and -3 show that the library's own value is handed on. 123456789012
// needs more than 32 bits, so a size narrowed on the way would show too.
const Answer kAnswers[] = {
    {"HAGetHeartbeatIF", {{"heartbeat", "eth1"}}, 0, {"32"}, "eth1"},
    {"HALogMessageSend", {{"result.HALogMessageSend", "-5"}}, -5, {"5", "2", "share public created", "admin"}, nullptr},
    {"HALogMessageWrite", {}, 0, {"3", "1", "user admin logged in", "admin"}, nullptr},
    {"HANodeRoleGet", {{"role", "3"}}, 3, {}, nullptr},
    {"ZUVODrbdNameGet", {{"drbd", "/dev/drbd0"}}, 0, {"/dev/md2", "128"}, "/dev/drbd0"},
    {"ZUVOHASpaceCreate", {{"result.ZUVOHASpaceCreate", "7"}}, 7, {"/dev/md2", "/dev/vg1/volume_1"}, nullptr},
    {"ZUVOHASpaceDelete", {{"result.ZUVOHASpaceDelete", "-3"}}, -3, {"/dev/md2"}, nullptr},
    {"ZUVOHASpaceExpandResize", {}, 0, {"/dev/md2", "/dev/vg1/volume_1"}, nullptr},
    {"ZUVOHAGetPartitionSize", {{"size", "123456789012"}}, 123456789012LL, {"/dev/sda", "3"}, nullptr},
};

// Matches by name, so the two tables need not have the same order. A symbol without a wrapper
// throws and so ends the test.
const Wrapper &WrapperOf(const std::string &symbol)
{
    for (const Wrapper &w : Wrappers()) {
        if (symbol == w.symbol) {
            return w;
        }
    }
    throw std::logic_error("no wrapper for " + symbol);
}

TEST(HAWrappers, EachCallsItsFunctionWithItsArgumentsAndGivesItsResult)
{
    InstallHALibrary();
    size_t calls = 0;
    for (const Answer &a : kAnswers) {
        SCOPED_TRACE(a.symbol);
        for (const auto &[name, value] : a.settings) {
            SetHASetting(name, value);
        }
        std::memset(gBuf, 0, sizeof gBuf);
        EXPECT_EQ(WrapperOf(a.symbol).call(), a.result);
        if (a.buffer != nullptr) {
            EXPECT_STREQ(gBuf, a.buffer);
        }
        auto made = HALibraryCalls();
        // Each wrapper adds exactly two records, so calls is 0 for the first answer, 2 for the
        // second and so on. This must stop the test on a mismatch, because both new records are
        // indexed below.
        ASSERT_EQ(made.size(), calls + 2);
        EXPECT_EQ(made[calls].symbol, "HAEnvPathInit");
        EXPECT_EQ(made[calls + 1].symbol, a.symbol);
        EXPECT_EQ(made[calls + 1].args, a.args);
        calls = made.size();
        // The library is held only for the call.
        Strings cycle;
        // Two recorded calls belong to one load and one unload: after the third answer calls is 6
        // and three pairs are expected.
        for (size_t i = 0; i < calls / 2; ++i) {
            cycle.insert(cycle.end(), {"load", "unload"});
        }
        EXPECT_EQ(HALibraryLifecycle(), cycle);
    }
    // The single row comes from HALogMessageWrite, with the user ahead of the text, the reverse of
    // the argument order. HALogMessageSend adds no row.
    EXPECT_EQ(HALogDatabase(), (std::vector<Strings>{{"3", "1", "admin", "user admin logged in"}}));
}

// Situations in which no wrapper can make its call.
enum class Situation { HAOff, SymbolMissing, NoEnvironmentInit, EnvironmentInitFails };

class HAWrapperCannotCall : public testing::TestWithParam<Situation> {};

TEST_P(HAWrapperCannotCall, EveryWrapperGivesItsValueAndLeavesNothingLoaded)
{
    const char *logged = nullptr;
    switch (GetParam()) {
    case Situation::HAOff:
        InstallHALibrary();
        // Installing the library leaves HA on, which the other situations rely on, so the flag is
        // taken away after it.
        RemoveTree("/tmp/.ha.running");
        break;
    case Situation::SymbolMissing:
        InstallHALibrary(HALibraryKind::InitOnly);
        break;
    case Situation::NoEnvironmentInit:
        InstallHALibrary(HALibraryKind::Empty);
        logged = " Failed to dlsym: ";
        break;
    case Situation::EnvironmentInitFails:
        InstallHALibrary();
        SetHASetting("init_fails", "");
        logged = " Failed to HAEnvPathInit.\n";
        break;
    }
    // Answers the full library would give, so that a call made anyway shows.
    SetHASetting("role", "3");
    SetHASetting("heartbeat", "eth1");
    SetHASetting("drbd", "/dev/drbd0");
    SetHASetting("size", "99");
    SetHASetting("result.ZUVOHASpaceDelete", "0");
    for (const Wrapper &w : Wrappers()) {
        SCOPED_TRACE(w.symbol);
        EXPECT_EQ(w.call(), w.impossible);
    }
    size_t n = Wrappers().size();
    Strings cycle;
    for (size_t i = 0; i < n; ++i) {
        cycle.insert(cycle.end(), {"load", "unload"});
    }
    // With HA off the library is not even opened, so no pair is expected at all.
    if (GetParam() == Situation::HAOff) {
        cycle.clear();
    }
    EXPECT_EQ(HALibraryLifecycle(), cycle);
    for (const std::string &s : HALibrarySymbols()) {
        EXPECT_EQ(s, "HAEnvPathInit") << "no wrapped function is called";
    }
    if (logged != nullptr) {
        // One message is due for each wrapper, 9 with the present table, so a wrapper that stays
        // silent or logs twice is noticed.
        int count = 0;
        for (const std::string &t : SyslogTexts()) {
            count += t.find(logged) != std::string::npos;
        }
        EXPECT_EQ(count, static_cast<int>(n)) << logged;
    }
    // The lookup's reference is dropped: a later lookup of the whole library loads it afresh.
    if (GetParam() != Situation::HAOff) {
        // The full library now replaces the reduced one. A handle kept by an earlier wrapper would
        // still lead to the old library, and the role would not come out as 3.
        InstallHALibrary();
        RemoveHASetting("init_fails");
        EXPECT_EQ(ZUVOHADlNodeRoleGet(), 3);
    }
}

std::string SituationName(const testing::TestParamInfo<Situation> &info)
{
    // Indexed by the enum's value, so the names must stay in the order of Situation and grow with
    // it, or the read runs past the array.
    static const char *const kNames[] = {"HAOff", "SymbolMissing", "NoEnvironmentInit", "EnvironmentInitFails"};
    return kNames[static_cast<int>(info.param)];
}

// The empty prefix leaves the suite name alone in front. A new Situation has to be added to this
// list as well, or it is not run.
INSTANTIATE_TEST_SUITE_P(, HAWrapperCannotCall,
                         testing::Values(Situation::HAOff, Situation::SymbolMissing, Situation::NoEnvironmentInit,
                                         Situation::EnvironmentInitFails),
                         SituationName);

TEST(HAGateway, LibraryWhoseEnvironmentFailedIsNeverUsedUninitialised)
{
    InstallHALibrary();
    SetHASetting("role", "1");
    SetHASetting("init_fails", "");
    EXPECT_EQ(ZUVOHADlNodeRoleGet(), 0);
    RemoveHASetting("init_fails");
    EXPECT_EQ(ZUVOHADlNodeRoleGet(), 1);
    // The first call ends after the failed set-up and the second starts over with HAEnvPathInit,
    // so a failed load is not remembered as ready.
    EXPECT_EQ(HALibrarySymbols(), (Strings{"HAEnvPathInit", "HAEnvPathInit", "HANodeRoleGet"}));
    EXPECT_EQ(HALibraryLifecycle(), (Strings{"load", "unload", "load", "unload"}));
}

TEST(HAGateway, NestedLookupsLoadTheLibraryOnceAndTheLastCloseUnloadsIt)
{
    InstallHALibrary();
    SetHASetting("role", "2");
    void *first = nullptr, *second = nullptr;
    // Each lookup holds one reference: two lookups make 2, the wrapper goes to 3 and back to 2,
    // and the two closes bring it to 1 and then 0, where the library is unloaded.
    ASSERT_EQ(ZUVOHADlGetFP("HANodeRoleGet", &first), 0);
    ASSERT_EQ(ZUVOHADlGetFP("HALogMessageSend", &second), 0);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    // A wrapper in between takes and drops its own reference only.
    EXPECT_EQ(ZUVOHADlNodeRoleGet(), 2);
    ZUVOHADlClose();
    EXPECT_EQ(HALibraryLifecycle(), Strings{"load"});
    ZUVOHADlClose();
    EXPECT_EQ(HALibraryLifecycle(), (Strings{"load", "unload"}));
    // The set-up belongs to the load, not to each lookup, so it appears once. HALogMessageSend was
    // only looked up and leaves no record.
    EXPECT_EQ(HALibrarySymbols(), (Strings{"HAEnvPathInit", "HANodeRoleGet"}));
    ZUVOHADlClose();
    EXPECT_EQ(HALibraryLifecycle(), (Strings{"load", "unload"})) << "a close too many changes nothing";
}

// Raising the priority (nice -15, real-time I/O) needs capabilities that the sandbox's user namespace does not
// give, so the raise itself is refused here. What shows is that a storage web handler reads its pair before
// the call and puts it back after: the stand-in library changes the caller's I/O priority during each call.
TEST(HAPriority, StorageHandlerGetsItsPriorityPairBackAfterTheCall)
{
    // Linux packs an I/O priority as class << 13 | level, with 1 for real-time and 2 for
    // best-effort: these are 16388, 16391 and 8192.
    constexpr int kBestEffort4 = (2 << 13) | 4;
    constexpr int kBestEffort7 = (2 << 13) | 7;
    constexpr int kRaised = (1 << 13) | 0;
    InstallHALibrary();
    SetHASetting("role", "1");
    SetHASetting("call_ioprio", std::to_string(kBestEffort7));
    int nice = 0, io = 0;
    ASSERT_EQ(ZUVOHAGetPriority(&nice, &io), 1);
    char oldName[16] = {};
    prctl(PR_GET_NAME, oldName);

    struct Case {
        const char *processName;
        bool handler;
    };
    for (const Case &c : {Case{"storagehandler.cgi", true}, Case{"iscsi.cgi", true}, Case{"iscsi.cgi.bak", false},
                          Case{"smbd", false}}) {
        SCOPED_TRACE(c.processName);
        // A round that is no handler leaves level 7 behind, so each round has to start from level
        // 4 again.
        ZUVOHASetPriority(nice, kBestEffort4);
        // The kernel keeps 15 characters of a name, so storagehandler.cgi is stored as
        // "storagehandler." while iscsi.cgi.bak fits whole and must not count as iscsi.cgi.
        ASSERT_EQ(prctl(PR_SET_NAME, c.processName), 0);
        EXPECT_EQ(ZUVOHAIsStorageHandler(), c.handler ? 1 : 0);
        EXPECT_EQ(ZUVOHADlNodeRoleGet(), 1);
        // The library's first call of the wrapper (its environment set-up) shows the pair it was entered with.
        auto calls = HALibraryCalls();
        ASSERT_GE(calls.size(), 2u);
        const HALibraryCall seen = calls[calls.size() - 2];
        ASSERT_EQ(seen.symbol, "HAEnvPathInit");
        // A handler passes with the old or the raised value, since the raise may be refused; any
        // other process must show its old pair unchanged.
        EXPECT_TRUE(seen.ioPrio == kBestEffort4 || (c.handler && seen.ioPrio == kRaised)) << seen.ioPrio;
        EXPECT_TRUE(seen.nice == nice || (c.handler && seen.nice == -15)) << seen.nice;
        int niceAfter = 0, ioAfter = 0;
        ASSERT_EQ(ZUVOHAGetPriority(&niceAfter, &ioAfter), 1);
        EXPECT_EQ(niceAfter, nice);
        // The library left level 7: a handler has put 4 back, the others keep what the library
        // set.
        EXPECT_EQ(ioAfter, c.handler ? kBestEffort4 : kBestEffort7);
    }
    prctl(PR_SET_NAME, oldName);
}

} // namespace
