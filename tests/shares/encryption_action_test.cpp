#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/mount.h"
#include "platform/race_point.h"
#include "tests/support/encryption_tools.h"
#include "tests/support/lock_holder.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "tests/support/update_fixture.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvoshares/encryption.h"
#include "zuvoshares/share_lookup.h"

using namespace zuvo::test;

namespace {

const char kWrap[] = "/usr/zuvo/sbin/ecryptfs-wrap-passphrase";
const char kRewrap[] = "/usr/zuvo/sbin/ecryptfs-rewrap-passphrase";
const char kMount[] = "/usr/zuvo/sbin/mount.ecryptfs";
const char kKeyctl[] = "/usr/zuvo/sbin/keyctl";
const char kNotify[] = "/usr/zuvo/bin/zuvokxonotify";
const char kKeyDir[] = "/usr/zuvo/etc/.encrypt";

void InstallKeyTools()
{
    InstallEncKeyTools();
}

// The request starts zeroed, so the key file path, lower folder and key length stay unset unless a
// test fills them in. Name and key are cut to their fields, and the share record is only pointed
// to and remains the caller's.
ZUVOSHAREENC Request(const char *name, const char *key, int mode, ZUVOSHARE *pShare = nullptr)
{
    ZUVOSHAREENC enc{};
    std::snprintf(enc.szName, sizeof enc.szName, "%s", name);
    std::snprintf(enc.szKey, sizeof enc.szKey, "%s", key);
    enc.mode = mode;
    enc.pShare = pShare;
    return enc;
}

// Works on a request of its own, so whatever the action writes back into it is lost. Tests that
// look at a recovered key build the request themselves and call the action directly.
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
    struct stat st {};
    // A failed stat is reported with its path and leaves the zeroed struct, so the function then
    // returns 0.
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Arguments of a running process can be read by other processes, so a key must not appear there.
// The search looks inside longer arguments too, where a key could be part of an option list.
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

// Builds a share record without the stored configuration. The record points into this object's own
// path string and at the caller's name, so a copy would still point into the original, and neither
// text may go away while the record is in use.
struct ShareRecord {
    std::string path;
    ZUVOSHARE share{};
    ShareRecord(const char *name, const std::string &p, uint32_t status) : path(p)
    {
        share.szName = const_cast<char *>(name);
        share.szPath = path.data();
        // The flags hold nothing but the encryption status, which is why the tests mask them with
        // ZUVO_SHARE_ENC_MASK after an action.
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
    EXPECT_TRUE(
        Logged("first mount enc share[docs], backup key file[" + std::string(kKeyDir) + "/" + backups[0] + "]"));
    // The key reached the wrap tool, but not through its arguments.
    EXPECT_FALSE(AnyArgHolds("s3cret-key"));

    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_VERIFY, "docs", "s3cret-key", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_VERIFY, "docs", "wrong-key", ZUVO_SHARE_ENC_MODE_CHECK), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SHARE_ENC_KEY_MISMATCH);
    // Another share's passphrase does not open the file.
    ZUVOSHAREENC other = Request("other", "s3cret-key", ZUVO_SHARE_ENC_MODE_CHECK);
    // Naming a key file in the request overrides the one that would follow from the share name.
    // The key is right here and only the share name differs.
    std::snprintf(other.szKeyFile, sizeof other.szKeyFile, "%s", keyFile.c_str());
    EXPECT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_KEY_VERIFY, &other), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SHARE_ENC_KEY_MISMATCH);
}

// Follows the single backup through three writes. The first makes it, a second check-value write
// leaves it alone, and a write in key mode replaces it with a copy of the new key file.
TEST(ShareEncryptionKeyFile, BackupIsKeptByACheckValueWriteAndReplacedByAKeyWrite)
{
    InstallKeyTools();
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "first", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    const std::string first = std::string(kKeyDir) + "/" + Backups("docs").at(0);
    const std::string firstContent = ReadFile(first);
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "second", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    ASSERT_EQ(Backups("docs").size(), 1u);
    // The key file now belongs to "second", while the backup still has the bytes written for
    // "first".
    EXPECT_EQ(ReadFile(std::string(kKeyDir) + "/" + Backups("docs")[0]), firstContent);

    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "third", ZUVO_SHARE_ENC_MODE_KEY), 0);
    ASSERT_EQ(Backups("docs").size(), 1u);
    EXPECT_EQ(ReadFile(std::string(kKeyDir) + "/" + Backups("docs")[0]), ReadFile(std::string(kKeyDir) + "/docs"));
    EXPECT_TRUE(Logged("share[docs] restore key file"));

    // A key file recovers its key, and a recovered key file turns into a check-value file.
    ZUVOSHAREENC recover = Request("docs", "", ZUVO_SHARE_ENC_MODE_RECOVER);
    ASSERT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_KEY_VERIFY, &recover), 0);
    EXPECT_STREQ(recover.szKey, "third");
    // Wrapping in recover mode takes the key out of the existing file and writes the file again as
    // a check value. The key no longer stands in it, but verifying with that key still succeeds.
    ZUVOSHAREENC rewrap = Request("docs", "", ZUVO_SHARE_ENC_MODE_RECOVER);
    ASSERT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_KEY_WRAP, &rewrap), 0);
    EXPECT_EQ(ReadFile(std::string(kKeyDir) + "/docs").find("third"), std::string::npos);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_VERIFY, "docs", "third", ZUVO_SHARE_ENC_MODE_CHECK), 0);
}

