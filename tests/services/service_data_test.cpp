/*
 * Exercises the service functions of zuvoservices/service.h against a file tree built for each
 * case: volumes, a share database and symbolic links under /var/services that tell where a service
 * keeps its data. A case usually plants data and a link, calls a function, then checks the return
 * value, the code from ZUVLCErrGet and what stands on disk afterwards. ZUVOServiceSettingGet fills
 * a ZUVO_SERVICE_INFO which the volume choice, the move and the removal take as input, so it runs
 * before them unless a case fills the struct by hand. Cases on the ServiceData fixture share its
 * layout; the plain TEST cases set up what they need themselves.
 */
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/extdisk_fixture.h"
#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "tests/support/shares_fixture.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvoservices/service.h"

using namespace zuvo::test;

namespace {

// Mount point of the USB volume. It lies two levels deep, unlike /volume1, so cutting a path at
// its second slash would give the wrong volume.
constexpr const char *kUsb = "/volumeUSB1/usbshare1-1";

// Reads the link itself without following it. A missing path and a path that is no link both give
// an empty string, so comparing with a real target also proves that the link exists.
std::string LinkOf(const std::string &path)
{
    // One byte is held back, so at most 255 bytes of a target are returned, well above the 64-byte
    // targets used below.
    char buf[256] = {};
    ssize_t n = ::readlink(path.c_str(), buf, sizeof(buf) - 1);
    // readlink writes no terminator, so the string is built from the returned length.
    return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

// Inode of the link, not of its target, because lstat does not follow links. It returns 0 when
// nothing is there.
ino_t LinkInode(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Plants a link directly, without the service functions, so that cases can also set up targets
// which ZUVOServiceLinkSet refuses. The target need not exist. A failed ASSERT leaves only this
// helper; the calling test goes on.
void Link(const std::string &target, const std::string &link)
{
    MakeDirs("/var/services");
    ::unlink(link.c_str());
    // symlink fails with EEXIST on an existing name, hence the unlink before it; this is what lets
    // a test call Link repeatedly for one service.
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
}

// Two internal volumes of the main unit, a USB volume, the ACL tool's stand-in, every service supported by
// key, and a share database that holds the web share as "Web".
class ServiceData : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddInternalVolumes({{1}, {2}}, 16 * kExtMiB);
        AddUsbDisk("sdq", 1);
        MountExtVolume("sdq1", kUsb, 16 * kExtMiB);
        SetDiskApplying("sdz", "init");
        InstallTool("/usr/zuvo/bin/zuvoacltool");
        for (const char *key : {"supportweb", "supportphoto", "netbkp", "support_download", "supportmediaservice",
                                "supportmysql", "supportsurveillance"}) {
            SetDefaultsKey(key, "yes");
        }
        WriteAccountFiles(SmallAccounts());
        WriteFile("/etc/group", "users:x:100:alice,admin\nadministrators:x:101:admin\n");
        // Made after the volumes are in place, since a mount on /volume1 would hide a folder
        // created earlier. The share is stored as "Web" while the service row is named "web", so
        // the cases also cover the difference in case.
        MakeDirs("/volume1/Web");
        WriteSmbConf("[global]\n\tsecurity=user\n[Web]\n\tpath=/volume1/Web\n", 1500000000);
    }
};

// One expected row of the service table, compared field by field with what ZUVOServiceSettingGet
// returns when no link is set.
struct Row {
    int id;
    const char *name;
    const char *link;
    // Decides the folder below the volume: 0 gives "@" plus the name, 1 the share's own folder, 2
    // "@database/" plus the name.
    int type;
    int supported; // with every key "yes"
    int flag;
    // Bit mask matched against the kind of a volume. 13 is 8 + 4 + 1, so download accepts a volume
    // of kind 4, while a mask of 1 accepts kind 1 but not 4.
    int kinds;
};
// The link cannot be derived from the name: row 8 is "spool" but its link is
// /var/services/printer. The ids run from 1 to 11 without a gap, which makes 0 and 12 the nearest
// invalid ones.
constexpr Row kRows[] = {
    {1, "web", "/var/services/web", 1, 1, 1, 1},
    {2, "photo", "/var/services/photo", 1, 1, 1, 1},
    {3, "NetBackup", "/var/services/NetBackup", 1, 1, 1, 1},
    {4, "download", "/var/services/download", 0, 1, 1, 13},
    {5, "video", "/var/services/video", 1, 1, 1, 1},
    {6, "music", "/var/services/music", 1, 1, 1, 1},
    {7, "mysql", "/var/services/mysql", 2, 1, 1, 1},
    {8, "spool", "/var/services/printer", 0, 1, 0, 1},
    {9, "surveillance", "/var/services/surveillance", 1, 1, 1, 1},
    {10, "homes", "/var/services/homes", 1, 1, 0, 1},
    {11, "pgsql", "/var/services/pgsql", 2, 1, 1, 1},
};

// The get answers 0 for a known service without a link, 1 for one whose link leads to a folder,
// and -1 on an error. Here no link exists yet, so each row has to answer 0 with linked at 0.
TEST_F(ServiceData, SettingOfEveryRow)
{
    for (const Row &r : kRows) {
        SCOPED_TRACE(r.name);
        ZUVO_SERVICE_INFO info = {};
        EXPECT_EQ(ZUVOServiceSettingGet(r.id, &info), 0);
        EXPECT_EQ(info.id, r.id);
        EXPECT_STREQ(info.name, r.name);
        EXPECT_STREQ(info.linkPath, r.link);
        EXPECT_EQ(info.shareType, r.type);
        EXPECT_EQ(info.supported, r.supported);
        EXPECT_EQ(info.serviceFlag, r.flag);
        EXPECT_EQ(info.volumeKindMask, r.kinds);
        EXPECT_EQ(info.fsTypeMask, 0);
        EXPECT_EQ(info.linked, 0);
    }
    ZUVO_SERVICE_INFO info = {};
    ASSERT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_WEB, &info), 0);
    // The folder takes its spelling from the share database, not from the row name "web".
    EXPECT_STREQ(info.folder, "Web");
    ASSERT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_MYSQL, &info), 0);
    EXPECT_STREQ(info.folder, "@database/mysql");
    ASSERT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_PRINTER, &info), 0);
    EXPECT_STREQ(info.folder, "@spool");
    for (int id : {0, 12}) {
        EXPECT_EQ(ZUVOServiceSettingGet(id, &info), -1);
        EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    }
    EXPECT_EQ(ZUVOServiceSettingGet(1, nullptr), -1);
}

