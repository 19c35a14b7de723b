#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "tests/support/update_fixture.h"
#include "zuvocore/err.h"
#include "zuvoshares/encryption.h"
#include "zuvoshares/share_lookup.h"

using namespace zuvo::test;

namespace {

const char kWrap[] = "/usr/zuvo/sbin/ecryptfs-wrap-passphrase";
const char kUnwrap[] = "/usr/zuvo/sbin/ecryptfs-unwrap-passphrase";
const char kRewrap[] = "/usr/zuvo/sbin/ecryptfs-rewrap-passphrase";
const char kMount[] = "/usr/zuvo/sbin/mount.ecryptfs";
const char kKeyctl[] = "/usr/zuvo/sbin/keyctl";
const char kNotify[] = "/usr/zuvo/bin/zuvokxonotify";
const char kKeyDir[] = "/usr/zuvo/etc/.encrypt";

// Wrap tools that behave like the real ones as far as the system can tell: the wrap tool keeps the passphrase
// and the value, the unwrap tool gives the value back only for the same passphrase, the rewrap tool changes
// the passphrase when the old one is right.
void InstallKeyTools()
{
    MakeDirs("/usr/zuvo/etc");
    InstallScriptTool(kWrap, "IFS= read -r v; IFS= read -r p; printf '%s\\n%s\\n' \"$p\" \"$v\" > \"$1\"");
    InstallScriptTool(kUnwrap, "IFS= read -r p; [ -f \"$1\" ] || exit 1; [ \"$(sed -n 1p \"$1\")\" = \"$p\" ] || "
                               "{ echo 'bad passphrase'; exit 1; }; echo 'Passphrase:'; sed -n 2p \"$1\"");
    InstallScriptTool(kRewrap, "IFS= read -r o; IFS= read -r n; [ \"$(sed -n 1p \"$1\")\" = \"$o\" ] || exit 1; "
                               "v=$(sed -n 2p \"$1\"); printf '%s\\n%s\\n' \"$n\" \"$v\" > \"$1\"");
}

ZUVOSHAREENC Request(const char *name, const char *key, int mode, ZUVOSHARE *pShare = nullptr)
{
    ZUVOSHAREENC enc{};
    std::snprintf(enc.szName, sizeof enc.szName, "%s", name);
    std::snprintf(enc.szKey, sizeof enc.szKey, "%s", key);
    enc.mode = mode;
    enc.pShare = pShare;
    return enc;
}

int Act(int action, const char *name, const char *key, int mode, ZUVOSHARE *pShare = nullptr)
{
    ZUVOSHAREENC enc = Request(name, key, mode, pShare);
    return ZUVOShareEncryptionAction(action, &enc);
}

std::vector<std::string> Backups(const std::string &name)
{
    std::vector<std::string> found;
    for (const auto &entry : ListDir(kKeyDir)) {
        if (entry.rfind(name + "@", 0) == 0) {
            found.push_back(entry);
        }
    }
    return found;
}

mode_t ModeOf(const std::string &path)
{
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

bool AnyArgHolds(const std::string &text)
{
    for (const auto &call : ToolCalls()) {
        for (const auto &arg : call.args) {
            if (arg.find(text) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

struct ShareRecord {
    std::string path;
    ZUVOSHARE share{};
    ShareRecord(const char *name, const std::string &p, uint32_t status) : path(p)
    {
        share.szName = const_cast<char *>(name);
        share.szPath = path.data();
        share.flags = status;
    }
};

} // namespace

TEST(ShareEncryptionKeyFile, CheckValueFileVerifiesOnlyTheRightKeyAndGetsOneRootOnlyBackup)
{
    InstallKeyTools();
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "s3cret-key", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    const std::string keyFile = std::string(kKeyDir) + "/docs";
    EXPECT_EQ(ModeOf(kKeyDir), 0700u);
    EXPECT_EQ(ModeOf(keyFile), 0600u);
    EXPECT_EQ(ReadFile(keyFile).find("s3cret-key"), std::string::npos) << "a check-value file holds the key";
    auto backups = Backups("docs");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(ModeOf(std::string(kKeyDir) + "/" + backups[0]), 0600u);
    EXPECT_EQ(ReadFile(std::string(kKeyDir) + "/" + backups[0]), ReadFile(keyFile));
    EXPECT_TRUE(Logged("first mount enc share[docs], backup key file[" + std::string(kKeyDir) + "/" + backups[0] + "]"));
    EXPECT_FALSE(AnyArgHolds("s3cret-key"));

    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_VERIFY, "docs", "s3cret-key", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_VERIFY, "docs", "wrong-key", ZUVO_SHARE_ENC_MODE_CHECK), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SHARE_ENC_KEY_MISMATCH);
    // Another share's passphrase does not open the file.
    ZUVOSHAREENC other = Request("other", "s3cret-key", ZUVO_SHARE_ENC_MODE_CHECK);
    std::snprintf(other.szKeyFile, sizeof other.szKeyFile, "%s", keyFile.c_str());
    EXPECT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_KEY_VERIFY, &other), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SHARE_ENC_KEY_MISMATCH);
}

TEST(ShareEncryptionKeyFile, BackupIsKeptByACheckValueWriteAndReplacedByAKeyWrite)
{
    InstallKeyTools();
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "first", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    const std::string first = std::string(kKeyDir) + "/" + Backups("docs").at(0);
    const std::string firstContent = ReadFile(first);
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "second", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    ASSERT_EQ(Backups("docs").size(), 1u);
    EXPECT_EQ(ReadFile(std::string(kKeyDir) + "/" + Backups("docs")[0]), firstContent);

    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "third", ZUVO_SHARE_ENC_MODE_KEY), 0);
    ASSERT_EQ(Backups("docs").size(), 1u);
    EXPECT_EQ(ReadFile(std::string(kKeyDir) + "/" + Backups("docs")[0]), ReadFile(std::string(kKeyDir) + "/docs"));
    EXPECT_TRUE(Logged("share[docs] restore key file"));

    // A key file recovers its key, and a recovered key file turns into a check-value file.
    ZUVOSHAREENC recover = Request("docs", "", ZUVO_SHARE_ENC_MODE_RECOVER);
    ASSERT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_KEY_VERIFY, &recover), 0);
    EXPECT_STREQ(recover.szKey, "third");
    ZUVOSHAREENC rewrap = Request("docs", "", ZUVO_SHARE_ENC_MODE_RECOVER);
    ASSERT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_KEY_WRAP, &rewrap), 0);
    EXPECT_EQ(ReadFile(std::string(kKeyDir) + "/docs").find("third"), std::string::npos);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_VERIFY, "docs", "third", ZUVO_SHARE_ENC_MODE_CHECK), 0);
}

