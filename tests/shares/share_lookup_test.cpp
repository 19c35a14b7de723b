/*
 * These tests check the lookups that answer from a share's name or from a path, and the map file
 * that remembers shares under a name or a disk identifier. A test first lays out the model shares,
 * then calls a lookup and reads the error code straight after a failing call, before another call
 * can change it. The map tests write through ZUVOShareMapSet and look at the result twice: as raw
 * sections with MapSections and MapValue, and through ZUVOShareMapGet. Expansion units are
 * switched on only after the layout, because they change which shares belong in the map.
 */
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <strings.h>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/szlist.h"
#include "zuvoshares/share_lookup.h"

using namespace zuvo::test;

namespace {

constexpr char kMap[] = "/usr/zuvo/etc/share_right.map";

// Owner of one looked-up record. The destructor also runs when an ASSERT leaves the test early,
// and with a null p when a lookup gave nothing. A copy would hand the same pointer to
// ZUVOShareFree twice, so tests pass only &s.p around.
struct Share {
    ZUVOSHARE *p = nullptr;
    ~Share() { ZUVOShareFree(p); }
};

// Section names in the order the enumeration gives them, so a comparison with a fixed list also
// checks that order. A result of zero or below gives an empty vector.
std::vector<std::string> MapSections()
{
    ZUVLSZLIST *list = ZUVLCSzListAlloc(1024);
    std::vector<std::string> names;
    // The list goes in by address, so the pointer read and freed below is whatever the call left
    // there.
    if (ZUVLCFileEnumSection(kMap, &list) > 0) {
        for (int i = 0; i < list->nItem; ++i)
            names.push_back(ZUVLCSzListGet(list, i));
    }
    ZUVLCSzListFree(list);
    return names;
}

// The marker "<absent>" keeps a failed read apart from a key with an empty value. The returned
// string is built before the local buffer goes out of scope.
std::string MapValue(const char *section, const char *key)
{
    char value[256];
    return ZUVLCFileGetSectionValue(kMap, section, key, value, sizeof value) == 0 ? value : "<absent>";
}

void WithExpansionUnits()
{
    AddBiosDevice();
    SetBiosAnswer(zuvo::platform::kBiosEboxSupport, 1);
}

TEST(ShareLookup, GetPathAndFolderState)
{
    LayOutShareModel();
    Share s;
    // The lookup ignores case, and the record carries the stored spelling rather than the one
    // asked for.
    ASSERT_EQ(ZUVOShareGet("MUSIC", &s.p), 0);
    EXPECT_STREQ(s.p->szName, "music");
    EXPECT_EQ(ZUVOShareGet("nothing", &s.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x1400);
    EXPECT_EQ(ZUVOShareGet(nullptr, &s.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);

    char path[32];
    ASSERT_EQ(ZUVOSharePathGet("usbshare1-1", path, sizeof path), 0);
    EXPECT_STREQ(path, "/volumeUSB1/usbshare1-1");
    // "/volume1/music" needs 15 bytes with its terminator. Eight bytes would hold just "/volume",
    // so the call must fail instead of cutting. A size of 0 below is a bad argument and has a
    // different code from a buffer that is too short.
    char small[8];
    EXPECT_EQ(ZUVOSharePathGet("music", small, sizeof small), -1) << "a cut path would name another folder";
    EXPECT_EQ(ZUVLCErrGet(), 0x0100);
    EXPECT_EQ(ZUVOSharePathGet("music", path, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVOSharePathGet("nothing", path, sizeof path), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x1400);

    WriteFile("/volume1/file", "x");
    // 1 is an existing folder. 0 is a well-formed path with no folder there, including a plain
    // file and a path that runs through a file. -1 is a path that cannot name a share folder:
    // relative, the root alone, empty or null.
    const struct {
        const char *path;
        int state;
    } folders[] = {{"/volume1/music", 1},
                   {"/volume1/file", 0},
                   {"/volume1/none", 0},
                   {"/volume1/file/x", 0},
                   {"relative", -1},
                   {"/", -1},
                   {"", -1}};
    for (const auto &c : folders)
        EXPECT_EQ(ZUVOShareCheckFolderState(c.path), c.state) << c.path;
    EXPECT_EQ(ZUVOShareCheckFolderState(nullptr), -1);
}

TEST(ShareLookup, ShareThatHoldsAPath)
{
    LayOutShareModel();
    // A null share means that no share holds the path. The match goes by whole path components:
    // "/volume1/musicbox/a" begins with the text "/volume1/music" but is not inside that share.
    const struct {
        const char *path;
        const char *share;
    } cases[] = {
        {"/volume1/music", "music"},
        {"/volume1/music/a", "music"},
        {"/volume1/musicbox/a", nullptr},
        {"/volume1/homes/alice", "homes"},
        {"/volume2/homesick/x", "homesick"},
        {"/volume1", nullptr},
        {"/volumeUSB1/usbshare1-1/a/b", "usbshare1-1"},
        {"/tmp/x", nullptr},
    };
    for (const auto &c : cases) {
        Share s;
        const int r = ZUVOShareGetByAttrStr(c.path, ZUVO_SHARE_ATTR_PATH, &s.p);
        if (c.share == nullptr) {
            EXPECT_EQ(r, -1) << c.path;
            EXPECT_EQ(ZUVLCErrGet(), 0x1400) << c.path;
        } else {
            ASSERT_EQ(r, 0) << c.path;
            EXPECT_STREQ(s.p->szName, c.share) << c.path;
        }
    }
    Share s;
    EXPECT_EQ(ZUVOShareGetByAttrStr("/volume1/music", 2, &s.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVOShareGetByAttrStr(nullptr, 1, &s.p), -1);
    // The logged text is matched letter for letter, so these strings must change together with the
    // message.
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != szShareAttr)"));
    EXPECT_EQ(ZUVOShareDBGetByAttrStr(nullptr, "/volume1", 1, &s.p), -1);
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != pShareDb)"));
}

TEST(ShareLookup, RecycleBinPaths)
{
    LayOutShareModel();
    // A recycle bin counts directly below a share or directly below a user's home in "homes". A
    // domain user's home lies three levels down, so "@DH-CORP/12/bob/#recycle" is a bin while
    // "@DH-CORP/12/#recycle" is not, since "12" is no home.
    const struct {
        const char *path;
        int recycle;
    } cases[] = {
        {"/volume1/music/#recycle", 1},
        {"/volume1/music/#recycle/a.mp3", 1},
        {"/volume1/music/#recycleX", 0},
        {"/volume1/music/a/#recycle", 0},
        {"/volume1/music", 0},
        {"/volume1/homes/alice/#recycle/x", 1},
        {"/volume1/homes/alice/#recycle", 1},
        {"/volume1/homes/#recycle", 1},
        {"/volume1/homes/@DH-CORP/12/bob/#recycle", 1},
        {"/volume1/homes/@DH-CORP/12/#recycle", 0},
        {"/volume1/homes/alice/docs/#recycle", 0},
        {"/volume2/homesick/alice/#recycle", 0}, // no home share: its users' folders are ordinary folders
        {"/volume2/homesick/#recycle/x", 1},
        {"/tmp/#recycle", 0},
        {"volume1/music/#recycle", 0},
        {"/", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZUVOShareIsShareRecycle(c.path), c.recycle) << c.path;
    // Null gives the same 0 as an ordinary path; only the error code tells them apart.
    EXPECT_EQ(ZUVOShareIsShareRecycle(nullptr), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

TEST(ShareLookup, VolumeOfAPathAndKindOfAShare)
{
    LayOutShareModel();
    // An internal volume's root is one component, while a USB or SATA volume's root is two, so
    // "/volumeUSB1" alone would be too short an answer.
    const struct {
        const char *path;
        const char *root;
    } roots[] = {
        {"/volume1/music/a", "/volume1"},
        {"/volumeUSB1/usbshare1-1/photos", "/volumeUSB1/usbshare1-1"},
        {"/volumeSATA/satashare/x", "/volumeSATA/satashare"},
        {"/tmp/x", nullptr},
    };
    for (const auto &c : roots) {
        char buf[64] = "";
        const int r = ZUVOShareNamePathGet(c.path, buf, sizeof buf);
        if (c.root == nullptr) {
            EXPECT_EQ(r, -1) << c.path;
            EXPECT_EQ(ZUVLCErrGet(), 0xBE00) << c.path;
        } else {
            EXPECT_EQ(r, 0) << c.path;
            EXPECT_STREQ(buf, c.root) << c.path;
        }
    }
    char buf[8];
    EXPECT_EQ(ZUVOShareNamePathGet(nullptr, buf, sizeof buf), -1);
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != szSharePath)=[0]"));
    EXPECT_EQ(ZUVOShareNamePathGet("/volume1", nullptr, 8), -1);
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != szVolPath)"));
    EXPECT_EQ(ZUVOShareNamePathGet("/volume1", buf, 0), -1);
    EXPECT_TRUE(SyslogContains("Invaild Argument (0 < sizeVolPath)"));
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);

    // An unknown share answers 0 to both questions, just as an internal one does, so 0 does not
    // prove that the share exists.
    const struct {
        const char *share;
        int usb, sata;
    } kinds[] = {{"usbshare1-1", 1, 0}, {"satashare", 0, 1}, {"music", 0, 0}, {"nothing", 0, 0}};
    for (const auto &c : kinds) {
        EXPECT_EQ(ShareIsOnUsbVolume(c.share), c.usb) << c.share;
        EXPECT_EQ(ShareIsOnSataVolume(c.share), c.sata) << c.share;
    }
    EXPECT_EQ(ShareIsOnUsbVolume(nullptr), 0);

    int kind = -5;
    EXPECT_EQ(ShareIsReservedMapName("usbshare1-1", &kind), 1);
    EXPECT_EQ(kind & ZUVO_SHARE_RESERVED_USB, ZUVO_SHARE_RESERVED_USB);
    EXPECT_EQ(ShareIsReservedMapName("satashare", nullptr), 1);
    EXPECT_EQ(ShareIsReservedMapName("music", &kind), 0);
    EXPECT_EQ(ShareIsReservedMapName(nullptr, nullptr), 0);
    // This stays at the end: from here on "music" is reserved too, which would upset the check
    // above that expects 0.
    WithExpansionUnits();
    EXPECT_EQ(ShareIsReservedMapName("music", nullptr), 1);
}

TEST(ShareMap, InternalSharesStayOutWithoutExpansionUnits)
{
    LayOutShareModel();
    // Leaving an internal share out counts as success, and the map file is not even created.
    EXPECT_EQ(ZUVOShareMapSet("music", nullptr, nullptr), 0);
    EXPECT_FALSE(Exists(kMap));
    Share s;
    EXPECT_EQ(ZUVOShareMapGet("music", &s.p), 0) << "no map: not in the map";
    EXPECT_EQ(ZUVOShareMapSet("nothing", nullptr, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x2000);
    EXPECT_TRUE(SyslogContains("Failed to get nothing from /usr/zuvo/etc/smb.conf, ret=0"));
    EXPECT_EQ(ZUVOShareMapSet(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

TEST(ShareMap, ADiskShareUnderItsIdentifier)
{
    LayOutShareModel();
    // An identifier splits the entry in two: the section "GUID1|1" holds the record, and the
    // section "usbshare1-1" holds a guid that leads to it.
    ASSERT_EQ(ZUVOShareMapSet("usbshare1-1", nullptr, "GUID1|1"), 0);
    EXPECT_EQ(MapSections(), (std::vector<std::string>{"GUID1|1", "usbshare1-1"}));
    EXPECT_EQ(MapValue("GUID1|1", "display name"), "usbshare1-1");
    EXPECT_EQ(MapValue("GUID1|1", "path"), "/volumeUSB1/usbshare1-1");
    EXPECT_EQ(MapValue("usbshare1-1", "guid"), "GUID1|1");
    EXPECT_NE(ReadFile(kMap).find("\tguid=GUID1|1\n"), std::string::npos);

    Share s;
    // ZUVOShareMapGet answers 2 for a share found in the map that is also configured, 1 for one
    // known from the map alone, 0 for none and -1 for an error.
    EXPECT_EQ(ZUVOShareMapGet("GUID1|1", &s.p), 2) << "the share is in the cache too";
    EXPECT_EQ(ZUVLCErrGet(), 0x1300);
    ASSERT_NE(s.p, nullptr);
    EXPECT_STREQ(s.p->szName, "usbshare1-1");
    EXPECT_STREQ(s.p->szPath, "/volumeUSB1/usbshare1-1");
    EXPECT_EQ(ZUVOShareMapGet("usbshare1-1", &s.p), 2) << "the name leads to the identifier";
    EXPECT_STREQ(s.p->szName, "usbshare1-1");

    // The disk is gone; its settings are remembered.
    std::string conf = ModelSmbConf();
    // The erased length is the distance between the two headers, so "[usbshare1-1]" must come
    // before "[satashare]" in the model; otherwise the unsigned difference would wrap and the
    // erase would run to the end.
    conf.erase(conf.find("[usbshare1-1]"), conf.find("[satashare]") - conf.find("[usbshare1-1]"));
    WriteSmbConf(conf, 1500000100);
    EXPECT_EQ(ZUVOShareMapGet("GUID1|1", &s.p), 1);
    EXPECT_STREQ(s.p->szPath, "/volumeUSB1/usbshare1-1");
    EXPECT_EQ(ZUVOShareMapGet("GUID2|1", &s.p), 0);
}

TEST(ShareMap, AnIdentifierLearnedLaterAndAMediaIndexedShare)
{
    LayOutShareModel();
    ASSERT_EQ(ZUVOShareMapSet("satashare", nullptr, nullptr), 0);
    EXPECT_EQ(MapSections(), (std::vector<std::string>{"satashare"}));
    EXPECT_EQ(MapValue("satashare", "display name"), "satashare");
    // Learning the identifier moves the record out of the name's section, which keeps the guid but
    // no longer has a path.
    ASSERT_EQ(ZUVOShareMapSet("satashare", nullptr, "SATAGUID"), 0);
    EXPECT_EQ(MapSections(), (std::vector<std::string>{"SATAGUID", "satashare"}));
    EXPECT_EQ(MapValue("satashare", "guid"), "SATAGUID");
    EXPECT_EQ(MapValue("satashare", "path"), "<absent>");

    Share record;
    ASSERT_EQ(ZUVOShareGet("satashare", &record.p), 0);
    // The flag is set on this record in memory only. The later call without a record can therefore
    // keep "indexed" only by reading it back from the map.
    record.p->flags |= ZUVO_SHARE_MEDIAINDEX;
    ASSERT_EQ(ZUVOShareMapSet("satashare", record.p, nullptr), 0) << "the identifier is found through the name";
    EXPECT_EQ(MapSections(), (std::vector<std::string>{"SATAGUID", "satashare"}));
    EXPECT_EQ(MapValue("SATAGUID", "indexed"), "yes");
    ASSERT_EQ(ZUVOShareMapSet("satashare", nullptr, nullptr), 0);
    EXPECT_EQ(MapValue("SATAGUID", "indexed"), "yes") << "remembered from the map";
}

TEST(ShareMap, WithExpansionUnitsEveryShareIsInTheMap)
{
    LayOutShareModel();
    WithExpansionUnits();
    ZUVLSZLIST *list = ZUVLCSzListAlloc(1024);
    ASSERT_EQ(ZUVOShareEnum(&list, 0x307), 9);
    std::vector<std::string> names;
    for (int i = 0; i < list->nItem; ++i) {
        names.push_back(ZUVLCSzListGet(list, i));
        EXPECT_EQ(ZUVOShareMapSet(ZUVLCSzListGet(list, i), nullptr, nullptr), 0) << names.back();
    }
    ZUVLCSzListFree(list);
    std::vector<std::string> sections = MapSections();
    // Only the sections are sorted, ignoring case. The names stay as enumerated, so the comparison
    // also requires ZUVOShareEnum to list in that order.
    std::sort(sections.begin(), sections.end(),
              [](const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    EXPECT_EQ(sections, names);
    Share s;
    EXPECT_EQ(ZUVOShareMapGet("music", &s.p), 2);
    EXPECT_STREQ(s.p->szPath, "/volume1/music");

    // A rename: smb.conf already holds the new name when the map follows.
    std::string conf = ModelSmbConf();
    // Both headers are 7 characters long, and only the header changes: the share keeps its path
    // "/volume1/music".
    conf.replace(conf.find("[music]"), 7, "[tunes]");
    WriteSmbConf(conf, 1500000100);
    // A plain record, not a Share: its name and path point at string literals, which must never
    // reach ZUVOShareFree.
    ZUVOSHARE renamed{};
    renamed.szName = const_cast<char *>("tunes");
    renamed.szPath = const_cast<char *>("/volume1/music");
    renamed.fType = 1;
    renamed.flags = ZUVO_SHARE_MEDIAINDEX;
    // The first argument is the old name and the record carries the new one. The old section must
    // go, or "music" would still be found.
    ASSERT_EQ(ZUVOShareMapSet("music", &renamed, nullptr), 0);
    sections = MapSections();
    EXPECT_EQ(std::count(sections.begin(), sections.end(), "music"), 0);
    EXPECT_EQ(std::count(sections.begin(), sections.end(), "tunes"), 1);
    EXPECT_EQ(MapValue("tunes", "display name"), "tunes");
    EXPECT_EQ(MapValue("tunes", "indexed"), "yes");
    EXPECT_EQ(ZUVOShareMapGet("tunes", &s.p), 2);
    EXPECT_EQ(ZUVOShareMapGet("music", &s.p), 0);
}

// A hand-edited map: loops, dangling identifiers and sections without what a lookup needs are answered,
// never followed for ever.
TEST(ShareMap, OddMapSections)
{
    LayOutShareModel();
    WriteFile(kMap,
              "[loop1]\n\tguid=loop2\n[loop2]\n\tguid=loop1\n[self]\n\tguid=self\n[nokeys]\n"
              "[dangling]\n\tguid=nothing\n[nodisplay]\n\tpath=/volume1/x\n[emptyguid]\n\tguid=\n"
              "[badpath]\n\tdisplay name=bad\n\tpath=relative\n[fine]\n\tdisplay name=gone\n\tpath=/volume1/gone\n");
    // "loop1" leads to "loop2" and back, so it ends in an error, as does "self". A missing target
    // or missing keys mean "not in the map", 0. "badpath" has its keys but a relative path, from
    // which no record can be made, so it is an error.
    const struct {
        const char *key;
        int result;
    } cases[] = {{"loop1", -1},    {"self", -1},    {"nokeys", 0}, {"dangling", 0}, {"nodisplay", 0},
                 {"emptyguid", 0}, {"badpath", -1}, {"absent", 0}, {"fine", 1}};
    for (const auto &c : cases) {
        Share s;
        EXPECT_EQ(ZUVOShareMapGet(c.key, &s.p), c.result) << c.key;
        // A record is handed out only with a positive result. The fresh Share in this loop makes
        // sure that no earlier pointer hides a breach of that.
        EXPECT_EQ(s.p != nullptr, c.result > 0) << c.key;
    }
    EXPECT_TRUE(SyslogContains("Too many guid links from"));
    EXPECT_TRUE(SyslogContains("Failed to ShareAllocFromConf(bad), zuvoerr=0x9A00"));
    Share s;
    EXPECT_EQ(ZUVOShareMapGet("", &s.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVOShareMapGet("fine", nullptr), -1);
}

} // namespace