TEST_F(ServiceData, SettingFollowsTheLink)
{
    // The targets for mysql and download are made, the one for printer is not, so both live and
    // dangling links are covered.
    MakeDirs("/volume2/@database/mysql");
    Link("/volume2/@database/mysql", "/var/services/mysql");
    MakeDirs(std::string(kUsb) + "/@download");
    Link(std::string(kUsb) + "/@download", "/var/services/download");
    Link("/volume1/@gone", "/var/services/printer");
    ZUVO_SERVICE_INFO info = {};
    EXPECT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_MYSQL, &info), 1);
    EXPECT_EQ(info.linked, 1);
    EXPECT_STREQ(info.linkTarget, "/volume2/@database/mysql");
    EXPECT_STREQ(info.volume, "/volume2");
    EXPECT_EQ(info.onExternal, 0);
    EXPECT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_DOWNLOAD, &info), 1);
    EXPECT_STREQ(info.volume, kUsb);
    EXPECT_EQ(info.onExternal, 1);
    // A dangling link counts as not linked, yet the volume is still taken from its target. The
    // struct is reused from the calls above, so linked has to be written back to 0 rather than
    // left alone.
    EXPECT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_PRINTER, &info), 0);
    EXPECT_EQ(info.linked, 0);
    EXPECT_STREQ(info.volume, "/volume1");
}

// Links that are no links or whose targets do not fit are refused with their codes, and no target is ever used
// cut.
TEST_F(ServiceData, BadLinks)
{
    // A plain file in the link's place is an error, not "no link", and the set below must refuse
    // as well instead of replacing the file.
    WriteFile("/var/services/web", "a plain file");
    ZUVO_SERVICE_INFO info = {};
    EXPECT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_WEB, &info), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xE200);
    EXPECT_EQ(ZUVOServiceSet(ZUVO_SERVICE_WEB, "/volume1"), -1);
    EXPECT_EQ(ReadFile("/var/services/web"), "a plain file");

    // 51 bytes may be a cut 60-byte target: refused.
    const std::string longTarget = "/volume1/@download" + std::string(51 - 18, 'x');
    // "/volume1/@download" has 18 characters, so 33 more make 51. A buffer of 52 has room for just
    // 51 characters and a terminator, and a read that fills it cannot tell a whole target from a
    // cut one.
    MakeDirs(longTarget);
    Link(longTarget, "/var/services/download");
    char target[52];
    char volume[52];
    // Cleared so that ENAMETOOLONG below can only come from this call.
    errno = 0;
    EXPECT_EQ(ZUVOServiceVolumeGetByLink("/var/services/download", target, 52, volume, 52), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x8000);
    EXPECT_EQ(errno, ENAMETOOLONG);
    // The buffer was never initialised, so an empty string here shows that the function clears it
    // on refusal.
    EXPECT_STREQ(target, "");
    EXPECT_TRUE(SyslogContains("szLinkPath = /var/services/download ,link value =  , errno=File name too long"));
    const std::string fits = "/volume1/@download" + std::string(50 - 18, 'x');
    MakeDirs(fits);
    Link(fits, "/var/services/download");
    // 50 characters leave one byte of the room unused, which proves that the target was read
    // whole. It is the longest length accepted with this buffer.
    EXPECT_EQ(ZUVOServiceVolumeGetByLink("/var/services/download", target, 52, volume, 52), 1);
    EXPECT_EQ(target, fits);
    EXPECT_STREQ(volume, "/volume1");

    // A missing link is a normal answer of 0. An empty link path or a buffer size of 0 is a bad
    // argument and gives -1.
    EXPECT_EQ(ZUVOServiceVolumeGetByLink("/var/services/none", target, 52, volume, 52), 0);
    EXPECT_EQ(ZUVOServiceVolumeGetByLink("", target, 52, volume, 52), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVOServiceVolumeGetByLink("/var/services/none", target, 0, volume, 52), -1);
}