TEST(ShareEncryptionKeyFile, MissingKeyFileIsMadeFromTheKeyButCannotBeRecovered)
{
    InstallKeyTools();
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_VERIFY, "docs", "fresh", ZUVO_SHARE_ENC_MODE_RECOVER), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SHARE_ENC_NO_KEY_FILE);
    EXPECT_TRUE(Logged(std::string(kKeyDir) + "/docs not found"));
    EXPECT_TRUE(ToolCalls(kWrap).empty());

    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_VERIFY, "docs", "fresh", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    EXPECT_TRUE(Logged(std::string(kKeyDir) + "/docs not found!"));
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_VERIFY, "docs", "fresh", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_VERIFY, "docs", "stale", ZUVO_SHARE_ENC_MODE_CHECK), -1);
}

TEST(ShareEncryptionKeyFile, BadRequestsAreRefused)
{
    struct Case {
        const char *what;
        int action;
        const char *name;
        int mode;
        int code;
    } cases[] = {
        {"unknown action", 10, "docs", 2, 0x8000},
        {"no name", ZUVO_SHARE_ENC_KEY_VERIFY, "", 2, 0x0D00},
        {"mode outside 1 to 5", ZUVO_SHARE_ENC_KEY_VERIFY, "docs", 6, 0x0D00},
        {"name leaving the key folder", ZUVO_SHARE_ENC_KEY_WRAP, "../../../etc/shadow", 2, 0x0D00},
        {"no export file", ZUVO_SHARE_ENC_KEY_EXPORT, "docs", 0, 0x0700},
        {"rewrap without record", ZUVO_SHARE_ENC_KEY_REWRAP, "docs", 0, 0x0D00},
        {"remove without record", ZUVO_SHARE_ENC_KEY_REMOVE, "docs", 0, 0x0D00},
    };
    InstallKeyTools();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Act(c.action, c.name, "k", c.mode), -1);
        EXPECT_EQ(ZUVLCErrGet(), c.code);
    }
    EXPECT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_KEY_VERIFY, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "k", ZUVO_SHARE_ENC_MODE_BY_SHARE), -1);
    EXPECT_TRUE(ToolCalls().empty());
    EXPECT_FALSE(Exists("/etc/shadow@0"));
}