// A backup write killed before it removed the backup it replaced leaves two, the older one still holding the
// key, and a rewrite cut short leaves its temporary file: the key file's reduction to its check value leaves one
// backup, of that value.
TEST(ShareEncryptionKeyFile, AReductionToTheCheckValueLeavesOneBackupOfIt)
{
    InstallKeyTools();
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "the-key", ZUVO_SHARE_ENC_MODE_KEY), 0);
    const std::string keyFile = std::string(kKeyDir) + "/docs";
    const std::string wrappedKey = ReadFile(keyFile);
    // Adds the two leftovers beside the regular backup, so three files with the wrapped key exist
    // before the reduction and one file without it afterwards.
    for (const char *left : {"/docs@1500000000", "/docs@1500000001.Ab12Cd"}) {
        WriteFile(std::string(kKeyDir) + left, wrappedKey);
        ASSERT_EQ(::chmod((std::string(kKeyDir) + left).c_str(), 0600), 0);
    }
    ZUVOSHAREENC rewrap = Request("docs", "", ZUVO_SHARE_ENC_MODE_RECOVER);
    ASSERT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_KEY_WRAP, &rewrap), 0);
    // Makes sure that the key file really changed; otherwise the comparison with the backup below
    // would also hold if nothing had been done.
    ASSERT_NE(ReadFile(keyFile), wrappedKey);
    const std::vector<std::string> backups = Backups("docs");
    ASSERT_EQ(backups.size(), 1u) << testing::PrintToString(backups);
    EXPECT_EQ(ReadFile(std::string(kKeyDir) + "/" + backups[0]), ReadFile(keyFile));
}

TEST(ShareEncryptionKeyFile, MissingKeyFileIsMadeFromTheKeyButCannotBeRecovered)
{
    InstallKeyTools();
    // Recovering means reading the key from the file, so a key given in the request does not help
    // when there is none, and the wrap tool is not started.
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_VERIFY, "docs", "fresh", ZUVO_SHARE_ENC_MODE_RECOVER), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SHARE_ENC_NO_KEY_FILE);
    EXPECT_TRUE(Logged(std::string(kKeyDir) + "/docs not found"));
    EXPECT_TRUE(ToolCalls(kWrap).empty());

    ShareRecord rec("docs", "/volume1/docs", ZUVO_SHARE_ENC_LOCKED);
    // There is no lower folder beside the share path, so the first call makes the key file from
    // "fresh". The second call then checks against that file, and "stale" fails.
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_VERIFY, "docs", "fresh", ZUVO_SHARE_ENC_MODE_CHECK, &rec.share), 0);
    EXPECT_TRUE(Logged(std::string(kKeyDir) + "/docs not found!"));
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_VERIFY, "docs", "fresh", ZUVO_SHARE_ENC_MODE_CHECK, &rec.share), 0);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_VERIFY, "docs", "stale", ZUVO_SHARE_ENC_MODE_CHECK, &rec.share), -1);
}

// A key file is made from any key only for a share that holds nothing yet: data encrypted under another key
// would be locked away for good.
TEST(ShareEncryptionKeyFile, MissingKeyFileIsMadeOnlyForAShareWithoutData)
{
    struct Case {
        const char *what;
        const char *lower; // a file in the lower folder, "" for an empty one, nullptr for none
        bool byRecord;     // the lower folder found through the share record, else given in the request
        int wrapStatus;
        int result;
        int code;
    } cases[] = {
        {"no lower folder", nullptr, true, 0, 0, 0},
        {"empty lower folder", "", false, 0, 0, 0},
        {"lower folder holding data", "ENCRYPTEDNAME", true, 0, -1, ZUVO_ERR_SHARE_ENC_NO_KEY_FILE},
        {"lower folder given, holding data", "ENCRYPTEDNAME", false, 0, -1, ZUVO_ERR_SHARE_ENC_NO_KEY_FILE},
        {"wrap tool failing", nullptr, true, 1, -1, ZUVLC_ERR_CHILD},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a lower folder and without a key file, whatever the last one
        // left.
        RemoveTree("/volume1");
        RemoveTree(kKeyDir);
        InstallEncKeyTools(c.wrapStatus);
        if (c.lower != nullptr) {
            MakeDirs("/volume1/@docs@");
            if (c.lower[0] != '\0') {
                WriteFile(std::string("/volume1/@docs@/") + c.lower, "x");
            }
        }
        // Both modes must decide alike, since either would tie the share to the given key.
        for (int mode : {ZUVO_SHARE_ENC_MODE_KEY, ZUVO_SHARE_ENC_MODE_CHECK}) {
            ShareRecord rec("docs", "/volume1/docs", ZUVO_SHARE_ENC_LOCKED);
            // With a record, the lower folder follows from the share path: "/volume1/docs" leads
            // to "/volume1/@docs@". Without one, the request names it directly, and no share is
            // stored that could be read by name.
            ZUVOSHAREENC enc = Request("docs", "any-key", mode, c.byRecord ? &rec.share : nullptr);
            if (!c.byRecord) {
                std::snprintf(enc.szEncPath, sizeof enc.szEncPath, "/volume1/@docs@");
            }
            EXPECT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_KEY_VERIFY, &enc), c.result);
            EXPECT_EQ(ZUVLCErrGet(), c.code);
            EXPECT_EQ(Exists(std::string(kKeyDir) + "/docs"), c.result == 0);
            // A key file made in the first mode would turn the second call into an ordinary check.
            RemoveTree(std::string(kKeyDir) + "/docs");
        }
    }
    // Without a record or a lower folder, the share is read by name; one that is not there proves nothing.
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_VERIFY, "nosuch", "any-key", ZUVO_SHARE_ENC_MODE_CHECK), -1);
    EXPECT_FALSE(Exists(std::string(kKeyDir) + "/nosuch"));
}