// A set bit in the mask rules a file system type out: 1 means excluded, 0 usable and -1 a type
// that is not accepted at all.
TEST(ServiceVolumeTypeMatch, Codes)
{
    struct Case {
        int fs;
        int mask;
        int expected;
    };
    // 0x1F7 has bits 0 to 8 set except bit 3, so type 3 passes and type 2 is excluded. Type 7
    // gives -1 although its bit is set. A mask of 0 answers 0 whatever the type, as the 9 shows.
    const Case cases[] = {{2, 0, 0}, {9, 0, 0}, {3, 0x1F7, 0}, {2, 0x1F7, 1}, {7, 0x1F7, -1}, {-1, 1, -1}, {0, 1, 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(ZUVOServiceVolumeTypeMatch(c.fs, c.mask), c.expected) << c.fs << " " << c.mask;
    }
}

// Builds one node of a volume list, by default mounted and writable. pNext starts as null, so a
// node is a list of one until the caller chains it. The nodes are locals of the test and are
// linked by address, so they must outlive the calls that walk the list.
ZUVOVOLINFOLIST Vol(const char *path, int kind, int fs = 2, int mounted = 1, int writable = 1)
{
    ZUVOVOLINFOLIST v = {};
    std::snprintf(v.szVolPath, sizeof(v.szVolPath), "%s", path);
    v.kind = kind;
    v.fsId = fs;
    v.mounted = mounted;
    v.writable = writable;
    return v;
}

// Existing data wins; otherwise the first volume of the list that qualifies.
TEST_F(ServiceData, VolumeChoice)
{
    // The list runs from a read-only internal volume over USB to /volume2, so each choice below
    // has to pass over something or stop early for a reason.
    ZUVOVOLINFOLIST ro = Vol("/volume1", 1, 2, 1, 0);
    ZUVOVOLINFOLIST usb = Vol(kUsb, 4);
    ZUVOVOLINFOLIST v2 = Vol("/volume2", 1);
    ro.pNext = &usb;
    usb.pNext = &v2;
    ZUVO_SERVICE_INFO info = {};
    ASSERT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_MYSQL, &info), 0);
    char volume[64];
    // mysql has kind mask 1: /volume1 fits the kind but is not writable, USB has kind 4 and 1 & 4
    // is 0, so /volume2 is left.
    EXPECT_EQ(ZUVOServiceNewVolumeDecide(&ro, &info, volume, sizeof(volume)), 1);
    EXPECT_STREQ(volume, "/volume2");
    ASSERT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_DOWNLOAD, &info), 0);
    // download has mask 13, and 13 & 4 is not 0, so the USB volume qualifies and wins by standing
    // earlier in the list.
    EXPECT_EQ(ZUVOServiceNewVolumeDecide(&ro, &info, volume, sizeof(volume)), 1);
    EXPECT_STREQ(volume, kUsb);
    // Once the folder exists on /volume2, that volume beats the USB volume standing before it.
    // Otherwise a service could be set up empty beside its existing data.
    MakeDirs("/volume2/@download");
    EXPECT_EQ(ZUVOServiceDataVolumeSearch(&ro, &info, volume, sizeof(volume)), 1);
    EXPECT_EQ(ZUVOServiceNewVolumeDecide(&ro, &info, volume, sizeof(volume)), 1);
    EXPECT_STREQ(volume, "/volume2");
    // The mounted volumes when no list is given; the web share's volume by its path.
    EXPECT_EQ(ZUVOServiceNewVolumeDecideEx(&info, volume, sizeof(volume)), 1);
    EXPECT_STREQ(volume, "/volume2");
    ASSERT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_WEB, &info), 0);
    EXPECT_EQ(ZUVOServiceDataVolumeSearch(nullptr, &info, volume, sizeof(volume)), 1);
    EXPECT_STREQ(volume, "/volume1");

    // Nothing qualifies: 0x8300.
    ZUVOVOLINFOLIST only = Vol(kUsb, 4);
    ASSERT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_MYSQL, &info), 0);
    // Finding no volume is answered with 0 and a code, while a null info is a failure with -1, so
    // callers have to tell the two apart.
    EXPECT_EQ(ZUVOServiceNewVolumeDecide(&only, &info, volume, sizeof(volume)), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x8300);
    EXPECT_EQ(ZUVOServiceNewVolumeDecide(&only, nullptr, volume, sizeof(volume)), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

// A volume whose space spans the main unit and an expansion unit takes no new service folder, unless the model
// supports such spaces.
TEST(ServiceNewVolumeCheck, SpaceAcrossUnits)
{
    AddInternalVolumes({{1}});
    AddScsiHost(3, {{"zuvo_device_list", "/dev/sdea,/dev/sdeb"}});
    // md4 joins sdd5 with sdea5, and sdea is in the device list of host 3. That makes the space
    // behind /volume3 span two units.
    AddRaid(MdArray(4, "raid1", 2, {{"sdd5", "in_sync", "0"}, {"sdea5", "in_sync", "1"}}));
    std::string map = ReadFile("/tmp/space/space_mapping.xml");
    // The new space goes in just before the closing tag, which keeps the entries already written
    // for /volume1.
    map.insert(map.find("</spaces>"),
               "<space path=\"/dev/md4\" reference=\"/volume3\" ><device><raid path=\"/dev/md4\" "
               "uuid=\"uuid-of-md4\" level=\"raid1\" version=\"1.2\"></raid></device><reference><volume "
               "path=\"/volume3\" dev_path=\"/dev/md4\"></volume></reference></space>\n");
    WriteFile("/tmp/space/space_mapping.xml", map);
    ZUVOVOLINFOLIST v1 = Vol("/volume1", 1);
    ZUVOVOLINFOLIST v3 = Vol("/volume3", 1);
    ZUVOVOLINFOLIST v9 = Vol("/volume9", 1);
    ZUVOVOLINFOLIST usb = Vol(kUsb, 4);
    EXPECT_EQ(ZUVOServiceNewVolumeCheck(&v1), 1);
    EXPECT_EQ(ZUVOServiceNewVolumeCheck(&v3), 0);
    EXPECT_TRUE(SyslogContains("Space container type is 1"));
    // A volume of kind 1 that is missing from the space mapping is refused, since its space cannot
    // be looked up. The USB volume below has no entry either but is accepted.
    EXPECT_EQ(ZUVOServiceNewVolumeCheck(&v9), 0);
    EXPECT_TRUE(SyslogContains("Failed to get space /volume9 info"));
    EXPECT_EQ(ZUVOServiceNewVolumeCheck(&usb), 1);
    // The choice passes over it.
    v3.pNext = &v1;
    // Filled by hand instead of through the get. Both masks stay 0, which excludes neither volume
    // here, so only the check of the space can make the choice skip /volume3.
    ZUVO_SERVICE_INFO info = {};
    info.id = ZUVO_SERVICE_MYSQL;
    info.shareType = 2;
    std::snprintf(info.folder, sizeof(info.folder), "@database/mysql");
    char volume[64];
    EXPECT_EQ(ZUVOServiceNewVolumeDecide(&v3, &info, volume, sizeof(volume)), 1);
    EXPECT_STREQ(volume, "/volume1");
    // The same volume that was refused above is now accepted, so the answer has to follow the key
    // within one process.
    SetDefaultsKey("supportraidcross", "yes");
    EXPECT_EQ(ZUVOServiceNewVolumeCheck(&v3), 1);
}

TEST_F(ServiceData, SetOnTheVolumeItIsOnTouchesNothing)
{
    WriteFile("/volume1/@download/f", "x");
    Link("/volume1/@download", "/var/services/download");
    // Comparing targets would not reveal a link that was removed and made again with the same
    // text; the inode tells whether the link was left alone.
    ino_t before = LinkInode("/var/services/download");
    EXPECT_EQ(ZUVOServiceSet(ZUVO_SERVICE_DOWNLOAD, "/volume1"), 0);
    EXPECT_EQ(LinkInode("/var/services/download"), before);
    EXPECT_EQ(ReadFile("/volume1/@download/f"), "x");
}

TEST_F(ServiceData, FirstSetMakesTheFolderAndTheLink)
{
    ::rmdir("/var/services");
    // No volume is passed, so the function picks one itself: /volume1, the first that qualifies.
    // /var/services was removed above, so the call has to create that folder too.
    EXPECT_EQ(ZUVOServiceShareSet(ZUVO_SERVICE_PRINTER), 0);
    EXPECT_EQ(LinkOf("/var/services/printer"), "/volume1/@spool");
    struct stat st;
    ASSERT_EQ(::stat("/volume1/@spool", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    ASSERT_EQ(::stat("/var/services", &st), 0);
    // The mask 07777 keeps the setuid, setgid and sticky bits in the comparison, so none of them
    // may be set either.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(ZUVOServiceShareSetByName("pgsql"), 0);
    EXPECT_EQ(LinkOf("/var/services/pgsql"), "/volume1/@database/pgsql");
    // The lookup by name is case-sensitive: "pgsql" is found, "Pgsql" is not.
    EXPECT_EQ(ZUVOServiceShareSetByName("Pgsql"), -1);
    EXPECT_EQ(ZUVOServiceShareSetByName(nullptr), -1);
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != szShareName)=[0]"));
    // The web share stands in smb.conf: nothing is created, the link names it as stored.
    EXPECT_EQ(ZUVOServiceSet(ZUVO_SERVICE_WEB, "/volume1"), 0);
    EXPECT_EQ(LinkOf("/var/services/web"), "/volume1/Web");
}

// A folder of links writable by everyone lets anyone repoint what root moves and removes.
TEST_F(ServiceData, LinksFolderIsRootsAlone)
{
    MakeDirs("/var/services", 0777);
    // The mode given when a folder is created is reduced by the umask, so chmod is needed to get a
    // real 0777.
    ASSERT_EQ(::chmod("/var/services", 0777), 0);
    // Nothing in this test makes /volume1/@spool, so setting a link does not need its target to
    // exist beforehand.
    EXPECT_EQ(ZUVOServiceLinkSet(ZUVO_SERVICE_PRINTER, "/volume1/@spool"), 0);
    struct stat st;
    ASSERT_EQ(::stat("/var/services", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    RemoveTree("/var/services");
    WriteFile("/var/services", "a file in the way");
    // A plain file in place of the links folder is replaced by a folder, while a plain file in
    // place of a single link is refused, as BadLinks shows.
    EXPECT_EQ(ZUVOServiceLinkSet(ZUVO_SERVICE_PRINTER, "/volume1/@spool"), 0);
    EXPECT_EQ(LinkOf("/var/services/printer"), "/volume1/@spool");
    EXPECT_EQ(ZUVOServiceLinkSet(ZUVO_SERVICE_PRINTER, ""), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVOServiceLinkRemove(ZUVO_SERVICE_PRINTER), 0);
    EXPECT_FALSE(Exists("/var/services/printer"));
    // Removing a link that is already gone succeeds, so callers need not check for it first.
    EXPECT_EQ(ZUVOServiceLinkRemove(ZUVO_SERVICE_PRINTER), 0);
}

TEST_F(ServiceData, ShareRenameRelinks)
{
    Link("/volume1/Web", "/var/services/web");
    // Both names belong to services here, so one call drops the link of the old service and sets
    // that of the new one.
    EXPECT_EQ(ZUVOServiceShareUpdate("web", "photo", "/volume2/photo"), 0);
    EXPECT_FALSE(Exists("/var/services/web"));
    EXPECT_EQ(LinkOf("/var/services/photo"), "/volume2/photo");
    // Neither "docs" nor "other" is a service, so there is nothing to relink, and that is a
    // success rather than an error.
    EXPECT_EQ(ZUVOServiceShareUpdate("docs", "other", "/volume2/other"), 0);
    EXPECT_EQ(ZUVOServiceShareUpdate(nullptr, "photo", "/volume2/photo"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

// A link whose target a read cannot take whole used to block every later get, remove and set of the service.
TEST_F(ServiceData, LongLinkTargetsAreRefusedAndLinksStayManageable)
{
    const std::string base = "/volume1/@download";
    MakeDirs(base);
    Link(base, "/var/services/download");
    // 51 is the shortest refused length and 64 lies clearly beyond it. The set has to check the
    // length before it removes the old link, or a refusal would leave the service unlinked.
    for (size_t len : {51, 64}) {
        const std::string target = base + std::string(len - base.size(), 'x');
        MakeDirs(target);
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOServiceLinkSet(ZUVO_SERVICE_DOWNLOAD, target.c_str()), -1) << len;
        EXPECT_EQ(ZUVLCErrGet(), 0x0D00) << len;
        EXPECT_EQ(LinkOf("/var/services/download"), base) << "the link is left as it was";
    }
    const std::string fits = base + std::string(50 - base.size(), 'y');
    MakeDirs(fits);
    ASSERT_EQ(ZUVOServiceLinkSet(ZUVO_SERVICE_DOWNLOAD, fits.c_str()), 0);
    ZUVO_SERVICE_INFO info = {};
    EXPECT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_DOWNLOAD, &info), 1);
    // The longest accepted target has to come back whole from the get, so the limit for setting
    // and the limit for reading agree.
    EXPECT_EQ(info.linkTarget, fits);

    // A link of an older release that no read takes whole: removed and set again by the link's own path.
    const std::string planted = base + std::string(64 - base.size(), 'x');
    // Planted directly, because ZUVOServiceLinkSet would refuse 64 characters. The get fails on
    // it, so set and remove must work without reading the old target first.
    Link(planted, "/var/services/download");
    EXPECT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_DOWNLOAD, &info), -1);
    EXPECT_EQ(ZUVOServiceLinkSet(ZUVO_SERVICE_DOWNLOAD, base.c_str()), 0);
    EXPECT_EQ(LinkOf("/var/services/download"), base);
    Link(planted, "/var/services/download");
    EXPECT_EQ(ZUVOServiceLinkRemove(ZUVO_SERVICE_DOWNLOAD), 0);
    EXPECT_FALSE(Exists("/var/services/download"));
    EXPECT_EQ(ZUVOServiceLinkRemove(0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVOServiceLinkSet(12, base.c_str()), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);

    // A share renamed into a long nested folder: the service is left unlinked, and can be set up again.
    Link("/volume1/Web", "/var/services/web");
    // The fixed parts have 31 and 6 characters, 37 together, so 27 times "n" brings the path to
    // 64.
    const std::string nested = "/volume2/projects/archive/2026/" + std::string(64 - 37, 'n') + "/photo";
    ASSERT_EQ(nested.size(), 64u);
    MakeDirs(nested);
    // The update reports 0 although the new link was refused; the failure shows only in the log.
    // The old link is gone by then, because the share it named has moved.
    EXPECT_EQ(ZUVOServiceShareUpdate("web", "photo", nested.c_str()), 0);
    EXPECT_FALSE(Exists("/var/services/web"));
    EXPECT_FALSE(Exists("/var/services/photo"));
    EXPECT_TRUE(SyslogContains("Failed to execute ZUVOServiceLinkSet , SERV_SHARE_ID : 2"));
    EXPECT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_PHOTO, &info), 0);
    EXPECT_EQ(ZUVOServiceLinkRemove(ZUVO_SERVICE_PHOTO), 0);
    EXPECT_EQ(ZUVOServiceSet(ZUVO_SERVICE_PHOTO, "/volume2"), 0) << std::hex << ZUVLCErrGet();
    EXPECT_EQ(LinkOf("/var/services/photo"), "/volume2/photo");
}

// The data folder is made only on a volume root, and a shared folder only where its share is.
TEST_F(ServiceData, SetRefusesWhatIsNoVolumeOfTheService)
{
    // A volume has to be named exactly by its root: a folder below it, a trailing slash and a
    // volume name deeper in the tree are all refused.
    for (const char *volume : {"/etc", "/volume1/sub", "/volume1/", "/tmp/volume1"}) {
        SCOPED_TRACE(volume);
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOServiceSet(ZUVO_SERVICE_DOWNLOAD, volume), -1);
        EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
        EXPECT_FALSE(Exists(std::string(volume) + "/@download"));
        EXPECT_FALSE(Exists("/var/services/download"));
    }
    // The web share stands on volume 1: linking the service to volume 2 would name a missing folder.
    EXPECT_EQ(ZUVOServiceSet(ZUVO_SERVICE_WEB, "/volume2"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_FALSE(Exists("/var/services/web"));
    // The same refusal is repeated with a link in place, which must survive it unchanged.
    Link("/volume1/Web", "/var/services/web");
    EXPECT_EQ(ZUVOServiceSet(ZUVO_SERVICE_WEB, "/volume2"), -1);
    EXPECT_EQ(LinkOf("/var/services/web"), "/volume1/Web");
    EXPECT_FALSE(Exists("/volume2/Web"));
    EXPECT_EQ(ZUVOServiceSet(ZUVO_SERVICE_WEB, "/volume1"), 0);
    // Shows that the refusals above come from the paths: the same service accepts the root of a
    // mounted volume.
    EXPECT_EQ(ZUVOServiceSet(ZUVO_SERVICE_DOWNLOAD, "/volume2"), 0);
    EXPECT_EQ(LinkOf("/var/services/download"), "/volume2/@download");
}

// A volume path whose volume is not mounted names a folder of the system partition: nothing is made or moved
// there, and data that lives on a mounted volume stays where it is.
TEST_F(ServiceData, SetRefusesAVolumeThatIsNotMounted)
{
    // Each path is tried with and without its folder, since a folder standing at the mount point
    // must not be taken for a mounted volume.
    struct Case {
        const char *volume;
        bool folderStands; // the mount point is there, its volume is not
    } cases[] = {
        {"/volume7", false},
        {"/volume7", true},
        {"/volumeUSB9/usbshare", false},
        {"/volumeUSB9/usbshare", true},
    };
    WriteFile("/volume1/@download/f", "dl");
    Link("/volume1/@download", "/var/services/download");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.volume) + (c.folderStands ? ", folder stands" : ""));
        // Clears the folders of the round before, so that the checks below see only what this
        // round made.
        RemoveTree("/volume7");
        RemoveTree("/volumeUSB9");
        if (c.folderStands) {
            MakeDirs(c.volume);
        }
        // download already has data and a link, so its set would be a move; printer has neither,
        // so its set would be a first setup. Both ways have to refuse.
        for (int id : {ZUVO_SERVICE_DOWNLOAD, ZUVO_SERVICE_PRINTER}) {
            ZUVLCErrSet(0);
            EXPECT_EQ(ZUVOServiceSet(id, c.volume), -1);
            EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
        }
        EXPECT_FALSE(Exists(std::string(c.volume) + "/@download"));
        EXPECT_FALSE(Exists(std::string(c.volume) + "/@spool"));
        // The refused calls neither create the mount point nor remove it.
        EXPECT_EQ(Exists(c.volume), c.folderStands);
        EXPECT_EQ(ReadFile("/volume1/@download/f"), "dl");
        EXPECT_EQ(LinkOf("/var/services/download"), "/volume1/@download");
        EXPECT_FALSE(Exists("/var/services/printer"));
    }
}

