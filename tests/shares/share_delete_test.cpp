#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/mount.h"
#include "tests/support/encryption_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/update_fixture.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvocore/plugin.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/share_set.h"

using namespace zuvo::test;

namespace {

struct Deleted {
    int rc = 0;
    std::vector<int> results;
};

Deleted Delete(std::vector<std::string> names, int cleanData)
{
    std::vector<char *> argv;
    for (std::string &n : names) {
        argv.push_back(n.data());
    }
    ZUVLMRESULT *pResult = ZUVLCMResultAlloc();
    Deleted d;
    d.rc = ZUVOShareDelete(argv.data(), static_cast<int>(argv.size()), cleanData, &pResult);
    for (unsigned i = 0; pResult != nullptr && i < pResult->nItems; ++i) {
        d.results.push_back(pResult->coreError[i]);
    }
    ZUVLCMResultFree(pResult);
    return d;
}

bool ShareExists(const char *szName)
{
    ZUVOSHARE *p = nullptr;
    const bool found = ZUVOShareGet(szName, &p) == 0;
    ZUVOShareFree(p);
    return found;
}

// The background removal of parked folders ends on its own time: wait for "@tmp" to empty.
bool TmpEmptied(const std::string &volume)
{
    for (int i = 0; i < 1000; ++i) {
        if (!Exists(volume + "/@tmp") || ListDir(volume + "/@tmp").empty()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

TEST(ShareDelete, AnUnknownNameIsReportedWhileTheOtherShareGoesAndThePlugInsSeeBoth)
{
    LayOutShareModelOnVolumes();
    WriteFile("/usr/libexec/share_delete/rec",
              "#!/bin/sh\nif [ \"$1\" = --sdk-mod-ver ]; then echo 2.0; exit 0; fi\n"
              "echo \"$1 $NITEMS $CLEAN_DATA $SHARE_NAME_1:$SHARE_PATH_1:$SHARE_OP_RESULT_1 "
              "$SHARE_NAME_2:$SHARE_PATH_2:$SHARE_STATUS_2:$SHARE_OP_RESULT_2 $RESULT\" >> /tmp/del.log\n",
              0755);
    WriteFile("/volume1/music/song", "la");
    Deleted d = Delete({"nosuch", "music"}, 0);
    EXPECT_EQ(d.rc, 0);
    EXPECT_EQ(d.results, (std::vector<int>{0x1400, 0}));
    EXPECT_FALSE(ShareExists("music"));
    EXPECT_EQ(ReadFile("/usr/zuvo/etc/smb.conf").find("[music]"), std::string::npos);
    EXPECT_EQ(ReadFile("/volume1/music/song"), "la") << "clean data 0 keeps the folder";
    EXPECT_EQ(ReadFile("/tmp/del.log"), "--pre 2 0 nosuch::0x1400 music:/volume1/music:normal:0x2A00 0\n"
                                        "--post 2 0 nosuch::0x1400 music:/volume1/music:normal:0x0000 0\n");
}

TEST(ShareDelete, CleanDataParksEveryFolderAndRemovesItInTheBackground)
{
    LayOutShareModelOnVolumes();
    WriteFile("/volume1/music/song", "la");
    WriteFile("/volume2/photo/pic", "px");
    Deleted d = Delete({"music", "photo", "Docs"}, 1);
    EXPECT_EQ(d.rc, 0);
    EXPECT_EQ(d.results, (std::vector<int>{0, 0, 0}));
    EXPECT_FALSE(Exists("/volume1/music"));
    EXPECT_FALSE(Exists("/volume2/photo"));
    EXPECT_TRUE(TmpEmptied("/volume1"));
    EXPECT_TRUE(TmpEmptied("/volume2"));
    for (const char *name : {"music", "photo", "Docs"}) {
        EXPECT_FALSE(ShareExists(name)) << name;
    }
    EXPECT_TRUE(ShareExists("homes"));
}

TEST(ShareDelete, AFailedSmbConfRewriteKeepsTheResultOfEveryShareThatWent)
{
    LayOutShareModelOnVolumes();
    ASSERT_TRUE(ShareExists("music")); // the cache exists before smb.conf's folder turns read-only
    BindReadOnly("/usr/zuvo/etc");
    Deleted d = Delete({"music", "nosuch"}, 0);
    EXPECT_EQ(d.rc, -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN) << "the code of the smb.conf rewrite, not that of a share";
    EXPECT_EQ(d.results, (std::vector<int>{0, 0x1400}));
}

TEST(ShareDelete, AnEncryptedShareKeptWithItsDataKeepsItsKeyFilesApartFromLaterShares)
{
    // "safe" is locked: its encrypted files lie in "/volume1/@safe@", nothing is mounted at its path.
    LayOutShareModelOnVolumes(ModelSmbConf() + "[safe]\n\tpath=/volume1/safe\n\tguest ok=yes\n\twriteable=yes\n"
                                               "\tbrowseable=no\n\tencryption=show\n\tlenEncKey=32\n");
    InstallTool("/bin/umount");
    InstallTool("/usr/zuvo/sbin/keyctl");
    const std::string keys = "/usr/zuvo/etc/.encrypt";
    WriteFile(keys + "/safe", "wrapped");
    WriteFile(keys + "/safe@1500000000", "backup");
    WriteFile("/volume1/@safe@/encrypted", "x");
    Deleted d = Delete({"safe"}, 0);
    EXPECT_EQ(d.rc, 0);
    EXPECT_EQ(d.results, (std::vector<int>{0}));
    // The encrypted files stay at the share path, the key files in a folder of their own.
    EXPECT_EQ(ReadFile("/volume1/safe/encrypted"), "x");
    EXPECT_FALSE(Exists("/volume1/@safe@"));
    EXPECT_FALSE(Exists(keys + "/safe"));
    EXPECT_FALSE(Exists(keys + "/safe@1500000000"));
    std::vector<std::string> kept;
    for (const std::string &entry : ListDir(keys)) {
        if (entry.rfind(".deleted_", 0) == 0) {
            kept.push_back(entry);
        }
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ListDir(keys + "/" + kept[0]), (std::vector<std::string>{"safe", "safe@1500000000"}));
    EXPECT_EQ(ReadFile(keys + "/" + kept[0] + "/safe@1500000000"), "backup");
}

// A share kept with its data whose lower folder cannot take the share path (here it is a mount of its own)
// stays, with its record and its key files, as when the removal of its encryption fails: deleted, it would
// leave its ciphertext under a name nothing knows and its key files parked away.
TEST(ShareDelete, AnEncryptedShareWhoseLowerFolderCannotTakeItsPathStays)
{
    LayOutShareModelOnVolumes(ModelSmbConf() + "[safe]\n\tpath=/volume1/safe\n\tguest ok=yes\n\twriteable=yes\n"
                                               "\tbrowseable=no\n\tencryption=show\n\tlenEncKey=32\n");
    InstallTool("/bin/umount");
    InstallTool("/usr/zuvo/sbin/keyctl");
    const std::string keys = "/usr/zuvo/etc/.encrypt";
    WriteFile(keys + "/safe", "wrapped");
    WriteFile(keys + "/safe@1500000000", "backup");
    MountTmpfs("/volume1/@safe@", 1 << 20);
    WriteFile("/volume1/@safe@/encrypted", "x");
    Deleted d = Delete({"safe", "music"}, 0);
    EXPECT_EQ(d.rc, 0);
    ASSERT_EQ(d.results.size(), 2u);
    EXPECT_NE(d.results[0], 0);
    EXPECT_EQ(d.results[1], 0);
    EXPECT_TRUE(ShareExists("safe"));
    EXPECT_EQ(ReadFile("/volume1/@safe@/encrypted"), "x");
    EXPECT_EQ(ReadFile(keys + "/safe"), "wrapped");
    EXPECT_EQ(ReadFile(keys + "/safe@1500000000"), "backup");
    for (const std::string &entry : ListDir(keys)) {
        EXPECT_NE(entry.rfind(".deleted_", 0), 0u) << entry;
    }
    ::umount2("/volume1/@safe@", MNT_DETACH);
}

// A share whose record cannot be removed stays whole, as its record names it: its folder and its data, the
// lower folder and the key files of an encrypted one; its result is the store's code. The delete runs as a
// process of its own, whose first record removal fails.
TEST(ShareDelete, AShareWhoseRecordCannotBeRemovedStaysWhole)
{
    const std::string keys = "/usr/zuvo/etc/.encrypt";
    const struct {
        const char *op;
        const char *name;
    } cases[] = {{"purge", "music"}, {"delete", "safe"}, {"purge", "safe"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.name);
        // "safe" is locked: its encrypted files lie in "/volume1/@safe@", nothing is mounted at its path.
        LayOutShareModelOnVolumes(ModelSmbConf() + "[safe]\n\tpath=/volume1/safe\n\tguest ok=yes\n\twriteable=yes\n"
                                                   "\tbrowseable=no\n\tencryption=show\n\tlenEncKey=32\n");
        ::unlink("/tmp/.db.zuvoshare.3827");
        InstallTool("/bin/umount");
        InstallTool("/usr/zuvo/sbin/keyctl");
        WriteFile(keys + "/safe", "wrapped");
        WriteFile(keys + "/safe@1500000000", "backup");
        WriteFile("/volume1/@safe@/encrypted", "x");
        WriteFile("/volume1/music/song", "la");
        WriteFile("/.standin/bdb_fault/del", "1\n");
        const RunResult run = RunProgram({BuiltProgram("tests/share_driver"), c.op, c.name});
        ::unlink("/.standin/bdb_fault/del");
        EXPECT_EQ(run.out, "-1 0x6C00\n") << run.err;
        EXPECT_TRUE(ShareExists(c.name));
        EXPECT_EQ(ReadFile("/volume1/music/song"), "la");
        EXPECT_EQ(ReadFile("/volume1/@safe@/encrypted"), "x");
        EXPECT_FALSE(Exists("/volume1/safe/encrypted"));
        EXPECT_EQ(ReadFile(keys + "/safe"), "wrapped");
        EXPECT_EQ(ReadFile(keys + "/safe@1500000000"), "backup");
        EXPECT_TRUE(!Exists("/volume1/@tmp") || ListDir("/volume1/@tmp").empty());
        EXPECT_TRUE(SyslogContains(std::string("Failed to delete the share: ") + c.name));
    }
}

// Between the read of the records and the exclusive part another process changes the shares: the delete
// acts on what is stored when it holds the share database, never on what it read before.
TEST(ShareDelete, SharesAreReadAgainUnderTheExclusiveLock)
{
    struct Case {
        const char *what;
        const char *edit; // the other process's change of smb.conf, a sed expression
        int photoResult;
        const char *gone; // the folder parked and removed
    } cases[] = {
        {"photo deleted meanwhile", "/^\\[photo\\]$/,/^\\[/{/^\\[homesick\\]$/!d}", 0x1400, nullptr},
        {"photo moved meanwhile", "s|path=/volume2/photo$|path=/volume2/photo2|", 0, "/volume2/photo2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOutShareModelOnVolumes();
        ::unlink("/tmp/.db.zuvoshare.3827");
        WriteFile("/volume2/photo/pic", "px");
        WriteFile("/volume2/photo2/pic2", "p2");
        WriteFile("/volume1/music/song", "la");
        // The pre phase runs after the shared read: there the other process rewrites smb.conf, which the
        // exclusive part's open then finds newer than the cache.
        WriteFile("/usr/libexec/share_delete/other",
                  std::string("#!/bin/sh\nif [ \"$1\" = --sdk-mod-ver ]; then echo 2.0; exit 0; fi\n"
                              "[ \"$1\" = --pre ] || exit 0\nsed -i '") +
                      c.edit + "' /usr/zuvo/etc/smb.conf\ntouch -d @1600000000 /usr/zuvo/etc/smb.conf\n",
                  0755);
        ASSERT_TRUE(ShareExists("photo"));
        Deleted d = Delete({"music", "photo"}, 1);
        EXPECT_EQ(d.rc, 0);
        EXPECT_EQ(d.results, (std::vector<int>{0, c.photoResult}));
        EXPECT_TRUE(TmpEmptied("/volume1"));
        EXPECT_TRUE(TmpEmptied("/volume2"));
        EXPECT_FALSE(Exists("/volume1/music"));
        EXPECT_EQ(ReadFile("/volume2/photo/pic"), "px") << "the folder that is no longer photo's stays";
        if (c.gone != nullptr) {
            EXPECT_FALSE(Exists(c.gone));
        }
        EXPECT_FALSE(ShareExists("photo"));
        EXPECT_TRUE(ShareExists("homesick")) << "the share after photo in smb.conf stays";
    }
}

// An encrypted share whose decrypted view cannot be unmounted keeps everything: its record, its folder seen
// through the view, its lower folder and its key files.
TEST(ShareDelete, AnEncryptedShareThatCannotBeUnmountedKeepsItsFolderAndItsKeys)
{
    const std::string keys = "/usr/zuvo/etc/.encrypt";
    for (int cleanData : {1, 0}) {
        SCOPED_TRACE(cleanData);
        LayOutShareModelOnVolumes();
        ::unlink("/tmp/.db.zuvoshare.3827");
        InstallEncUmountTool(1, false);
        InstallTool("/usr/zuvo/sbin/keyctl");
        WriteFile("/volume2/@crypt@/doc", "secret");
        ASSERT_EQ(::mount("/volume2/@crypt@", "/volume2/crypt", nullptr, MS_BIND, nullptr), 0);
        WriteFile(keys + "/crypt", "wrapped");
        WriteFile(keys + "/crypt@1500000000", "backup");
        WriteFile("/volume1/music/song", "la");
        Deleted d = Delete({"crypt", "music"}, cleanData);
        EXPECT_EQ(d.rc, 0);
        ASSERT_EQ(d.results.size(), 2u);
        EXPECT_EQ(d.results[0], 0x2C00) << "a mount inside the folder that could not be removed";
        EXPECT_EQ(d.results[1], 0);
        EXPECT_TRUE(TmpEmptied("/volume2"));
        EXPECT_TRUE(TmpEmptied("/volume1"));
        EXPECT_TRUE(ShareExists("crypt"));
        EXPECT_TRUE(zuvo::platform::IsMountPoint("/volume2/crypt"));
        EXPECT_EQ(ReadFile("/volume2/crypt/doc"), "secret");
        EXPECT_EQ(ReadFile(keys + "/crypt"), "wrapped");
        EXPECT_EQ(ReadFile(keys + "/crypt@1500000000"), "backup");
        EXPECT_FALSE(ShareExists("music"));
        ::umount2("/volume2/crypt", MNT_DETACH);
    }
}

namespace {

// The parked folders go in one background "/bin/rm"; its stand-in runs the real one and then tells, through a
// pipe the test reads, that it has ended.
void RmTellsItsEnd()
{
    ASSERT_EQ(::mkfifo("/tmp/rm.done", 0600), 0);
    InstallScriptTool("/bin/rm", "/usr/bin/rm \"$@\"; echo $? > /tmp/rm.done");
}

} // namespace

// A mount below a share's folder that is not one the delete unmounts (another disk bound in, say) holds
// another file system's data: removing the share's data leaves it whole.
TEST(ShareDelete, CleanDataLeavesTheDataOfAMountBelowTheFolder)
{
    LayOutShareModelOnVolumes();
    WriteFile("/volume1/music/song", "la");
    MountTmpfs("/volume1/music/disk", 1 << 20);
    WriteFile("/volume1/music/disk/other", "another disk's");
    RmTellsItsEnd();
    Deleted d = Delete({"music"}, 1);
    EXPECT_EQ(d.rc, 0);
    EXPECT_EQ(d.results, (std::vector<int>{0}));
    EXPECT_FALSE(ShareExists("music"));
    EXPECT_NE(ReadFile("/tmp/rm.done"), ""); // blocks until the removal has ended
    const std::vector<std::string> parked = ListDir("/volume1/@tmp");
    ASSERT_EQ(parked.size(), 1u);
    const std::string folder = "/volume1/@tmp/" + parked[0];
    EXPECT_EQ(ReadFile(folder + "/disk/other"), "another disk's");
    EXPECT_FALSE(Exists(folder + "/song"));
    ::umount2((folder + "/disk").c_str(), MNT_DETACH);
}

// When the mount table cannot be read, whether a mount lies below the folder is unknown: its data is not
// removed, and the share stays with the unmount error.
TEST(ShareDelete, CleanDataWithTheMountsUnknownKeepsTheShare)
{
    LayOutShareModelOnVolumes();
    WriteFile("/volume1/music/song", "la");
    MountTmpfs("/volume1/music/disk", 1 << 20);
    WriteFile("/volume1/music/disk/other", "another disk's");
    // A socket bound over the table: it cannot be opened (ENXIO).
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, "/tmp/mounts.sock");
    ASSERT_EQ(::bind(sock, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::mount(addr.sun_path, "/proc/mounts", nullptr, MS_BIND, nullptr), 0);
    Deleted d = Delete({"music"}, 1);
    ASSERT_EQ(::umount2("/proc/mounts", MNT_DETACH), 0);
    ::close(sock);
    EXPECT_EQ(d.results, (std::vector<int>{0x2C00}));
    EXPECT_TRUE(ShareExists("music"));
    EXPECT_EQ(ReadFile("/volume1/music/song"), "la");
    EXPECT_EQ(ReadFile("/volume1/music/disk/other"), "another disk's");
    ::umount2("/volume1/music/disk", MNT_DETACH);
}

// A delete with data whose entry stays after its folder was parked (its removal failed once; a kill there leaves
// the same) fails, and blocks nothing: a create or change that meets the deleted share's name or path finishes
// that delete first and goes on.
TEST(ShareDelete, ADeleteWhoseEntryStaysIsFinishedByTheChangeThatMeetsItsNameOrPath)
{
    struct Case {
        const char *what;
        const char *name;
        const char *path;
        bool bCreate; // else "photo" is changed into name at path
    } cases[] = {
        {"a create of its name", "music", "/volume1/music", true},
        {"a create at its path", "tunes", "/volume1/music", true},
        {"a change to its name", "music", "/volume2/photo", false},
    };
    // The plan counts the removals of the process: each case makes two, the delete's and the take-up's.
    int removals = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOutShareModelOnVolumes();
        WriteFile("/.standin/sleep_ms_per_second", "0");
        WriteFile("/volume1/music/song", "la");
        WriteFile("/.standin/share_journal_fault/remove", std::to_string(removals + 1) + "\n");
        removals += 2;
        const Deleted d = Delete({"music"}, 1);
        ::unlink("/.standin/share_journal_fault/remove");
        EXPECT_EQ(d.rc, -1);
        ASSERT_FALSE(ListDir("/usr/zuvo/etc/.share_journal").empty());
        EXPECT_FALSE(ShareExists("music"));
        EXPECT_TRUE(TmpEmptied("/volume1"));

        ZUVOSHARE *p = nullptr;
        ASSERT_EQ(ZUVOShareGet("photo", &p), 0);
        std::string name = c.name;
        std::string path = c.path;
        ZUVOSHARE rec = *p;
        rec.szName = name.data();
        rec.szPath = path.data();
        EXPECT_EQ(ZUVOShareSet(c.bCreate ? nullptr : "photo", &rec, nullptr), 0) << std::hex << ZUVLCErrGet();
        ZUVOShareFree(p);
        EXPECT_TRUE(ShareExists(c.name));
        EXPECT_TRUE(ListDir("/usr/zuvo/etc/.share_journal").empty());
        EXPECT_FALSE(Exists("/volume1/music/song"));
    }
}