// A wrap that fails leaves the key file and its backup as they were: for a share mounted at start-up they are
// the only copies of its key.
TEST(ShareEncryptionKeyFile, FailedWrapTouchesNeitherTheKeyFileNorItsBackup)
{
    struct Case {
        const char *what;
        int status;
        bool write;
    } cases[] = {{"tool failing after writing", 1, true}, {"tool writing nothing", 0, false}};
    const std::string keyFile = std::string(kKeyDir) + "/docs";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(kKeyDir);
        InstallKeyTools();
        ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "the-key", ZUVO_SHARE_ENC_MODE_KEY), 0);
        const std::string key = ReadFile(keyFile);
        const auto backups = Backups("docs");
        ASSERT_EQ(backups.size(), 1u);
        // The first case fails by exit status although output was written. The second exits with 0
        // but writes nothing, so success has to be judged by the output as well as by the status.
        InstallEncKeyTools(c.status, c.write);
        for (int mode : {ZUVO_SHARE_ENC_MODE_KEY, ZUVO_SHARE_ENC_MODE_CHECK, ZUVO_SHARE_ENC_MODE_RECOVER}) {
            SCOPED_TRACE(mode);
            EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "new-key", mode), -1);
            EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_CHILD);
            EXPECT_EQ(ReadFile(keyFile), key);
            EXPECT_EQ(Backups("docs"), backups);
            EXPECT_EQ(ReadFile(std::string(kKeyDir) + "/" + backups[0]), key);
        }
        // The two files are the key file and its one backup. A temporary file left by a failed
        // write would raise the count.
        EXPECT_EQ(ListDir(kKeyDir).size(), 2u) << "nothing of the failed writes is left";
        EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "the-key", ZUVO_SHARE_ENC_MODE_EXPORT), -1);
        EXPECT_FALSE(Exists("/tmp/.exportkey.docs"));
        // Looks for the prefix and not just the final name, because the export is prepared under a
        // different name first.
        for (const auto &entry : ListDir("/tmp")) {
            EXPECT_NE(entry.rfind(".exportkey.", 0), 0u) << entry;
        }
    }
}

// The salt setting makes the wrapping passphrases: one that does not fit them is refused, never cut.
TEST(ShareEncryptionKeyFile, SaltSettingThatDoesNotFitIsRefused)
{
    struct Case {
        // For this share 60 characters are the most that fit, and 61 is the first length refused.
        // With 300 the setting is far beyond the limit and must fail in the same way.
        size_t length;
        int result;
    } cases[] = {{60, 0}, {61, -1}, {300, -1}};
    InstallKeyTools();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        RemoveTree(kKeyDir);
        WriteFile("/etc.defaults/zuvoinfo.conf", "share_enc_salt=\"" + std::string(c.length, 's') + "\"\n");
        for (int mode : {ZUVO_SHARE_ENC_MODE_CHECK, ZUVO_SHARE_ENC_MODE_EXPORT}) {
            EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "k", mode), c.result);
        }
        // A refused salt must not leave a key file behind, as one wrapped with a shortened
        // passphrase would be.
        EXPECT_EQ(Exists(std::string(kKeyDir) + "/docs"), c.result == 0);
    }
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
        // The code tells the kinds of refusal apart: 0x8000 for an unknown action, 0x0D00 for a
        // bad or missing argument and 0x0700 for an export file that is not there.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Act(c.action, c.name, "k", c.mode), -1);
        EXPECT_EQ(ZUVLCErrGet(), c.code);
    }
    EXPECT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_KEY_VERIFY, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "k", ZUVO_SHARE_ENC_MODE_BY_SHARE), -1);
    // The refusals come before any work, so no tool was started by these requests.
    EXPECT_TRUE(ToolCalls().empty());
    EXPECT_FALSE(Exists("/etc/shadow@0"));
}

TEST(ShareEncryptionKeyFile, ExportSendsTheFileOnceAndImportChecksItAgainstTheShare)
{
    LayOutShareModel();
    InstallKeyTools();
    // "crypt" is mounted at start-up, so its key file holds the key itself.
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "crypt", "the-key", ZUVO_SHARE_ENC_MODE_KEY), 0);
    // An export is a separate copy under "/tmp" and leaves the share's own key file in place.
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "crypt", "the-key", ZUVO_SHARE_ENC_MODE_EXPORT), 0);
    ASSERT_TRUE(Exists("/tmp/.exportkey.crypt"));
    EXPECT_EQ(ModeOf("/tmp/.exportkey.crypt"), 0600u);
    const std::string exported = ReadFile("/tmp/.exportkey.crypt");

    // Empties the output buffer before the capture starts, so text still waiting in it does not
    // end up in the captured answer.
    fflush(stdout);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_EXPORT, "crypt", "", 0), 0);
    // The answer is two header lines, an empty line and then the bytes of the export file
    // unchanged.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Content-Type:application/octet-stream\nContent-Disposition:inline; filename=\"crypt.key\"\n\n" +
                  exported);
    EXPECT_FALSE(Exists("/tmp/.exportkey.crypt"));

    struct Case {
        const char *what;
        const char *shareKey;
        int result;
    } cases[] = {{"matches the share's key", "the-key", 0}, {"differs from the share's key", "another", -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Wraps the share's key file again, with the same or another key, while the uploaded file
        // keeps the key it was exported with.
        ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "crypt", c.shareKey, ZUVO_SHARE_ENC_MODE_KEY), 0);
        WriteFile("/tmp/upload.key", exported);
        ZUVOSHAREENC import = Request("crypt", "", ZUVO_SHARE_ENC_MODE_EXPORT);
        std::snprintf(import.szKeyFile, sizeof import.szKeyFile, "/tmp/upload.key");
        EXPECT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_KEY_VERIFY, &import), c.result);
        // The key is taken from the upload before it is compared with the share's, so it is filled
        // in even when the comparison fails. The uploaded file is removed in both cases.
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
    // A hard link looks like any regular file, so refusing symbolic links would not be enough to
    // cover the second case.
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
        // Something may have been printed, but not the content of the linked file.
        EXPECT_EQ(sent.find(before), std::string::npos) << sent;
        EXPECT_TRUE(Logged("/tmp/.exportkey.crypt open failed."));
        struct stat st {};
        // The planted name is removed although the export failed, which also lets the next round
        // plant its own. Only the name goes: the target keeps its content.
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
    // The caller's umask is set to 022, so the 0077 that the tool reports must have been set by
    // the action. The old mask is put back afterwards, as it belongs to the whole test process.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "crypt", "the-key", ZUVO_SHARE_ENC_MODE_EXPORT), 0);
    ::umask(mask);
    EXPECT_EQ(ReadFile("/tmp/wrap.umask"), "0077\n");
    EXPECT_EQ(ReadFile("/tmp/victim"), "someone's file");
    EXPECT_EQ(ModeOf("/tmp/victim"), 0644u);
    // lstat shows that a real file has taken the name. With stat, a link still in place would be
    // described by its target.
    struct stat st {};
    ASSERT_EQ(::lstat("/tmp/.exportkey.crypt", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(ShareEncryptionKeyFile, RewrapMovesTheKeyFileToTheNewName)
{
    InstallKeyTools();
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "old", "k1", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    ShareRecord old("old", "/volume1/old", ZUVO_SHARE_ENC_LOCKED);
    // The request's name is the new one and the record's the old one. When they are equal there is
    // nothing to do, so the action succeeds without starting the rewrap tool.
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_REWRAP, "old", "", 0, &old.share), 0);
    EXPECT_TRUE(ToolCalls(kRewrap).empty());

    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_REWRAP, "new", "", 0, &old.share), 0);
    EXPECT_FALSE(Exists(std::string(kKeyDir) + "/old"));
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_VERIFY, "new", "k1", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    // The backup is not moved with the key file and stays under the old name.
    EXPECT_EQ(Backups("old").size(), 1u);
}