struct MoveCase {
    const char *name;
    int id;
    const char *from;
    const char *to;
    const char *folder; // below the volume
};

// The data moves and the link follows; the old folder is gone; nothing stays staged.
TEST_F(ServiceData, DataMovesBetweenVolumes)
{
    // The rows form a chain for each service: /volume1 to /volume2, then USB, then back to
    // /volume1. A row finds its data where the row before it left it, so they cannot be reordered
    // or run alone, and a failed set ends the test.
    const MoveCase cases[] = {
        {"hidden, internal", ZUVO_SERVICE_DOWNLOAD, "/volume1", "/volume2", "@download"},
        {"hidden, to USB", ZUVO_SERVICE_DOWNLOAD, "/volume2", kUsb, "@download"},
        {"hidden, back from USB", ZUVO_SERVICE_DOWNLOAD, kUsb, "/volume1", "@download"},
        {"database, internal", ZUVO_SERVICE_MYSQL, "/volume1", "/volume2", "@database/mysql"},
        {"database, to USB", ZUVO_SERVICE_MYSQL, "/volume2", kUsb, "@database/mysql"},
        {"database, back from USB", ZUVO_SERVICE_MYSQL, kUsb, "/volume1", "@database/mysql"},
    };
    WriteFile("/volume1/@download/sub/f", "dl");
    WriteFile("/volume1/@database/mysql/ibdata", "db", 0600);
    // A share named like the database: the staging of the database move must not touch it.
    WriteFile("/volume2/@tmp/mysql/theirs", "keep");
    for (const MoveCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string from = std::string(c.from) + "/" + c.folder;
        const std::string to = std::string(c.to) + "/" + c.folder;
        Link(from, std::string("/var/services/") + (c.id == ZUVO_SERVICE_MYSQL ? "mysql" : "download"));
        ASSERT_EQ(ZUVOServiceSet(c.id, c.to), 0);
        EXPECT_FALSE(Exists(from));
        if (c.id == ZUVO_SERVICE_MYSQL) {
            EXPECT_EQ(ReadFile(to + "/ibdata"), "db");
            EXPECT_EQ(LinkOf("/var/services/mysql"), to);
        } else {
            EXPECT_EQ(ReadFile(to + "/sub/f"), "dl");
            EXPECT_EQ(LinkOf("/var/services/download"), to);
        }
        // After every move each volume's @tmp has to be free of leftovers. The one entry allowed
        // is the folder planted on /volume2 above.
        for (const std::string vol : {"/volume1", "/volume2", kUsb}) {
            for (const std::string &e : Exists(vol + "/@tmp") ? ListDir(vol + "/@tmp") : std::vector<std::string>{}) {
                EXPECT_EQ(vol + "/@tmp/" + e, "/volume2/@tmp/mysql");
            }
        }
    }
    EXPECT_EQ(ReadFile("/volume2/@tmp/mysql/theirs"), "keep");
    // The moves keep owners (a copy's default owner is 1024:100).
    EXPECT_FALSE(SyslogContains("failed to fchown destination to uid=1024"));
}

