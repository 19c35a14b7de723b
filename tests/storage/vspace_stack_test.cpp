/*
 * Exercises the calls that create, load, unload, resize, change and delete the device layers
 * stacked on a storage space, with recording fakes in place of real layer operations. A test sets
 * results in gAnswer and devices in gDev, makes a call, then compares gCalls, the output buffer,
 * the layer set and the log. The set is a string hash that maps layer names, SPACE and REFERENCE
 * to devices or paths. These globals are shared, so the fixture resets them and swaps the layer
 * table before each of its tests and undoes the swap afterwards. The last two tests run without
 * the fixture, one on the real table and one on the stage logic alone.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "storage/vspace/vspace_internal.h"
#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvocore/szhash.h"
#include "zuvostorage/vspace.h"

using namespace zuvo::test;

namespace {

// Rows that record each call (row, slot, first argument) and answer as a test tells them.
std::vector<std::string> gCalls;
std::map<std::string, int> gAnswer;  // "HA.Load" -> result; absent: 0
std::map<std::string, std::string> gDev;  // "HA" -> device a Create or Load gives out

// Records the call before the look-up, so a call that is told to fail still shows in gCalls. The
// argument is not part of the key: Answer("HA", "Load", "/dev/md2") records "HA.Load(/dev/md2)"
// but looks up "HA.Load". The look-up uses find, so asking does not add an entry.
int Answer(const char *row, const char *slot, const std::string &arg)
{
    std::string key = std::string(row) + "." + slot;
    gCalls.push_back(key + "(" + arg + ")");
    auto it = gAnswer.find(key);
    return it != gAnswer.end() ? it->second : 0;
}

// A table row holds plain function pointers with no room for an object, so the row's identity has
// to be a template parameter. Each kRow gives its own set of static functions that differ in
// Name() alone.
template <int kRow> struct Fake {
    static const char *Name() { return kRow == 0 ? "HA" : kRow == 1 ? "SNAPSHOT_ORG" : "FCACHE"; }
    // Shared by Create and Load, which differ only in the recorded slot name. ",entry" in the
    // record shows that the caller passed a configuration entry. The callers of this function must
    // give at least 128 bytes in out.
    static int Build(const char *slot, VSPACE_LOAD_ARGS *a, char *out)
    {
        int rc = Answer(Name(), slot, std::string(a->szUnderDev) + (a->pConfEntry ? ",entry" : ""));
        // A negative answer leaves out as it was, so a device that shows up after a failure cannot
        // come from the fake.
        if (rc >= 0) {
            std::snprintf(out, 128, "%s", gDev[Name()].c_str());
        }
        return rc;
    }
    static int Create(VSPACE_LOAD_ARGS *a, char *out) { return Build("Create", a, out); }
    static int Load(VSPACE_LOAD_ARGS *a, char *out) { return Build("Load", a, out); }
    // Records the device and the one under it, which lets a test check that the caller worked out
    // the right lower device, as in "HA.Delete(/dev/drbd0,/dev/md2)".
    static int Delete(VSPACE_DELETE_ARGS *a)
    {
        return Answer(Name(), "Delete", std::string(a->szDev) + "," + a->szUnderDev);
    }
    static int Unload(VSPACE_UNLOAD_ARGS *a) { return Answer(Name(), "Unload", a->szDev); }
    static int Change(VSPACE_CHANGE_ARGS *a) { return Answer(Name(), "Change", a->szNewRefPath); }
    static int Resize(VSPACE_RESIZE_ARGS *a) { return Answer(Name(), "Resize", a->szUnderDev); }
    // The action number becomes part of the slot name, so each action has its own answer: action 2
    // on FCACHE is looked up as "FCACHE.CanDo2". With no answer set the result is 0, which the
    // tests below use as a refusal.
    static int CanDo(VSPACE_CANDO_ARGS *a)
    {
        return Answer(Name(), ("CanDo" + std::to_string(a->action)).c_str(), a->pConfEntry ? "entry" : "");
    }
    // Inverted so that the default helps: an absent answer of 0 becomes 1, supported, and a
    // non-zero answer becomes 0. A test has to set something only to get a refusal.
    static int IsSupported() { return Answer(Name(), "IsSupported", "") == 0 ? 1 : 0; }
    // Only a positive answer hands out an entry. The pointer 0x10 is a marker that the fakes test
    // for null and do not dereference. "config" in the record shows that the search was given a
    // configuration.
    static int ConfSearch(VSPACE_CONFSEARCH_ARGS *a, void **pp)
    {
        int rc = Answer(Name(), "ConfSearch", a->pConfig ? "config" : "");
        if (rc > 0) {
            *pp = reinterpret_cast<void *>(0x10);
        }
        return rc;
    }
    // Gives no configuration unless a test answers with a positive number, so by default a load
    // has nothing to search.
    static void *ConfigGet(int) { return Answer(Name(), "ConfigGet", "") > 0 ? reinterpret_cast<void *>(0x20) : nullptr; }
    // Frees nothing, because the pointer is the marker from ConfigGet. The record is what matters:
    // it shows when the configuration was released.
    static void *ConfigFree(void *p)
    {
        Answer(Name(), "ConfigFree", "");
        return p;
    }
};

// The initialiser is positional, so its order must follow the fields of VSPACE_LAYER_IMPL. A false
// flag leaves that slot null, which is how the tests reach the paths for a layer without Change or
// Resize.
template <int kRow> constexpr VSPACE_LAYER_IMPL Row(int type, bool change, bool resize)
{
    using F = Fake<kRow>;
    return {type,        F::Name(),     F::Create,     F::Delete,      F::Load,   F::Unload,
            change ? F::Change : nullptr, resize ? F::Resize : nullptr, nullptr,  nullptr,
            F::CanDo,    F::IsSupported, F::ConfSearch, F::ConfigGet,  F::ConfigFree, nullptr};
}

// The shape of the real table: only FCACHE has Change, FCACHE has no Resize.
const VSPACE_LAYER_IMPL kRows[] = {
    Row<0>(ZUVO_VSPACE_HA, false, true),
    Row<1>(ZUVO_VSPACE_SNAPSHOT_ORG, false, true),
    Row<2>(ZUVO_VSPACE_FCACHE, true, false),
    {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr},
};

// Starts each test with the space /dev/md2, referenced as /volume1, and a set that holds these two
// and no layer. GoogleTest builds a new fixture object per test, so space, set and buf are fresh;
// the globals are not and need the clearing in SetUp.
class VSpaceStack : public testing::Test {
protected:
    void SetUp() override
    {
        zuvo::storage::detail::LayerTableReplace(kRows);
        gCalls.clear();
        gAnswer.clear();
        // Assigns the whole map, so a device name changed by one test does not carry over to the
        // next.
        gDev = {{"HA", "/dev/drbd0"}, {"SNAPSHOT_ORG", "/dev/mapper/snap"}, {"FCACHE", "/dev/mapper/cache"}};
        std::strcpy(space.szPath, "/dev/md2");
        std::strcpy(space.szReference, "/volume1");
        space.type = ZUVO_SPACE_TYPE_VOLUME;
        Put("SPACE", "/dev/md2");
        Put("REFERENCE", "/volume1");
        ZUVLCErrSet(0);
    }
    // The fakes must not stay behind: VSpaceTableSlots calls Stat and Init through the table, and
    // those slots are null in kRows.
    void TearDown() override
    {
        zuvo::storage::detail::LayerTableReplace(nullptr);
        ZUVLCSzHashFree(set);
    }
    // Hands over the address of the pointer, so the call is able to store a different one in set.
    // Read the member afresh instead of keeping a copy of it.
    void Put(const char *k, const char *v) { ZUVLCSzHashSetValue(&set, k, v); }
    // Turns a missing key into the text "(none)", so tests can compare and join values without
    // handling a null pointer.
    std::string Get(const char *k) const
    {
        const char *v = ZUVLCSzHashGetValue(set, k);
        return v ? v : "(none)";
    }
    // Leaves a gap where SNAPSHOT_ORG would be, so the walks must pass over an absent layer in the
    // middle of the stack.
    void HaAndCache()
    {
        Put("HA", "/dev/drbd0");
        Put("FCACHE", "/dev/mapper/cache");
    }
    // SNAPSHOT_ORG is put in last although it sits between the other two. The call orders expected
    // below therefore cannot come from the order of insertion.
    void AllThree()
    {
        HaAndCache();
        Put("SNAPSHOT_ORG", "/dev/mapper/snap");
    }

    SPACE_INFO space{};
    ZUVLSZHASH *set = ZUVLCSzHashAlloc(1024);
    // The starting text tells a test whether a failed call wrote to the buffer.
    char buf[128] = "untouched";
};

using Calls = std::vector<std::string>;

// The device under a layer is that of the nearest present layer below it, in the order HA,
// SNAPSHOT_ORG, FCACHE, or else SPACE. The layer asked about need not be present: with "HF",
// SNAPSHOT_ORG stands on /dev/drbd0. With "HSF", FCACHE stands on the snapshot device instead.
TEST_F(VSpaceStack, UnderDevicesOfLayerSets)
{
    struct Case {
        const char *layers;  // which layers the set holds
        int type;
        const char *under;
    } cases[] = {
        {"", ZUVO_VSPACE_HA, "/dev/md2"},
        {"", ZUVO_VSPACE_FCACHE, "/dev/md2"},
        {"", 8, "/dev/md2"},
        {"HF", ZUVO_VSPACE_SNAPSHOT_ORG, "/dev/drbd0"},
        {"HF", ZUVO_VSPACE_FCACHE, "/dev/drbd0"},
        {"HF", ZUVO_VSPACE_HA, "/dev/md2"},
        {"HSF", ZUVO_VSPACE_FCACHE, "/dev/mapper/snap"},
        {"HSF", ZUVO_VSPACE_SNAPSHOT_ORG, "/dev/drbd0"},
        {"F", ZUVO_VSPACE_FCACHE, "/dev/md2"},
    };
    for (const Case &c : cases) {
        // One set serves all the cases, so the layers of the case before must go first. Otherwise
        // the HA and SNAPSHOT_ORG of "HSF" would still be there for "F", which expects /dev/md2.
        ZUVLCSzHashRemoveKey(set, "HA");
        ZUVLCSzHashRemoveKey(set, "SNAPSHOT_ORG");
        ZUVLCSzHashRemoveKey(set, "FCACHE");
        if (std::strchr(c.layers, 'H')) Put("HA", "/dev/drbd0");
        if (std::strchr(c.layers, 'S')) Put("SNAPSHOT_ORG", "/dev/mapper/snap");
        if (std::strchr(c.layers, 'F')) Put("FCACHE", "/dev/mapper/cache");
        ASSERT_EQ(ZUVOVirtualSpaceUnderDevGet(c.type, set, buf, sizeof buf), 0) << c.layers << c.type;
        EXPECT_STREQ(buf, c.under) << c.layers << " " << c.type;
    }
    // An empty device is no layer: it is neither the device under another nor the top device.
    Put("HA", "/dev/drbd0");
    Put("SNAPSHOT_ORG", "");
    ZUVLCSzHashRemoveKey(set, "FCACHE");
    EXPECT_EQ(ZUVOVirtualSpaceUnderDevGet(ZUVO_VSPACE_FCACHE, set, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/dev/drbd0");
    Put("FCACHE", "");
    EXPECT_EQ(ZUVOVirtualSpaceTopDevGet(set, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/dev/drbd0");

    // With no lower layer and no SPACE there is nothing left to fall back on, so the look-up fails
    // instead of giving an empty device.
    ZUVLCSzHashRemoveKey(set, "SPACE");
    ZUVLCSzHashRemoveKey(set, "HA");
    EXPECT_EQ(ZUVOVirtualSpaceUnderDevGet(ZUVO_VSPACE_FCACHE, set, buf, sizeof buf), -1);
    EXPECT_TRUE(SyslogContains("Failed to load [SPACE] for layer [1]"));
}

// A stack without layers is a success, not an error: the walks give the space's own device and
// call no row. gCalls is not cleared in between, so the one check at the end covers the whole
// test.
TEST_F(VSpaceStack, NoLayersMeansNoCalls)
{
    EXPECT_EQ(ZUVOVirtualSpaceLayersUnload("uuid", &space, ZUVO_VSPACE_HA, set, 1, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/dev/md2");
    EXPECT_EQ(ZUVOVirtualSpaceLayersLoad(ZUVO_VSPACE_HA, "/dev/md2", "uuid", &space, set, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/dev/md2");
    // Starts at -1 so that the 0 expected below proves the call wrote it.
    int bits = -1;
    // The calls above left /dev/md2 in the buffer; without this reset the next check would pass
    // even if nothing were written.
    std::strcpy(buf, "untouched");
    EXPECT_EQ(ZUVOVirtualSpaceLayersUnloadAll(&space, &set, buf, sizeof buf, &bits), 0);
    EXPECT_STREQ(buf, "/dev/md2");
    EXPECT_EQ(bits, 0);
    EXPECT_EQ(ZUVOVirtualSpaceImplChange(&space, 1, const_cast<char *>("/volume2"), const_cast<char *>("uuid"),
                                         const_cast<char *>(""), 0),
              0);
    EXPECT_EQ(gCalls, Calls{});
}

TEST_F(VSpaceStack, UnloadAndReloadAboveSnapshotWithHaAndCache)
{
    HaAndCache();
    // The given type marks where the walk stops. FCACHE lies above SNAPSHOT_ORG and goes, HA lies
    // below and stays, so the device left on top is /dev/drbd0.
    EXPECT_EQ(ZUVOVirtualSpaceLayersUnload("uuid", &space, ZUVO_VSPACE_SNAPSHOT_ORG, set, 1, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/dev/drbd0");
    EXPECT_EQ(gCalls, Calls{"FCACHE.Unload(/dev/mapper/cache)"});
    EXPECT_EQ(Get("FCACHE"), "/dev/mapper/cache");  // kept for the reload

    gCalls.clear();
    // The first unload kept FCACHE in the set, so this walk finds it and calls its Unload again.
    EXPECT_EQ(ZUVOVirtualSpaceLayersUnload("uuid", &space, ZUVO_VSPACE_HA, set, 2, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/dev/drbd0");  // the type's own device
    EXPECT_EQ(gCalls, Calls{"FCACHE.Unload(/dev/mapper/cache)"});

    gCalls.clear();
    gAnswer["FCACHE.ConfigGet"] = 1;
    gAnswer["FCACHE.ConfSearch"] = 1;
    // Differs from the device stored in the set, so the checks can tell a name given out by Load
    // from one read out of the set.
    gDev["FCACHE"] = "/dev/mapper/cache_new";
    // The type is the layer to build on and is not loaded itself; the device passed in becomes the
    // one under the first layer above it. The expected calls show ConfigFree after Load, so the
    // configuration is still held while Load uses the entry found in it.
    EXPECT_EQ(ZUVOVirtualSpaceLayersLoad(ZUVO_VSPACE_SNAPSHOT_ORG, "/dev/drbd0", "uuid", &space, set, buf, 0), 0);
    EXPECT_EQ(gCalls, (Calls{"FCACHE.ConfigGet()", "FCACHE.ConfSearch(config)", "FCACHE.Load(/dev/drbd0,entry)",
                             "FCACHE.ConfigFree()"}));
    EXPECT_STREQ(buf, "/dev/drbd0");  // a buffer of size 0 is left alone
    EXPECT_EQ(ZUVOVirtualSpaceLayersLoad(ZUVO_VSPACE_SNAPSHOT_ORG, "/dev/drbd0", "uuid", &space, set, buf,
                                         sizeof buf),
              0);
    EXPECT_STREQ(buf, "/dev/mapper/cache_new");
    EXPECT_EQ(Get("FCACHE"), "/dev/mapper/cache");  // the set is not changed

    // A configuration that has no entry for the space is logged and the load goes on without one.
    gCalls.clear();
    // Zero means no entry was found. The Load record then lacks ",entry", and ConfigFree still has
    // to follow because a configuration was obtained.
    gAnswer["FCACHE.ConfSearch"] = 0;
    EXPECT_EQ(ZUVOVirtualSpaceLayersLoad(ZUVO_VSPACE_HA, "/dev/drbd0", "uuid", &space, set, buf, sizeof buf), 0);
    EXPECT_EQ(gCalls, (Calls{"FCACHE.ConfigGet()", "FCACHE.ConfSearch(config)", "FCACHE.Load(/dev/drbd0)",
                             "FCACHE.ConfigFree()"}));
    EXPECT_TRUE(SyslogContains("Failed to find config of [FCACHE] on space [/dev/md2]"));
}

// Layers come down from the top and go up from the bottom, and a walk ends at the first failure
// without undoing its earlier steps. Here FCACHE is already unloaded when SNAPSHOT_ORG fails, and
// no call loads it again.
TEST_F(VSpaceStack, FailureMidwayLeavesTheHigherLayersUnloaded)
{
    AllThree();
    gAnswer["SNAPSHOT_ORG.Unload"] = -1;
    EXPECT_EQ(ZUVOVirtualSpaceLayersUnload("uuid", &space, ZUVO_VSPACE_HA, set, 1, buf, sizeof buf), -1);
    EXPECT_EQ(gCalls, (Calls{"FCACHE.Unload(/dev/mapper/cache)", "SNAPSHOT_ORG.Unload(/dev/mapper/snap)"}));
    EXPECT_TRUE(SyslogContains("Failed to unload layer [SNAPSHOT_ORG] on [/dev/md2/uuid]"));
    EXPECT_STREQ(buf, "untouched");

    gCalls.clear();
    // The row's -5 reaches the caller as -1. FCACHE is not tried, since it would stand on the
    // snapshot device that was not made. ConfigGet gave null, so neither ConfSearch nor ConfigFree
    // is called.
    gAnswer["SNAPSHOT_ORG.Load"] = -5;
    EXPECT_EQ(ZUVOVirtualSpaceLayersLoad(ZUVO_VSPACE_HA, "/dev/drbd0", "uuid", &space, set, buf, sizeof buf), -1);
    EXPECT_EQ(gCalls, (Calls{"SNAPSHOT_ORG.ConfigGet()", "SNAPSHOT_ORG.Load(/dev/drbd0)"}));
    EXPECT_TRUE(SyslogContains("Failed to load [SNAPSHOT_ORG] on [/dev/drbd0]"));

    // Everything down: FCACHE goes, SNAPSHOT_ORG fails, HA is never reached.
    gCalls.clear();
    int bits = -1;
    // The -1 for SNAPSHOT_ORG.Unload is still set from above. Unlike the partial unload, this one
    // removes each unloaded layer from the set, so the set matches what is still up. On failure
    // the buffer holds the device where the walk stopped, and bits is not written.
    EXPECT_EQ(ZUVOVirtualSpaceLayersUnloadAll(&space, &set, buf, sizeof buf, &bits), -1);
    EXPECT_EQ(gCalls, (Calls{"FCACHE.Unload(/dev/mapper/cache)", "SNAPSHOT_ORG.Unload(/dev/mapper/snap)"}));
    EXPECT_STREQ(buf, "/dev/mapper/snap");
    EXPECT_EQ(bits, -1);
    EXPECT_EQ(Get("FCACHE"), "(none)");
    EXPECT_EQ(Get("SNAPSHOT_ORG"), "/dev/mapper/snap");
    EXPECT_TRUE(SyslogContains(
        "Failed to unload layer [SNAPSHOT_ORG] of flashcache on [/dev/mapper/snap] of space [/dev/md2]"));

    // With the failures gone, a second run carries on from the set. FCACHE was removed by the
    // first run, so it is neither called nor counted in bits.
    gAnswer.clear();
    gCalls.clear();
    EXPECT_EQ(ZUVOVirtualSpaceLayersUnloadAll(&space, &set, buf, sizeof buf, &bits), 0);
    EXPECT_EQ(gCalls, (Calls{"SNAPSHOT_ORG.Unload(/dev/mapper/snap)", "HA.Unload(/dev/drbd0)"}));
    EXPECT_EQ(bits, ZUVO_VSPACE_SNAPSHOT_ORG | ZUVO_VSPACE_HA);
    EXPECT_STREQ(buf, "/dev/md2");
    EXPECT_EQ(Get("HA"), "(none)");
    EXPECT_EQ(Get("SPACE"), "/dev/md2");
}

TEST_F(VSpaceStack, CreateLoadDeleteAndUnloadOfOneLayer)
{
    // Removed so that the check after the create proves the call puts both entries back along with
    // the new layer.
    ZUVLCSzHashRemoveKey(set, "REFERENCE");
    ZUVLCSzHashRemoveKey(set, "SPACE");
    EXPECT_EQ(ZUVOVirtualSpaceImplCreate(ZUVO_VSPACE_HA, const_cast<char *>("/dev/md2"), &space, nullptr, &set,
                                         buf, sizeof buf),
              0);
    EXPECT_STREQ(buf, "/dev/drbd0");
    EXPECT_EQ(Get("HA") + " " + Get("SPACE") + " " + Get("REFERENCE"), "/dev/drbd0 /dev/md2 /volume1");

    // The caller gets -1 whatever negative value the row returns; the -3 survives in the log. A
    // failed create adds no entry to the set.
    gAnswer["FCACHE.Create"] = -3;
    EXPECT_EQ(ZUVOVirtualSpaceImplCreate(ZUVO_VSPACE_FCACHE, const_cast<char *>("/dev/drbd0"), &space, nullptr,
                                         &set, buf, sizeof buf),
              -1);
    EXPECT_TRUE(SyslogContains("Failed to create layer on device [/dev/drbd0] of space [/dev/md2], ret=-3"));
    EXPECT_EQ(Get("FCACHE"), "(none)");
    // Type 8 has no row in the table, so this fails with its own error code before any layer
    // operation could run.
    EXPECT_EQ(ZUVOVirtualSpaceImplCreate(8, const_cast<char *>("/dev/md2"), &space, nullptr, &set, buf, sizeof buf),
              -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_VSPACE_ERR_NO_IMPL);

    ZUVLCErrSet(0);
    // Loading one layer records its device in the set, while the walk over several layers leaves
    // the set as it was.
    EXPECT_EQ(ZUVOVirtualSpaceLayerLoadOne(ZUVO_VSPACE_FCACHE, &space, const_cast<char *>("/dev/drbd0"), nullptr,
                                           &set, buf, sizeof buf),
              0);
    EXPECT_STREQ(buf, "/dev/mapper/cache");
    EXPECT_EQ(Get("FCACHE"), "/dev/mapper/cache");
    // The fake sets no error code, so the one checked below must come from the load call itself.
    gAnswer["SNAPSHOT_ORG.Load"] = -1;
    EXPECT_EQ(ZUVOVirtualSpaceLayerLoadOne(ZUVO_VSPACE_SNAPSHOT_ORG, &space, const_cast<char *>("/dev/drbd0"),
                                           nullptr, &set, buf, sizeof buf),
              -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_SIGNAL_OR_TIMES);
    EXPECT_TRUE(SyslogContains("Failed to load [SNAPSHOT_ORG] on [/dev/drbd0]"));
    EXPECT_EQ(ZUVOVirtualSpaceLayerLoadOne(ZUVO_VSPACE_HA, nullptr, const_cast<char *>("/dev/md2"), nullptr, &set,
                                           buf, sizeof buf),
              -1);
    EXPECT_TRUE(SyslogContains("Bad Parameters, space(NULL), under(Not NULL), hash(Not NULL), hash content(Not NULL)"));

    gCalls.clear();
    // A failed delete keeps the layer in the set and reports its own device, as it is still the
    // one in use. A successful one reports the device below: /dev/drbd0 once FCACHE is gone, then
    // /dev/md2 once HA is gone.
    gAnswer["HA.Delete"] = -1;
    EXPECT_EQ(ZUVOVirtualSpaceImplDelete(ZUVO_VSPACE_HA, const_cast<char *>("/dev/drbd0"), &space, &set, buf,
                                         sizeof buf),
              -1);
    EXPECT_STREQ(buf, "/dev/drbd0");
    EXPECT_EQ(Get("HA"), "/dev/drbd0");
    EXPECT_TRUE(SyslogContains("Failed to delete [/dev/drbd0] of [/dev/md2]"));
    // Clears the answers but not gCalls, so the list compared at the end begins with the failed
    // delete.
    gAnswer.clear();
    EXPECT_EQ(ZUVOVirtualSpaceImplUnload(ZUVO_VSPACE_FCACHE, const_cast<char *>("/dev/mapper/cache"), &space, &set,
                                         buf, sizeof buf),
              0);
    EXPECT_STREQ(buf, "/dev/drbd0");
    EXPECT_EQ(ZUVOVirtualSpaceImplDelete(ZUVO_VSPACE_HA, const_cast<char *>("/dev/drbd0"), &space, &set, buf,
                                         sizeof buf),
              0);
    EXPECT_STREQ(buf, "/dev/md2");
    EXPECT_EQ(Get("HA") + Get("FCACHE"), "(none)(none)");
    EXPECT_EQ(gCalls, (Calls{"HA.Delete(/dev/drbd0,/dev/md2)", "FCACHE.Unload(/dev/mapper/cache)",
                             "HA.Delete(/dev/drbd0,/dev/md2)"}));
}

// The order of questions is fixed: IsSupported, ConfSearch, then CanDo2 for a load, and CanDo0 for
// a create only if the load was refused. The configuration argument is null, so ConfSearch is
// recorded without "config".
TEST_F(VSpaceStack, LoadOrCreateAndCheckedUnload)
{
    const VSPACE_LAYER_IMPL *fc = &kRows[2];
    gAnswer["FCACHE.ConfSearch"] = 1;
    gAnswer["FCACHE.CanDo2"] = 1;
    EXPECT_EQ(ZUVOVirtualSpaceLayerLoadOrCreate(fc, const_cast<char *>("/dev/drbd0"), &space, nullptr, &set,
                                                nullptr, 0),
              0);
    EXPECT_EQ(gCalls, (Calls{"FCACHE.IsSupported()", "FCACHE.ConfSearch()", "FCACHE.CanDo2(entry)",
                             "FCACHE.Load(/dev/drbd0,entry)"}));
    EXPECT_EQ(Get("FCACHE"), "/dev/mapper/cache");  // the operation's own output, with no buffer given

    gCalls.clear();
    // Refusing the load while allowing the create moves the call to its second choice. The new
    // device name shows that the result comes from Create.
    gAnswer["FCACHE.CanDo2"] = 0;
    gAnswer["FCACHE.CanDo0"] = 1;
    gDev["FCACHE"] = "/dev/mapper/cache_1";
    EXPECT_EQ(ZUVOVirtualSpaceLayerLoadOrCreate(fc, const_cast<char *>("/dev/drbd0"), &space, nullptr, &set, buf,
                                                sizeof buf),
              0);
    EXPECT_EQ(gCalls, (Calls{"FCACHE.IsSupported()", "FCACHE.ConfSearch()", "FCACHE.CanDo2(entry)",
                             "FCACHE.CanDo0(entry)", "FCACHE.Create(/dev/drbd0,entry)"}));
    EXPECT_STREQ(buf, "/dev/mapper/cache_1");
    gAnswer["FCACHE.Create"] = -7;
    EXPECT_EQ(ZUVOVirtualSpaceLayerLoadOrCreate(fc, const_cast<char *>("/dev/drbd0"), &space, nullptr, &set, buf,
                                                sizeof buf),
              -1);
    EXPECT_TRUE(SyslogContains("Failed to create layer [FCACHE] on device [/dev/drbd0] of space [/dev/md2], ret=-7"));
    // With load and create both refused the call fails, and CanDo0 as the last record shows that
    // Create was not tried.
    gAnswer["FCACHE.CanDo0"] = 0;
    gCalls.clear();
    EXPECT_EQ(ZUVOVirtualSpaceLayerLoadOrCreate(fc, const_cast<char *>("/dev/drbd0"), &space, nullptr, &set, buf,
                                                sizeof buf),
              -1);
    EXPECT_EQ(gCalls.back(), "FCACHE.CanDo0(entry)");
    // The fake turns this 1 into 0. Support is asked first, so no search or permission question
    // follows.
    gAnswer["FCACHE.IsSupported"] = 1;  // answers "not supported"
    gCalls.clear();
    EXPECT_EQ(ZUVOVirtualSpaceLayerLoadOrCreate(fc, const_cast<char *>("/dev/drbd0"), &space, nullptr, &set, buf,
                                                sizeof buf),
              -1);
    EXPECT_EQ(gCalls, Calls{"FCACHE.IsSupported()"});

    gCalls.clear();
    // CanDo3 has no answer yet, so it gives 0 and the unload is refused: the row's Unload is not
    // called and the set keeps the layer.
    EXPECT_EQ(ZUVOVirtualSpaceUnloadChecked(fc, const_cast<char *>("/dev/mapper/cache_1"), &space, set), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_VSPACE_ERR_NOT_ALLOWED);
    EXPECT_TRUE(SyslogContains("Not allow to to unload [FCACHE] on [/dev/md2] [0x0300 "));
    EXPECT_EQ(Get("FCACHE"), "/dev/mapper/cache_1");
    // The same call now passes the check, unloads, and removes the key. The list below holds two
    // CanDo3 records, the first from the refused attempt.
    gAnswer["FCACHE.CanDo3"] = 1;
    EXPECT_EQ(ZUVOVirtualSpaceUnloadChecked(fc, const_cast<char *>("/dev/mapper/cache_1"), &space, set), 0);
    EXPECT_EQ(Get("FCACHE"), "(none)");
    EXPECT_EQ(gCalls, (Calls{"FCACHE.CanDo3()", "FCACHE.CanDo3()", "FCACHE.Unload(/dev/mapper/cache_1)"}));
}

// A resize runs from the bottom up, because a layer can grow only after the device under it has.
// Each row gets its lower device from the set: /dev/md2 for HA, then /dev/drbd0 for SNAPSHOT_ORG.
// FCACHE is in the set but not in the requested bits, so it is left out.
TEST_F(VSpaceStack, ResizeAndChangeWalks)
{
    AllThree();
    EXPECT_EQ(ZUVOVirtualSpaceLayersResize(&space, ZUVO_VSPACE_HA | ZUVO_VSPACE_SNAPSHOT_ORG, set, buf, sizeof buf),
              0);
    EXPECT_EQ(gCalls, (Calls{"HA.Resize(/dev/md2)", "SNAPSHOT_ORG.Resize(/dev/drbd0)"}));
    EXPECT_STREQ(buf, "/dev/mapper/snap");
    // FCACHE has no Resize slot: the walk fails there instead of calling nothing.
    EXPECT_EQ(ZUVOVirtualSpaceLayersResize(&space, ZUVO_VSPACE_FCACHE, set, buf, sizeof buf), -1);
    EXPECT_TRUE(SyslogContains("Failed to online resize of flashcache on /dev/mapper/snap of space [/volume1]"));
    // Asking for a layer that the set does not hold is an error, not a layer to pass over.
    ZUVLCSzHashRemoveKey(set, "SNAPSHOT_ORG");
    EXPECT_EQ(ZUVOVirtualSpaceLayersResize(&space, ZUVO_VSPACE_SNAPSHOT_ORG, set, buf, sizeof buf), -1);
    EXPECT_TRUE(SyslogContains("vspace [SNAPSHOT_ORG] is not alive in space [/dev/md2]"));

    gCalls.clear();
    // Writable arrays, because the parameters are plain char pointers.
    char ref[] = "/volume2", uuid[] = "uuid", raid[] = "";
    // An empty Change slot is passed over and counts as success, in contrast to an empty Resize
    // slot, which fails the walk.
    EXPECT_EQ(ZUVOVirtualSpaceImplChange(&space, 1, ref, uuid, raid, ZUVO_VSPACE_HA | ZUVO_VSPACE_SNAPSHOT_ORG), 0);
    EXPECT_EQ(gCalls, Calls{});
    // A failing Change is logged but does not fail the call, which still returns 0.
    gAnswer["FCACHE.Change"] = -2;
    EXPECT_EQ(ZUVOVirtualSpaceImplChange(&space, 1, ref, uuid, raid, 7), 0);
    EXPECT_EQ(gCalls, Calls{"FCACHE.Change(/volume2)"});
    EXPECT_TRUE(SyslogContains("Failed to change on vspace [FCACHE] of space [/volume1]"));
}

TEST(VSpaceTableSlots, ConstantSlotsAndRefusalsOfTheRealTable)
{
    // One layer without Resize makes the whole mask fail. 7 includes the FCACHE bit and gives 0, 6
    // is the same mask without it and gives 1, and an empty mask has nothing to refuse.
    EXPECT_EQ(ZUVOVirtualSpaceImplCanResize(7), 0);
    EXPECT_EQ(ZUVOVirtualSpaceImplCanResize(6), 1);
    EXPECT_EQ(ZUVOVirtualSpaceImplCanResize(ZUVO_VSPACE_FCACHE), 0);
    EXPECT_EQ(ZUVOVirtualSpaceImplCanResize(0), 1);
    for (int type : {ZUVO_VSPACE_HA, ZUVO_VSPACE_SNAPSHOT_ORG}) {
        const VSPACE_LAYER_IMPL *row = ZUVOVirtualSpaceImplGet(type);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Change, nullptr);
        EXPECT_EQ(row->Reserved, nullptr);
        EXPECT_EQ(ZUVOVirtualSpaceImplConfigGet(type), nullptr);
        // A marker that must come back unchanged; it points at no object, so a row that followed
        // or freed it would crash here.
        void *cfg = reinterpret_cast<void *>(0x30);
        EXPECT_EQ(row->ConfigFree(cfg), cfg);
        VSPACE_CONFSEARCH_ARGS search = {nullptr, nullptr};
        EXPECT_EQ(ZUVOVirtualSpaceImplConfSearch(type, &search), nullptr);
        EXPECT_EQ(row->IsSupported(), 0);
    }
    int exists = 0;
    // The two rows differ on the same null argument: HA reports failure, while SNAPSHOT_ORG
    // succeeds and sets exists to 1.
    EXPECT_EQ(ZUVOVirtualSpaceImplGet(ZUVO_VSPACE_HA)->Stat(nullptr, &exists), -1);
    EXPECT_EQ(ZUVOVirtualSpaceImplGet(ZUVO_VSPACE_SNAPSHOT_ORG)->Stat(nullptr, &exists), 0);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(ZUVOVirtualSpaceImplGet(ZUVO_VSPACE_HA)->Init(), 0);
    const VSPACE_LAYER_IMPL *fc = ZUVOVirtualSpaceImplGet(ZUVO_VSPACE_FCACHE);
    EXPECT_EQ(fc->Init(), 0);
    EXPECT_EQ(fc->Resize, nullptr);
    EXPECT_EQ(fc->Reserved(), 1);
    EXPECT_EQ(ZUVOVirtualSpaceImplConfigGet(8), nullptr);
    // Nothing is compared; the test only needs the call to return when given a null configuration.
    ZUVOVirtualSpaceImplConfigFree(ZUVO_VSPACE_HA, nullptr);

    // The layers' own operations fail without what they stand on (no HA cluster, no SSD-cache support).
    SPACE_INFO space{};
    std::strcpy(space.szPath, "/dev/md2");
    ZUVLSZHASH *set = ZUVLCSzHashAlloc(1024);
    char buf[128];
    EXPECT_EQ(ZUVOVirtualSpaceImplCreate(ZUVO_VSPACE_HA, space.szPath, &space, nullptr, &set, buf, sizeof buf), -1);
    EXPECT_TRUE(SyslogContains("Failed to create layer on device [/dev/md2] of space [/dev/md2], ret=-1"));
    EXPECT_EQ(ZUVOVirtualSpaceLayerLoadOrCreate(fc, space.szPath, &space, nullptr, &set, buf, sizeof buf), -1);
    ZUVLCSzHashSetValue(&set, "SPACE", "/dev/md2");
    // The FCACHE row has no Resize slot, which by itself is enough to make this walk fail.
    EXPECT_EQ(ZUVOVirtualSpaceLayersResize(&space, ZUVO_VSPACE_FCACHE, set, buf, sizeof buf), -1);
    ZUVLCSzHashFree(set);
}

// The step returns whether to skip the current layer and updates two flags. With target 2 and
// layers visited as 4, 2, 1, stage 1 skips 4 and begins at 2; stage 2 runs 4 and 2 and skips 1;
// stage 3 skips 2 alone. The rows for 4 and 9 skip nothing and leave both flags as they were.
TEST(VSpaceStageStep, Stages)
{
    struct Case {
        int stage, current, target, started, passed;
        int skip, startedAfter, passedAfter;
    } cases[] = {
        {1, 4, 2, 0, 0, 1, 0, 0}, {1, 2, 2, 0, 0, 0, 1, 1},
        {2, 4, 2, 0, 0, 0, 0, 0}, {2, 2, 2, 0, 0, 0, 1, 0}, {2, 1, 2, 1, 0, 1, 1, 0},
        {3, 4, 2, 0, 0, 0, 0, 0}, {3, 2, 2, 0, 0, 1, 1, 0}, {3, 1, 2, 1, 0, 0, 1, 1},
        {4, 1, 2, 0, 0, 0, 0, 0}, {9, 1, 2, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Copies, because the step writes through the pointers. A starting value of 1 stands for
        // an earlier step that already met the target, as in the stage 2 row with layer 1.
        int started = c.started, passed = c.passed;
        EXPECT_EQ(ZUVOVirtualSpaceStageStep(c.stage, c.current, c.target, &started, &passed), c.skip) << c.stage;
        EXPECT_EQ(started, c.startedAfter) << c.stage << " " << c.current;
        EXPECT_EQ(passed, c.passedAfter) << c.stage << " " << c.current;
    }
    EXPECT_TRUE(SyslogContains("Unknown stage"));
}

}  // namespace