// A key file the tool cannot rewrap (here one wrapped with another passphrase) stays under its old name, where
// its own passphrase still opens it; under the new name it would be lost.
TEST(ShareEncryptionKeyFile, RewrapThatFailsLeavesTheKeyFileUnderItsOldName)
{
    InstallKeyTools();
    const std::string oldFile = std::string(kKeyDir) + "/old";
    MakeDirs(kKeyDir);
    WriteFile(oldFile, "another-passphrase\nk1\n");
    ShareRecord old("old", "/volume1/old", ZUVO_SHARE_ENC_LOCKED);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_REWRAP, "new", "", 0, &old.share), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_CHILD);
    // The tool did run, so the failure comes from its refusal and not from an earlier check.
    EXPECT_EQ(ToolCalls(kRewrap).size(), 1u);
    EXPECT_EQ(ReadFile(oldFile), "another-passphrase\nk1\n");
    EXPECT_FALSE(Exists(std::string(kKeyDir) + "/new"));
}

// The rewrap tool works on a private copy: one that fails after writing, or leaves nothing, touches neither the
// key file nor its name, and leaves no copy behind.
TEST(ShareEncryptionKeyFile, RewrapThatWritesAndFailsLeavesTheKeyFileWhole)
{
    struct Case {
        const char *what;
        // Both scripts read their standard input to the end before they act, so the caller can
        // finish writing to them and only the tool's result decides. The second exits with 0, so
        // an empty result has to count as a failure too.
        const char *body;
    } cases[] = {
        {"a tool that writes half and fails", "cat >/dev/null; printf half > \"$1\"; exit 1"},
        {"a tool that empties the file and exits 0", "cat >/dev/null; : > \"$1\""},
    };
    InstallKeyTools();
    const std::string oldFile = std::string(kKeyDir) + "/old";
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "old", "k1", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    const std::string before = ReadFile(oldFile);
    ShareRecord old("old", "/volume1/old", ZUVO_SHARE_ENC_LOCKED);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        InstallScriptTool(kRewrap, c.body);
        EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_REWRAP, "new", "", 0, &old.share), -1);
        EXPECT_EQ(ReadFile(oldFile), before);
        EXPECT_FALSE(Exists(std::string(kKeyDir) + "/new"));
        // A private copy left in the folder would make this three.
        EXPECT_EQ(ListDir(kKeyDir).size(), 2u) << "the key file and its backup only";
    }
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_VERIFY, "old", "k1", ZUVO_SHARE_ENC_MODE_CHECK), 0);
}

namespace {

bool g_planted = false;
bool g_plantFolder = false;

// Makes the key file unreadable (a folder in its place) or empty just before its backup reads it.
void SpoilKeyFile(const char *point, const char *path)
{
    // Acts once per round, at the point where the backup is about to read the key file. The flag
    // also tells the test that this point was reached at all.
    if (std::strcmp(point, zuvo::platform::kRaceEncKeyBackupRead) != 0 || g_planted) {
        return;
    }
    g_planted = true;
    // A folder can be opened for reading, but reading from it fails, which gives the read error.
    // The truncated file reads without an error and simply yields nothing, so it needs a check of
    // its own.
    if (g_plantFolder) {
        ::unlink(path);
        ::mkdir(path, 0700);
    } else {
        ::truncate(path, 0);
    }
}

} // namespace

// A backup is written only from the whole key file: a read error or an empty file keeps the old backup.
TEST(ShareEncryptionKeyFile, BackupThatCannotReadTheKeyFileKeepsTheOldOne)
{
    InstallKeyTools();
    for (bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "read error" : "empty key file");
        // After the first round a folder stands at the key file's path, and it has to go before a
        // new key file can be written.
        RemoveTree(kKeyDir);
        ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "k1", ZUVO_SHARE_ENC_MODE_KEY), 0);
        const std::vector<std::string> backups = Backups("docs");
        ASSERT_EQ(backups.size(), 1u);
        const std::string backup = std::string(kKeyDir) + "/" + backups[0];
        const std::string content = ReadFile(backup);
        ASSERT_NE(content, "");
        g_planted = false;
        g_plantFolder = folder;
        zuvo::platform::RacePointHookSet(SpoilKeyFile);
        // The wrap itself succeeds even though its backup could not be made. That failure only
        // shows in the log.
        EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "k2", ZUVO_SHARE_ENC_MODE_KEY), 0);
        zuvo::platform::RacePointHookSet(nullptr);
        EXPECT_TRUE(g_planted);
        EXPECT_EQ(Backups("docs"), backups);
        EXPECT_EQ(ReadFile(backup), content);
        EXPECT_TRUE(Logged("Failed to read key file [" + std::string(kKeyDir) + "/docs] for its backup"));
    }
}