TEST_F(ServiceData, DatabaseOnAReadOnlyVolumeIsCopiedAndKept)
{
    WriteFile("/volume1/@database/mysql/ibdata", "db");
    Link("/volume1/@database/mysql", "/var/services/mysql");
    // Remounted only after the data is written. The source can be read but not removed, so the
    // change has to copy, keep the old folder and still report success.
    ASSERT_EQ(::mount(nullptr, "/volume1", nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    ZUVO_SERVICE_INFO info = {};
    // The change takes the place of the old data from info, so the get has to fill it first.
    ASSERT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_MYSQL, &info), 1);
    MakeDirs("/volume2/@database/mysql");
    EXPECT_EQ(ZUVOServiceVolumeChange(&info, "/volume2"), 0);
    EXPECT_EQ(ReadFile("/volume2/@database/mysql/ibdata"), "db");
    EXPECT_EQ(ReadFile("/volume1/@database/mysql/ibdata"), "db");
}

// A copy tool that fails, even after writing, keeps the old data and leaves no staged copy.
TEST_F(ServiceData, FailedDatabaseCopyKeepsTheOldData)
{
    WriteFile("/volume1/@database/mysql/ibdata", "db");
    Link("/volume1/@database/mysql", "/var/services/mysql");
    InstallScriptTool("/bin/cp", "/usr/bin/cp \"$@\"; exit 1");
    EXPECT_EQ(ZUVOServiceSet(ZUVO_SERVICE_MYSQL, "/volume2"), -1);
    EXPECT_EQ(ReadFile("/volume1/@database/mysql/ibdata"), "db");
    EXPECT_EQ(LinkOf("/var/services/mysql"), "/volume1/@database/mysql");
    EXPECT_TRUE(ListDir("/volume2/@tmp").empty());
    EXPECT_FALSE(Exists("/volume2/@database/mysql/ibdata"));
    EXPECT_TRUE(
        SyslogContains("change database volume from /volume1/@database/mysql to /volume2/@database/mysql failed."));
}