TEST(ShareEncryptionKeyFile, ExportSendsTheFileOnceAndImportChecksItAgainstTheShare)
{
    LayOutShareModel();
    InstallKeyTools();
    // "crypt" is mounted at start-up, so its key file holds the key itself.
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "crypt", "the-key", ZUVO_SHARE_ENC_MODE_KEY), 0);
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "crypt", "the-key", ZUVO_SHARE_ENC_MODE_EXPORT), 0);
    ASSERT_TRUE(Exists("/tmp/.exportkey.crypt"));
    EXPECT_EQ(ModeOf("/tmp/.exportkey.crypt"), 0600u);
    const std::string exported = ReadFile("/tmp/.exportkey.crypt");

    fflush(stdout);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_EXPORT, "crypt", "", 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Content-Type:application/octet-stream\nContent-Disposition:inline; filename=\"crypt.key\"\n\n" + exported);
    EXPECT_FALSE(Exists("/tmp/.exportkey.crypt"));

    struct Case {
        const char *what;
        const char *shareKey;
        int result;
    } cases[] = {{"matches the share's key", "the-key", 0}, {"differs from the share's key", "another", -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "crypt", c.shareKey, ZUVO_SHARE_ENC_MODE_KEY), 0);
        WriteFile("/tmp/upload.key", exported);
        ZUVOSHAREENC import = Request("crypt", "", ZUVO_SHARE_ENC_MODE_EXPORT);
        std::snprintf(import.szKeyFile, sizeof import.szKeyFile, "/tmp/upload.key");
        EXPECT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_KEY_VERIFY, &import), c.result);
        EXPECT_STREQ(import.szKey, "the-key");
        EXPECT_FALSE(Exists("/tmp/upload.key"));
    }
}

TEST(ShareEncryptionKeyFile, ExportSendsNothingThroughALinkPlantedAtTheExportName)
{
    InstallKeyTools();
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "crypt", "the-key", ZUVO_SHARE_ENC_MODE_KEY), 0);
    const std::string keyFile = std::string(kKeyDir) + "/crypt";
    const std::string secret = ReadFile(keyFile);
    WriteFile("/tmp/secret", "root only");
    ::chmod("/tmp/secret", 0600);
    struct Case {
        const char *what;
        const char *target;
        bool hard;
    } cases[] = {{"symbolic link to a key file", keyFile.c_str(), false},
                 {"hard link to a root-only file", "/tmp/secret", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = ReadFile(c.target);
        ASSERT_EQ(c.hard ? ::link(c.target, "/tmp/.exportkey.crypt") : ::symlink(c.target, "/tmp/.exportkey.crypt"), 0);
        fflush(stdout);
        testing::internal::CaptureStdout();
        EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_EXPORT, "crypt", "", 0), -1);
        const std::string sent = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ZUVLCErrGet(), 0x0700);
        EXPECT_EQ(sent.find(before), std::string::npos) << sent;
        EXPECT_TRUE(Logged("/tmp/.exportkey.crypt open failed."));
        struct stat st{};
        EXPECT_NE(::lstat("/tmp/.exportkey.crypt", &st), 0);
        EXPECT_EQ(ReadFile(c.target), before);
    }
    EXPECT_EQ(ReadFile(keyFile), secret);
}

TEST(ShareEncryptionKeyFile, ExportFileIsWrittenRootOnlyAndNotThroughAPlantedLink)
{
    InstallKeyTools();
    // The wrap tool tells the umask it ran under.
    InstallScriptTool(kWrap, "IFS= read -r v; IFS= read -r p; umask > /tmp/wrap.umask; "
                             "printf '%s\\n%s\\n' \"$p\" \"$v\" > \"$1\"");
    WriteFile("/tmp/victim", "someone's file");
    ::chmod("/tmp/victim", 0644);
    ASSERT_EQ(::symlink("/tmp/victim", "/tmp/.exportkey.crypt"), 0);
    const mode_t mask = ::umask(022);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "crypt", "the-key", ZUVO_SHARE_ENC_MODE_EXPORT), 0);
    ::umask(mask);
    EXPECT_EQ(ReadFile("/tmp/wrap.umask"), "0077\n");
    EXPECT_EQ(ReadFile("/tmp/victim"), "someone's file");
    EXPECT_EQ(ModeOf("/tmp/victim"), 0644u);
    struct stat st{};
    ASSERT_EQ(::lstat("/tmp/.exportkey.crypt", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(ShareEncryptionKeyFile, RewrapMovesTheKeyFileToTheNewName)
{
    InstallKeyTools();
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "old", "k1", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    ShareRecord old("old", "/volume1/old", ZUVO_SHARE_ENC_LOCKED);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_REWRAP, "old", "", 0, &old.share), 0);
    EXPECT_TRUE(ToolCalls(kRewrap).empty());

    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_REWRAP, "new", "", 0, &old.share), 0);
    EXPECT_FALSE(Exists(std::string(kKeyDir) + "/old"));
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_VERIFY, "new", "k1", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    EXPECT_EQ(Backups("old").size(), 1u);
}