TEST(ShareEncryptionMount, MountGivesTheKeyOnStandardInputOnlyAndLockUndoesIt)
{
    InstallKeyTools();
    InstallEncMountTool();
    InstallEncUmountTool();
    InstallTool(kKeyctl);
    MakeDirs("/volume1");
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "open-sesame", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    ShareRecord rec("docs", "/volume1/docs", ZUVO_SHARE_ENC_LOCKED);

    // The key is checked against the key file first, so a wrong one never gets as far as the mount
    // tool and the share's status does not change.
    ZUVOSHAREENC wrong = Request("docs", "not-it", ZUVO_SHARE_ENC_MODE_CHECK, &rec.share);
    EXPECT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_MOUNT, &wrong), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SHARE_ENC_KEY_MISMATCH);
    EXPECT_TRUE(ToolCalls(kMount).empty());
    EXPECT_EQ(rec.share.flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_LOCKED));

    ZUVOSHAREENC right = Request("docs", "open-sesame", ZUVO_SHARE_ENC_MODE_CHECK, &rec.share);
    // The length goes into the mount option ecryptfs_key_bytes and is stored in the share record
    // once the mount has succeeded.
    right.lenEncKey = 16;
    ASSERT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_MOUNT, &right), 0);
    auto mounts = ToolCalls(kMount);
    ASSERT_EQ(mounts.size(), 1u);
    ASSERT_EQ(mounts[0].args.size(), 4u);
    // The encrypted files lie in a folder beside the share, named after it with '@' on both sides,
    // and their decrypted view is mounted on the share path.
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
    // The log must not contain the key either, whichever step wrote the message.
    for (const auto &text : SyslogTexts()) {
        EXPECT_EQ(text.find("open-sesame"), std::string::npos) << text;
    }

    // Mounting a mounted share changes nothing.
    EXPECT_EQ(ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_MOUNT, &right), 0);
    // The count is still one because a share that is already mounted does not start the tool
    // again.
    EXPECT_EQ(ToolCalls(kMount).size(), 1u);

    // Locking needs no key. It unmounts the view, clears the user keyring so the key does not stay
    // loaded, and removes the empty mount point.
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
    // Nothing is mounted here, so this file lies in the bare share folder, where the lock finds it
    // after the unmount step.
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
    // The new name is the share's with '_' and six more characters, 11 in all. The folder is
    // renamed with its content and not emptied.
    EXPECT_EQ(moved[0].size(), std::string("docs_XXXXXX").size());
    EXPECT_EQ(ReadFile("/volume1/" + moved[0] + "/left behind"), "data");
    ASSERT_EQ(ToolCalls(kNotify).size(), 1u);
    // The message goes to the administrators' group and names the share as its last argument.
    EXPECT_EQ(ToolCalls(kNotify)[0].args, (std::vector<std::string>{"@administrators", "syschecker:title",
                                                                    "syschecker:service_link_invalid", "docs"}));
}

TEST(ShareEncryptionMount, LockOfAShareReadByNameStoresItsStatus)
{
    LayOutShareModelOnVolumes();
    InstallTool("/bin/umount");
    InstallTool(kKeyctl);
    // No record is given, so the action reads the share itself and has to store the new status
    // too. With a record, only the record in memory is changed.
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_LOCK, "crypt", "", 0), 0) << std::hex << ZUVLCErrGet();
    EXPECT_EQ(ToolCalls("/bin/umount").size(), 1u);
    // Stored through the share set: the cache and the regenerated smb.conf both say locked.
    ZUVOSHARE *pShare = nullptr;
    ASSERT_EQ(ZUVOShareGet("crypt", &pShare), 0);
    EXPECT_EQ(pShare->flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_LOCKED));
    ZUVOShareFree(pShare);
    const std::string conf = ReadFile("/usr/zuvo/etc/smb.conf");
    // Cuts the text down to this share's section, from its heading to the next line that starts
    // with '['. Otherwise the same setting in another section would satisfy the check. For the
    // last section the search finds no end and the rest of the file is taken.
    const std::string crypt = conf.substr(conf.find("[crypt]"));
    EXPECT_NE(crypt.substr(0, crypt.find("\n[")).find("\tbrowseable=no\n"), std::string::npos) << conf;
    // A share that is already locked needs no store.
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_LOCK, "vault", "", 0), 0);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_LOCK, "nosuch", "", 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x1400);
}