TEST_F(ServiceData, TooLittleRoomMovesNothing)
{
    // The target holds 65536 bytes and the file has 262144, four times as much.
    MountTmpfs("/volume2", 64 << 10, "/dev/md3");
    WriteFile("/volume1/@download/big", std::string(256 << 10, 'x'));
    Link("/volume1/@download", "/var/services/download");
    EXPECT_EQ(ZUVOServiceSet(ZUVO_SERVICE_DOWNLOAD, "/volume2"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x2500);
    EXPECT_EQ(ReadFile("/volume1/@download/big").size(), 256u << 10);
    EXPECT_EQ(LinkOf("/var/services/download"), "/volume1/@download");
}

// A link that names a folder outside the volumes, or not the service's own folder, moves and removes nothing.
TEST_F(ServiceData, LinkTargetsOutsideTheServiceFolderAreNeverTouched)
{
    WriteFile("/etc/@download/precious", "p");
    // The folder has the right name but lies outside the volumes. The case below is the opposite:
    // a real volume but a folder that is not the service's own.
    Link("/etc/@download", "/var/services/download");
    EXPECT_EQ(ZUVOServiceSet(ZUVO_SERVICE_DOWNLOAD, "/volume2"), -1);
    EXPECT_EQ(ReadFile("/etc/@download/precious"), "p");
    ZUVO_SERVICE_INFO info = {};
    // The get accepts any link that leads to a folder and does not judge the target. It is
    // ZUVOServiceShareRemove that has to refuse, before it deletes anything.
    ASSERT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_DOWNLOAD, &info), 1);
    EXPECT_EQ(ZUVOServiceShareRemove(&info), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ReadFile("/etc/@download/precious"), "p");

    WriteFile("/volume1/docs/f", "a share's data");
    Link("/volume1/docs", "/var/services/download");
    ASSERT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_DOWNLOAD, &info), 1);
    EXPECT_EQ(ZUVOServiceShareRemove(&info), -1);
    EXPECT_EQ(ReadFile("/volume1/docs/f"), "a share's data");

    WriteFile("/volume1/@download/f", "dl");
    Link("/volume1/@download", "/var/services/download");
    ASSERT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_DOWNLOAD, &info), 1);
    // With the right volume and the right folder the same call does delete, so the refusals above
    // come from the targets.
    EXPECT_EQ(ZUVOServiceShareRemove(&info), 0);
    EXPECT_FALSE(Exists("/volume1/@download"));
}