TEST(ShareEncryptionMount, MountGivesTheKeyOnStandardInputOnlyAndLockUndoesIt)
{
    InstallKeyTools();
    InstallTool(kMount, ToolAnswer().RecordStdin());
    InstallTool("/bin/umount");
    InstallTool(kKeyctl);
    MakeDirs("/volume1");
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "open-sesame", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    ShareRecord rec("docs", "/volume1/docs", ZUVO_SHARE_ENC_LOCKED);

    ZUVOSHAREENC wrong = Request("docs", "not-it", ZUVO_SHARE_ENC_MODE_CHECK, &rec.share);
    EXPECT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_MOUNT, &wrong), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SHARE_ENC_KEY_MISMATCH);
    EXPECT_TRUE(ToolCalls(kMount).empty());
    EXPECT_EQ(rec.share.flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_LOCKED));

    ZUVOSHAREENC right = Request("docs", "open-sesame", ZUVO_SHARE_ENC_MODE_CHECK, &rec.share);
    right.lenEncKey = 16;
    ASSERT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_MOUNT, &right), 0);
    auto mounts = ToolCalls(kMount);
    ASSERT_EQ(mounts.size(), 1u);
    ASSERT_EQ(mounts[0].args.size(), 4u);
    EXPECT_EQ(mounts[0].args[0], "/volume1/@docs@");
    EXPECT_EQ(mounts[0].args[1], "/volume1/docs");
    EXPECT_EQ(mounts[0].args[2], "-o");
    EXPECT_NE(mounts[0].args[3].find(",ecryptfs_cipher=aes,ecryptfs_key_bytes=16,ecryptfs_passthrough=n,no_sig_cache,"
                                     "ecryptfs_enable_filename_crypto"),
              std::string::npos);
    EXPECT_NE(mounts[0].input.find("open-sesame"), std::string::npos);
    EXPECT_FALSE(AnyArgHolds("open-sesame"));
    EXPECT_EQ(ModeOf("/volume1/@docs@"), 0777u);
    EXPECT_EQ(ModeOf("/volume1/docs"), 0777u);
    EXPECT_EQ(rec.share.flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_MOUNTED));
    EXPECT_EQ(rec.share.lenEncKey, 16);
    for (const auto &text : SyslogTexts()) {
        EXPECT_EQ(text.find("open-sesame"), std::string::npos) << text;
    }

    // Mounting a mounted share changes nothing.
    EXPECT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_MOUNT, &right), 0);
    EXPECT_EQ(ToolCalls(kMount).size(), 1u);

    ZUVOSHAREENC lock = Request("docs", "", 0, &rec.share);
    ASSERT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_LOCK, &lock), 0);
    ASSERT_EQ(ToolCalls("/bin/umount").size(), 1u);
    EXPECT_EQ(ToolCalls("/bin/umount")[0].args, (std::vector<std::string>{"-fk", "/volume1/docs"}));
    ASSERT_EQ(ToolCalls(kKeyctl).size(), 1u);
    EXPECT_EQ(ToolCalls(kKeyctl)[0].args, (std::vector<std::string>{"clear", "@u"}));
    EXPECT_FALSE(Exists("/volume1/docs")) << "the empty mount point stays";
    EXPECT_EQ(rec.share.flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_LOCKED));
    // Locking a locked share changes nothing.
    EXPECT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_LOCK, &lock), 0);
    EXPECT_EQ(ToolCalls("/bin/umount").size(), 1u);
    EXPECT_TRUE(Logged("[docs] is not a decrypted share."));
}

TEST(ShareEncryptionMount, FilesLeftInTheMountPointAreMovedAsideAndTheAdministratorsTold)
{
    InstallTool("/bin/umount");
    InstallTool(kKeyctl);
    InstallTool(kNotify);
    MountTmpfs("/volume1", 4 << 20);
    WriteFile("/volume1/docs/left behind", "data");
    ShareRecord rec("docs", "/volume1/docs", ZUVO_SHARE_ENC_MOUNTED);
    ZUVOSHAREENC lock = Request("docs", "", 0, &rec.share);
    ASSERT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_LOCK, &lock), 0);
    EXPECT_FALSE(Exists("/volume1/docs"));
    std::vector<std::string> moved;
    for (const auto &entry : ListDir("/volume1")) {
        if (entry.rfind("docs_", 0) == 0) {
            moved.push_back(entry);
        }
    }
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].size(), std::string("docs_XXXXXX").size());
    EXPECT_EQ(ReadFile("/volume1/" + moved[0] + "/left behind"), "data");
    ASSERT_EQ(ToolCalls(kNotify).size(), 1u);
    EXPECT_EQ(ToolCalls(kNotify)[0].args, (std::vector<std::string>{"@administrators", "syschecker:title",
                                                                     "syschecker:service_link_invalid", "docs"}));
}