// Runs both removals on the same layout, once from the mounted and once from the locked status. In
// either case the lower folder ends up at the share path, still encrypted, and the key file and
// its backups are gone.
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
        // A new volume for each case, unmounted again at the end of the round, so the second case
        // does not meet the files of the first.
        MountTmpfs("/volume1", 4 << 20);
        ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "k", ZUVO_SHARE_ENC_MODE_CHECK), 0);
        // A second backup, as a backup write killed before it removed the one it replaced leaves it.
        WriteFile(std::string(kKeyDir) + "/docs@1500000000", "an older backup");
        WriteFile("/volume1/@docs@/encrypted", "x");
        MakeDirs("/volume1/docs");
        if (c.strayInShare) {
            WriteFile("/volume1/docs/stray", "y");
        }
        ShareRecord rec("docs", "/volume1/docs", c.status);
        EXPECT_EQ(Act(c.action, "docs", "", 0, &rec.share), 0);
        // The file from the lower folder now shows at the share path. In the second case this also
        // means that "stray" was deleted and not mixed in.
        EXPECT_EQ(ListDir("/volume1/docs"), std::vector<std::string>{"encrypted"});
        // The one entry left is "docs". A folder set aside under a name like "docs_XXXXXX" would
        // be a second one.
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
    // The plug-in first answers the question for its version and exits. On its real calls it
    // appends one line with the stage and the values from its environment, so the log shows both
    // order and content.
    WriteFile("/usr/libexec/share_encryption_action/rec",
              "#!/bin/sh\nif [ \"$1\" = --sdk-mod-ver ]; then echo 2.0; exit 0; fi\n"
              "echo \"$1 $SHARE_NAME $SHARE_PATH $ENC_ACTION $RESULT\" >> /tmp/plugin.log\n",
              0755);
    ShareRecord rec("docs", "/volume1/docs", ZUVO_SHARE_ENC_LOCKED);
    // The share is already locked, yet the plug-ins are still told about the action before and
    // after.
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_LOCK, "docs", "", 0, &rec.share), 0);
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "right", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_MOUNT, "docs", "wrong", ZUVO_SHARE_ENC_MODE_CHECK, &rec.share), -1);
    // The plug-ins leave the action's own error code alone.
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SHARE_ENC_KEY_MISMATCH);
    // Only the lock and the mount appear, not the key wrap between them. The result is 0 in the
    // call before an action, and in the call after it it is what the action returned, here -1 for
    // the wrong key.
    EXPECT_EQ(ReadFile("/tmp/plugin.log"),
              "--pre docs /volume1/docs encrypt 0\n--post docs /volume1/docs encrypt 0\n"
              "--pre docs /volume1/docs decrypt 0\n--post docs /volume1/docs decrypt -1\n");
}

// A share is stored as decrypted only when its decrypted view is on the share path: else the clients would
// write clear text into the bare folder.
TEST(ShareEncryptionMount, MountThatLeavesNoDecryptedViewFails)
{
    struct Case {
        const char *what;
        int status;
        bool mounts;
    } cases[] = {{"tool failing", 1, false},
                 {"tool exiting 0 without a mount", 0, false},
                 {"tool mounting, then failing", 1, true}};
    InstallKeyTools();
    InstallEncUmountTool();
    InstallTool(kKeyctl);
    MakeDirs("/volume1");
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "open-sesame", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // In the third case a view is really mounted before the tool reports failure, so the
        // action has to take it down again and not merely return -1.
        InstallEncMountTool(c.status, c.mounts);
        ShareRecord rec("docs", "/volume1/docs", ZUVO_SHARE_ENC_LOCKED);
        EXPECT_EQ(Act(ZUVO_SHARE_ENC_MOUNT, "docs", "open-sesame", ZUVO_SHARE_ENC_MODE_CHECK, &rec.share), -1);
        EXPECT_EQ(rec.share.flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_LOCKED));
        EXPECT_TRUE(Logged("decrypt(/volume1/docs) failed."));
        EXPECT_FALSE(zuvo::platform::IsMountPoint("/volume1/docs")) << "no view behind the locked status";
    }
    // A view that stands behind a locked status all the same is taken down by the lock.
    ASSERT_EQ(::mount("/volume1/@docs@", "/volume1/docs", nullptr, MS_BIND, nullptr), 0);
    // The record says locked while a view is mounted by hand. The lock must look at the mount
    // itself, since the status alone would make it stop with nothing to do.
    ShareRecord rec("docs", "/volume1/docs", ZUVO_SHARE_ENC_LOCKED);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_LOCK, "docs", "", 0, &rec.share), 0);
    EXPECT_FALSE(zuvo::platform::IsMountPoint("/volume1/docs"));
    EXPECT_EQ(rec.share.flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_LOCKED));
}

// An action on a share read by name stores only the status it changed: what another process stored meanwhile
// (here while the tool ran) stays, and a mount whose store fails because the share moved meanwhile leaves no
// view mounted.
TEST(ShareEncryptionMount, AShareReadByNameGetsOnlyItsStatusStored)
{
    const std::string conf = "/usr/zuvo/etc/smb.conf";
    LayOutShareModelOnVolumes(ModelSmbConf() + "[safe]\n\tpath=/volume1/safe\n\tencryption=show\n\tlenEncKey=32\n");
    InstallKeyTools();
    InstallTool(kKeyctl);
    // Without the cache file, the next read of a share has to take the edited smb.conf into
    // account.
    const std::string dropCache = "rm -f " ZUVO_SHAREDB_PATH "\n";
    InstallTool("/bin/umount");
    // Another process changes the share after the lock read it, before the lock stores its status.
    zuvo::platform::RacePointHookSet([](const char *point, const char *) {
        // Runs after the lock has read the share and before it stores it. The sed command adds a
        // comment line right below the "[crypt]" heading, so storing the whole record read earlier
        // would wipe it out.
        if (std::strcmp(point, zuvo::platform::kRaceEncLockStore) == 0) {
            EXPECT_EQ(std::system("sed -i 's/^\\[crypt\\]$/&\\n\\tcomment=meanwhile/' /usr/zuvo/etc/smb.conf && "
                                  "rm -f " ZUVO_SHAREDB_PATH),
                      0);
        }
    });
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_LOCK, "crypt", "", 0), 0) << std::hex << ZUVLCErrGet();
    zuvo::platform::RacePointHookSet(nullptr);
    ZUVOSHARE *pShare = nullptr;
    ASSERT_EQ(ZUVOShareGet("crypt", &pShare), 0);
    EXPECT_EQ(pShare->flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_LOCKED));
    EXPECT_STREQ(pShare->szComment, "meanwhile");
    ZUVOShareFree(pShare);
    pShare = nullptr;

    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "safe", "k", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    InstallEncUmountTool();
    // Mounts the view first and only then changes the stored path, so the mount succeeds and the
    // store that follows no longer finds the share where it was read.
    InstallScriptTool(
        kMount,
        "mount --bind \"$1\" \"$2\" || exit 32\nsed -i 's|^\tpath=/volume1/safe$|\tpath=/volume1/moved|' " + conf +
            "\n" + dropCache,
        true);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_MOUNT, "safe", "k", ZUVO_SHARE_ENC_MODE_CHECK), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x1400);
    EXPECT_EQ(ToolCalls(kMount).size(), 1u);
    // The view is taken down at the old path, since the stored record now names another path and
    // still says locked.
    EXPECT_FALSE(zuvo::platform::IsMountPoint("/volume1/safe"));
    ASSERT_EQ(ZUVOShareGet("safe", &pShare), 0);
    EXPECT_STREQ(pShare->szPath, "/volume1/moved") << "the other process's change stays";
    EXPECT_EQ(pShare->flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_LOCKED));
    ZUVOShareFree(pShare);
}