// A target volume that is not in the volume list, or a path outside the volumes: the data stays where it was.
TEST_F(ServiceData, MoveToAVolumeThatIsNotThereKeepsTheData)
{
    WriteFile("/volume1/@download/f", "dl");
    Link("/volume1/@download", "/var/services/download");
    // /volume7 has the form of a volume path but no volume behind it; /etc exists but is no
    // volume.
    for (const char *target : {"/volume7", "/etc"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(ZUVOServiceSet(ZUVO_SERVICE_DOWNLOAD, target), -1);
        EXPECT_EQ(ReadFile("/volume1/@download/f"), "dl");
        EXPECT_EQ(LinkOf("/var/services/download"), "/volume1/@download");
    }
}

// The service share rows create their share through the share set and delete it, with its data, through the
// share delete.
TEST_F(ServiceData, ShareRowsCreateAndDeleteTheirShares)
{
    ZUVO_SERVICE_INFO info = {};
    ASSERT_EQ(ZUVOServiceSet(ZUVO_SERVICE_PHOTO, "/volume1"), 0) << std::hex << ZUVLCErrGet();
    EXPECT_EQ(LinkOf("/var/services/photo"), "/volume1/photo");
    const std::string conf = ReadFile("/usr/zuvo/etc/smb.conf");
    const size_t at = conf.find("[photo]\n");
    ASSERT_NE(at, std::string::npos) << conf;
    // Cuts the share's section out, up to the next one, so that a match cannot come from another
    // share. If the section is the last, find gives npos and substr simply runs to the end.
    const std::string section = conf.substr(at, conf.find("\n[", at + 1) - at);
    EXPECT_NE(section.find("\tcomment=\"System default shared folder\"\n"), std::string::npos) << section;
    EXPECT_NE(section.find("\tpath=/volume1/photo\n"), std::string::npos) << section;
    EXPECT_NE(section.find("\twrite list=nobody,admin,nobody\n"), std::string::npos) << section;
    EXPECT_TRUE(Exists("/volume1/photo"));

    // The web share comes from the fixture, so its removal is checked on a share that
    // ZUVOServiceSet did not create.
    ASSERT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_WEB, &info), 0);
    WriteFile("/volume1/Web/index.html", "page");
    EXPECT_EQ(ZUVOServiceShareRemove(&info), 0) << std::hex << ZUVLCErrGet();
    EXPECT_FALSE(Exists("/volume1/Web"));
    EXPECT_EQ(ReadFile("/usr/zuvo/etc/smb.conf").find("[Web]"), std::string::npos);
    // The parked folder goes in the background.
    for (int i = 0; i < 1000 && Exists("/volume1/@tmp") && !ListDir("/volume1/@tmp").empty(); ++i) {
        ::usleep(20000);
    }
    // The loop above waits at most 1000 times 20 ms, about 20 seconds. A missing @tmp is accepted
    // as well as an empty one.
    EXPECT_TRUE(!Exists("/volume1/@tmp") || ListDir("/volume1/@tmp").empty());
    // info still describes the deleted share, so the function has to look the share up again
    // instead of relying on the struct.
    EXPECT_EQ(ZUVOServiceShareRemove(&info), -1) << "the share is gone";
    EXPECT_EQ(ZUVLCErrGet(), 0x1400);
}