TEST(ShareEncryptionMount, LockOfAShareReadByNameStoresItsStatus)
{
    LayOutShareModelOnVolumes();
    InstallTool("/bin/umount");
    InstallTool(kKeyctl);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_LOCK, "crypt", "", 0), 0) << std::hex << ZUVLCErrGet();
    EXPECT_EQ(ToolCalls("/bin/umount").size(), 1u);
    // Stored through the share set: the cache and the regenerated smb.conf both say locked.
    ZUVOSHARE *pShare = nullptr;
    ASSERT_EQ(ZUVOShareGet("crypt", &pShare), 0);
    EXPECT_EQ(pShare->flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_LOCKED));
    ZUVOShareFree(pShare);
    const std::string conf = ReadFile("/usr/zuvo/etc/smb.conf");
    const std::string crypt = conf.substr(conf.find("[crypt]"));
    EXPECT_NE(crypt.substr(0, crypt.find("\n[")).find("\tbrowseable=no\n"), std::string::npos) << conf;
    // A share that is already locked needs no store.
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_LOCK, "vault", "", 0), 0);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_LOCK, "nosuch", "", 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x1400);
}

TEST(ShareEncryptionRemove, LowerFolderTakesTheSharePathAndTheKeyFilesGo)
{
    struct Case {
        const char *what;
        int action;
        uint32_t status;
        bool strayInShare; // a file in the share folder, which only the data removal may delete
    } cases[] = {
        {"keeping the files", ZUVO_SHARE_ENC_KEY_REMOVE, ZUVO_SHARE_ENC_MOUNTED, false},
        {"dropping the data", ZUVO_SHARE_ENC_DATA_REMOVE, ZUVO_SHARE_ENC_LOCKED, true},
    };
    InstallKeyTools();
    InstallTool("/bin/umount");
    InstallTool(kKeyctl);
    InstallTool(kNotify);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MountTmpfs("/volume1", 4 << 20);
        ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "k", ZUVO_SHARE_ENC_MODE_CHECK), 0);
        WriteFile("/volume1/@docs@/encrypted", "x");
        MakeDirs("/volume1/docs");
        if (c.strayInShare) {
            WriteFile("/volume1/docs/stray", "y");
        }
        ShareRecord rec("docs", "/volume1/docs", c.status);
        EXPECT_EQ(Act(c.action, "docs", "", 0, &rec.share), 0);
        EXPECT_EQ(ListDir("/volume1/docs"), std::vector<std::string>{"encrypted"});
        EXPECT_EQ(ListDir("/volume1").size(), 1u) << "nothing was moved aside";
        EXPECT_FALSE(Exists("/volume1/@docs@"));
        EXPECT_FALSE(Exists(std::string(kKeyDir) + "/docs"));
        EXPECT_TRUE(Backups("docs").empty());
        EXPECT_EQ(rec.share.flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_LOCKED));
        ::umount2("/volume1", 0);
    }
}

TEST(ShareEncryptionMount, PlugInsSeeTheActionBeforeAndItsResultAfterwards)
{
    InstallKeyTools();
    WriteFile("/usr/libexec/share_encryption_action/rec",
              "#!/bin/sh\nif [ \"$1\" = --sdk-mod-ver ]; then echo 2.0; exit 0; fi\n"
              "echo \"$1 $SHARE_NAME $SHARE_PATH $ENC_ACTION $RESULT\" >> /tmp/plugin.log\n",
              0755);
    ShareRecord rec("docs", "/volume1/docs", ZUVO_SHARE_ENC_LOCKED);
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_LOCK, "docs", "", 0, &rec.share), 0);
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "right", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_MOUNT, "docs", "wrong", ZUVO_SHARE_ENC_MODE_CHECK, &rec.share), -1);
    // The plug-ins leave the action's own error code alone.
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SHARE_ENC_KEY_MISMATCH);
    EXPECT_EQ(ReadFile("/tmp/plugin.log"), "--pre docs /volume1/docs encrypt 0\n--post docs /volume1/docs encrypt 0\n"
                                           "--pre docs /volume1/docs decrypt 0\n--post docs /volume1/docs decrypt -1\n");
}