// A lock whose unmount fails leaves the share decrypted, and the removals that lock first stop: they would
// otherwise empty the share through its live decrypted view.
TEST(ShareEncryptionMount, UnmountThatLeavesTheViewMountedStopsLockAndRemoval)
{
    struct Case {
        const char *what;
        int status;
        bool unmounts;
    } cases[] = {{"umount failing", 1, false}, {"umount exiting 0 with the view still mounted", 0, false}};
    InstallKeyTools();
    InstallEncMountTool();
    InstallTool(kKeyctl);
    InstallTool(kNotify);
    MakeDirs("/volume1");
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "docs", "open-sesame", ZUVO_SHARE_ENC_MODE_CHECK), 0);
    ShareRecord rec("docs", "/volume1/docs", ZUVO_SHARE_ENC_LOCKED);
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_MOUNT, "docs", "open-sesame", ZUVO_SHARE_ENC_MODE_CHECK, &rec.share), 0);
    // Written through the mounted view, so the file is still readable here only as long as the
    // view stands and nothing has emptied it.
    WriteFile("/volume1/docs/report.txt", "clear text");
    const std::string keyFile = ReadFile(std::string(kKeyDir) + "/docs");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The second case exits with 0 while the view stays, so the action has to check the mount
        // itself and cannot go by the exit status.
        InstallEncUmountTool(c.status, c.unmounts);
        for (int action : {ZUVO_SHARE_ENC_LOCK, ZUVO_SHARE_ENC_KEY_REMOVE, ZUVO_SHARE_ENC_DATA_REMOVE}) {
            SCOPED_TRACE(action);
            EXPECT_EQ(Act(action, "docs", "", 0, &rec.share), -1);
            EXPECT_EQ(rec.share.flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_MOUNTED));
            EXPECT_EQ(ReadFile("/volume1/docs/report.txt"), "clear text");
            // The encrypted data can only be opened with this key, so a removal that stops halfway
            // must not have deleted the key file already.
            EXPECT_EQ(ReadFile(std::string(kKeyDir) + "/docs"), keyFile);
            EXPECT_EQ(Backups("docs").size(), 1u);
        }
        // The keyring is cleared only after a successful unmount, since the view that is still
        // mounted goes on using its key.
        EXPECT_TRUE(ToolCalls(kKeyctl).empty());
        EXPECT_TRUE(SyslogContains("umount(/volume1/docs) failed. errno="));
    }
    // A share whose view is not mounted at all locks, whatever umount says of the path it could not unmount.
    ASSERT_EQ(::umount2("/volume1/docs", MNT_DETACH), 0);
    // The view was detached by hand just before, and umount now reports 32 as it would for a path
    // that is not mounted. The lock succeeds because no view is left.
    InstallEncUmountTool(32, false);
    EXPECT_EQ(Act(ZUVO_SHARE_ENC_LOCK, "docs", "", 0, &rec.share), 0);
    EXPECT_EQ(rec.share.flags & ZUVO_SHARE_ENC_MASK, static_cast<uint32_t>(ZUVO_SHARE_ENC_LOCKED));
}