TEST(ServiceSharePathCompose, FolderNames)
{
    ZUVO_SERVICE_INFO info = {};
    char buf[32];
    struct Case {
        int type;
        const char *name;
        const char *expected;
    };
    // The result is built from type and name alone. It gives "web", while the folder reported by
    // the get follows the stored spelling "Web".
    const Case cases[] = {{2, "mysql", "@database/mysql"}, {0, "download", "@download"}, {1, "web", "web"}};
    for (const Case &c : cases) {
        info.shareType = c.type;
        std::snprintf(info.name, sizeof(info.name), "%s", c.name);
        EXPECT_EQ(ZUVOServiceSharePathCompose(&info, buf, sizeof(buf)), 0);
        EXPECT_STREQ(buf, c.expected);
    }
    info.shareType = 2;
    std::snprintf(info.name, sizeof(info.name), "mysql");
    // "@database/mysql" has 15 characters and needs 16 bytes with its terminator. A buffer of 8 is
    // too small, so the needed size is returned, which a caller can tell from success at 0 and a
    // bad type at -1.
    EXPECT_EQ(ZUVOServiceSharePathCompose(&info, buf, 8), 16);
    EXPECT_EQ(ZUVLCErrGet(), 0x0200);
    info.shareType = 5;
    EXPECT_EQ(ZUVOServiceSharePathCompose(&info, buf, sizeof(buf)), -1);
    EXPECT_TRUE(SyslogContains("Unknown share type [5]"));
}

// 0 stands both for a folder with content and for a path that could not be examined, so a caller
// has to read the error code to tell them apart.
TEST(ServiceShareDirIsEmpty, Answers)
{
    MakeDirs("/volume1/empty");
    // A hidden file counts as content, so a folder holding nothing else is not empty.
    WriteFile("/volume1/full/.hidden", "x");
    WriteFile("/volume1/file", "x");
    struct Case {
        const char *path;
        int expected;
        int code;
    };
    const Case cases[] = {{"/volume1/empty", 1, 0},
                          {"/volume1/full", 0, 0},
                          {"/volume1/none", 0, 0xA100},
                          {"/volume1/file", 0, 0xA100},
                          {"", 0, 0x0D00}};
    for (const Case &c : cases) {
        // Cleared each time, because the code expected after a successful check is 0 and a value
        // from the row before would spoil it.
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOServiceShareDirIsEmpty(c.path), c.expected) << c.path;
        EXPECT_EQ(ZUVLCErrGet(), c.code) << c.path;
    }
}

// On models whose shares live on USB volumes only ext4 volumes qualify: USB ones, and internal ones for pgsql.
// The table changes once in the process, so this model is a test case of its own.
TEST(ServiceDataUsbModel, OnlyExt4Volumes)
{
    SetDefaultsKey("support_usb_volume", "yes");
    SetDefaultsKey("support_download", "yes");
    AddInternalVolumes({{1}, {2, false}});
    AddUsbDisk("sdq", 1);
    AddUsbDisk("sdr", 2);
    MountExtVolume("sdq1", kUsb, 16 * kExtMiB);
    MakeDirs("/volumeUSB2/usbshare2-1");
    MakeDirs("/volume2");
    // These volumes exist only as lines in the mount table, on plain folders; the lines give them
    // their ext4 type.
    AddMountLines("/dev/sdr1 /volumeUSB2/usbshare2-1 ext4 rw 0 0\n/dev/md3 /volume2 ext4 rw 0 0\n");
    SetDiskApplying("sdz", "init");
    ZUVO_SERVICE_INFO info = {};
    ASSERT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_DOWNLOAD, &info), 0);
    // Only 4 is left of download's usual 13, so internal volumes no longer qualify for it.
    EXPECT_EQ(info.volumeKindMask, 4);
    EXPECT_EQ(info.fsTypeMask, 0x1F7);
    char volume[64];
    // Both USB volumes fit the kind, so the file system decides: the first is passed over and the
    // second, listed as ext4, is taken.
    EXPECT_EQ(ZUVOServiceNewVolumeDecideEx(&info, volume, sizeof(volume)), 1);
    EXPECT_STREQ(volume, "/volumeUSB2/usbshare2-1");
    ASSERT_EQ(ZUVOServiceSettingGet(ZUVO_SERVICE_PGSQL, &info), 0);
    // pgsql keeps kind mask 1 on this model. /volume1 comes first but is skipped in favour of
    // /volume2, the internal volume listed as ext4.
    EXPECT_EQ(info.volumeKindMask, 1);
    EXPECT_EQ(ZUVOServiceNewVolumeDecideEx(&info, volume, sizeof(volume)), 1);
    EXPECT_STREQ(volume, "/volume2");
}

} // namespace