// The wrap tool never writes the export at its public name in "/tmp", where another user could have made the
// file it writes into: it writes in a private folder, and the result replaces whatever was planted.
TEST(ShareEncryptionKeyFile, ExportIsWrittenInAPrivateFolderAndReplacesAFilePlantedMeanwhile)
{
    InstallKeyTools();
    // Another user's file appears at the export name while the tool runs.
    InstallScriptTool(kWrap, "IFS= read -r v; IFS= read -r p; stat -c %a \"${1%/*}\" > /tmp/wrap.dirmode; "
                             "echo planted > /tmp/.exportkey.crypt; chown 1000:100 /tmp/.exportkey.crypt; "
                             "chmod 0666 /tmp/.exportkey.crypt; printf '%s\\n%s\\n' \"$p\" \"$v\" > \"$1\"");
    // While it runs, the tool notes the mode of the folder it writes in and creates a file of user
    // 1000, open to everyone, at the export name. Writing into that file would keep its owner and
    // mode.
    ASSERT_EQ(Act(ZUVO_SHARE_ENC_KEY_WRAP, "crypt", "the-key", ZUVO_SHARE_ENC_MODE_EXPORT), 0);
    EXPECT_EQ(ReadFile("/tmp/wrap.dirmode"), "700\n");
    ASSERT_EQ(ToolCalls(kWrap).size(), 1u);
    EXPECT_NE(ToolCalls(kWrap)[0].args.at(0), "/tmp/.exportkey.crypt");
    struct stat st {};
    ASSERT_EQ(::lstat("/tmp/.exportkey.crypt", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Owner 0 shows that the planted file was replaced and not filled, as it belonged to user
    // 1000.
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_NE(ReadFile("/tmp/.exportkey.crypt").find("the-key"), std::string::npos);
    std::vector<std::string> left;
    for (const auto &entry : ListDir("/tmp")) {
        if (entry.rfind(".exportkey.", 0) == 0) {
            left.push_back(entry);
        }
    }
    // The private folder also begins with ".exportkey.", so one left behind would appear as a
    // second entry.
    EXPECT_EQ(left, std::vector<std::string>{".exportkey.crypt"}) << "the private folder is gone";
}

// Names that are no share names reach neither a path, the export's header lines nor the plug-ins.
TEST(ShareEncryptionKeyFile, TextsThatAreNoShareNamesAreRefusedBeforeAnything)
{
    InstallKeyTools();
    WriteFile("/usr/libexec/share_encryption_action/rec",
              "#!/bin/sh\nif [ \"$1\" = --sdk-mod-ver ]; then echo 2.0; exit 0; fi\n"
              "echo \"$1 $SHARE_NAME\" >> /tmp/plugin.log\n",
              0755);
    // Puts an export file under one of the refused names, so the refusal has to come from the name
    // and not from a missing file.
    WriteFile("/tmp/.exportkey.a\"b", "x");
    // A quote would end the file name in the export's header line, a line break would add a header
    // of its own, and "../" would lead out of the key folder.
    for (const char *name : {"a\"b", "a\r\nContent-Type:text/html", "a\nb", "../x"}) {
        SCOPED_TRACE(name);
        for (int action : {ZUVO_SHARE_ENC_LOCK, ZUVO_SHARE_ENC_MOUNT, ZUVO_SHARE_ENC_KEY_WRAP,
                           ZUVO_SHARE_ENC_KEY_EXPORT, ZUVO_SHARE_ENC_KEY_REMOVE}) {
            // The record says mounted, so a lock would have work to do and cannot return early
            // because of the status.
            ShareRecord rec(name, "/volume1/x", ZUVO_SHARE_ENC_MOUNTED);
            fflush(stdout);
            testing::internal::CaptureStdout();
            EXPECT_EQ(Act(action, name, "k", ZUVO_SHARE_ENC_MODE_CHECK, &rec.share), -1);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
            EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
        }
        // The old name of a rename is a share name too.
        ShareRecord old(name, "/volume1/x", ZUVO_SHARE_ENC_LOCKED);
        // The new name is a valid one here, so the refusal can only be due to the old name in the
        // record.
        EXPECT_EQ(Act(ZUVO_SHARE_ENC_KEY_REWRAP, "new", "", 0, &old.share), -1);
    }
    // Not even the call before the action was made, so the name is checked before the plug-ins get
    // to see it.
    EXPECT_FALSE(Exists("/tmp/plugin.log"));
    EXPECT_TRUE(ToolCalls().empty());
}

namespace {

LockHolder *g_smbHolder = nullptr;
bool g_holdSmb = false;

// Takes the share lock in another process at the moment a lock is about to store its status.
void HoldSmbLockAtTheStore(const char *point, const char *)
{
    // Takes the lock only once and only in the case that asks for it. The holder is made with new
    // because it has to keep the lock after this hook returns; the test deletes it when the action
    // is over.
    if (g_holdSmb && g_smbHolder == nullptr && std::strcmp(point, zuvo::platform::kRaceEncLockStore) == 0) {
        g_smbHolder = new LockHolder("lock_smb", LOCK_EX);
    }
}

} // namespace

// What a lock stores never says more than stands: when its status cannot be stored the view stays mounted, as the
// record says, and a read-only volume does not keep the locked status from being stored.
TEST(ShareEncryptionMount, ALockStoresWhatStandsWhenItsStatusCannotBeStored)
{
    struct Case {
        const char *what;
        bool holdSmb;
        bool readOnly;
        int rc;
    } cases[] = {
        {"the share lock taken by another process", true, false, -1},
        {"a read-only volume", false, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOutShareModelOnVolumes();
        InstallEncUmountTool();
        InstallTool(kKeyctl);
        WriteFile("/volume2/@crypt@/doc", "secret");
        if (c.readOnly) {
            BindReadOnly("/volume2");
        }
        // Binds the lower folder to the share path as the decrypted view would be, so there is a
        // real mount whose state can be compared with the stored status.
        ASSERT_EQ(::mount("/volume2/@crypt@", "/volume2/crypt", nullptr, MS_BIND, nullptr), 0);
        g_holdSmb = c.holdSmb;
        // The hook is installed in both cases, and g_holdSmb decides whether it does anything.
        zuvo::platform::RacePointHookSet(HoldSmbLockAtTheStore);
        EXPECT_EQ(Act(ZUVO_SHARE_ENC_LOCK, "crypt", "", 0), c.rc);
        zuvo::platform::RacePointHookSet(nullptr);
        // In the read-only case no holder was made, and deleting a null pointer does nothing.
        // Setting it back to null lets the hook act again in a later round.
        delete g_smbHolder;
        g_smbHolder = nullptr;
        const bool mounted = zuvo::platform::IsMountPoint("/volume2/crypt");
        // A failed lock must leave the view mounted and a successful one must have removed it. The
        // stored status is then compared with this mount state and not with the return value.
        EXPECT_EQ(mounted, c.rc != 0);
        ZUVOSHARE *pShare = nullptr;
        ASSERT_EQ(ZUVOShareGet("crypt", &pShare), 0);
        EXPECT_EQ(pShare->flags & ZUVO_SHARE_ENC_MASK,
                  static_cast<uint32_t>(mounted ? ZUVO_SHARE_ENC_MOUNTED : ZUVO_SHARE_ENC_LOCKED));
        ZUVOShareFree(pShare);
        EXPECT_EQ(ReadFile("/volume2/@crypt@/doc"), "secret");
        // Goes from the innermost mount outwards. "/volume2" is listed twice because the read-only
        // case may put a second mount over the first. Where there is none, the call fails and its
        // result is ignored.
        for (const char *mount : {"/volume2/crypt", "/volume2", "/volume2", "/volume1"}) {
            ::umount2(mount, MNT_DETACH);
        }
    }
}
