// The journal of the share changes that can be cut short: its entries' text, the files that hold them, and a
// share change that meets an entry (its own, taken up; another share's, refused) or a journal it cannot trust.
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/mount.h"
#include "platform/sync.h"
#include "shares/set/share_journal.h"
#include "tests/support/encryption_tools.h"
#include "tests/support/foreign_file.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "zuvocore/err.h"
#include "zuvoshares/encryption.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/share_set.h"
#include "zuvoshares/sharedb.h"

using namespace zuvo::test;
namespace journal = zuvo::shares::journal;

namespace {

journal::Entry MoveOfMusic()
{
    journal::Entry e;
    e.road = journal::kRoadMoveAcross;
    e.oldRec.name = "music";
    e.oldRec.path = "/volume1/music";
    e.oldRec.comment = "Music";
    e.oldRec.readList = "nobody,alice,nobody";
    e.oldRec.flags = 0x10;
    e.oldRec.fBrowseable = 1;
    e.newRec = e.oldRec;
    e.newRec.path = "/volume2/music";
    e.newRec.comment = "a \\ and a\nline";
    e.newRec.lenEncKey = -1;
    e.staged = "/volume2/@tmp/music.move.0123456789abcdef";
    e.passed = {"copied"};
    return e;
}

std::string Layout(const journal::Entry &e)
{
    return journal::Format(e);
}

// A user list of n domain accounts of 36 bytes each, as a large domain makes it.
std::string LongList(int n)
{
    std::string list;
    for (int i = 0; i < n; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%sOFFICE\\account-of-a-colleague-%06d", i == 0 ? "" : ",", i);
        list += name;
    }
    return list;
}

int MoveMusicTo(const char *szPath)
{
    ZUVOSHARE *p = nullptr;
    if (ZUVOShareGet("music", &p) != 0) {
        return -2;
    }
    std::string path = szPath;
    ZUVOSHARE rec = *p;
    rec.szPath = path.data();
    const int rc = ZUVOShareSet("music", &rec, nullptr);
    ZUVOShareFree(p);
    return rc;
}

// The share szName changed to szPath with encryption status (0 plain, 2 encrypted and mounted), the rest as
// stored, as its caller asks for it.
int ChangeShare(const char *szName, const char *szPath, uint32_t status)
{
    ZUVOSHARE *p = nullptr;
    if (ZUVOShareGet(szName, &p) != 0) {
        return -2;
    }
    std::string path = szPath;
    ZUVOSHARE rec = *p;
    rec.szPath = path.data();
    rec.flags = (rec.flags & ~uint32_t{ZUVO_SHARE_ENC_MASK | ZUVO_SHARE_AUTODECRYPT}) | status;
    if (status != 0) {
        rec.lenEncKey = 32;
    }
    const int rc = ZUVOShareSet(szName, &rec, nullptr);
    ZUVOShareFree(p);
    return rc;
}

// A change of the share that moves nothing: its comment.
int Recomment(const char *szName)
{
    ZUVOSHARE *p = nullptr;
    if (ZUVOShareGet(szName, &p) != 0) {
        return -2;
    }
    std::string comment = "changed";
    ZUVOSHARE rec = *p;
    rec.szComment = comment.data();
    const int rc = ZUVOShareSet(szName, &rec, nullptr);
    ZUVOShareFree(p);
    return rc;
}

journal::Record RecordNow(const char *szName)
{
    ZUVOSHARE *p = nullptr;
    EXPECT_EQ(ZUVOShareGet(szName, &p), 0) << szName;
    journal::Record rec = journal::RecordOf(p);
    ZUVOShareFree(p);
    return rec;
}

} // namespace

TEST(ShareJournal, AnEntryReadsBackAsItWasWrittenAndAnythingElseIsNoEntry)
{
    const journal::Entry e = MoveOfMusic();
    journal::Entry back;
    ASSERT_TRUE(journal::Parse(Layout(e), &back));
    EXPECT_EQ(journal::Format(back), Layout(e));
    EXPECT_EQ(back.newRec.comment, "a \\ and a\nline");
    EXPECT_EQ(back.newRec.lenEncKey, -1);
    EXPECT_TRUE(back.Passed("copied"));

    const std::string whole = Layout(e);
    const struct {
        const char *what;
        std::string text;
    } bad[] = {
        {"cut short", whole.substr(0, whole.size() - 3)},
        {"another header", "share-journal 2" + whole.substr(whole.find('\n'))},
        {"an unknown road", "share-journal 1\nroad=format\nold.name=a\nold.path=/v/a\nnew.name=a\nnew.path=/v/b\n"},
        {"a field it does not know", whole + "owner=alice\n"},
        {"a field twice", whole + "staged=/volume2/@tmp/other\n"},
        {"an escape it does not write", "share-journal 1\nroad=move\nold.name=a\\q\nold.path=/v/a\nnew.name=a\n"
                                        "new.path=/v/b\n"},
        {"a relative path", "share-journal 1\nroad=move\nold.name=a\nold.path=/v/a\nnew.name=a\nnew.path=v/b\n"},
        {"no new record for a move", "share-journal 1\nroad=move\nold.name=a\nold.path=/v/a\n"},
        {"flags out of range", "share-journal 1\nroad=move\nold.name=a\nold.path=/v/a\nnew.name=a\nnew.path=/v/b\n"
                               "new.flags=4294967296\n"},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.what);
        journal::Entry out;
        EXPECT_FALSE(journal::Parse(b.text, &out));
    }
}

// The journal lies in root's folder beside smb.conf, of mode 0700; an entry is written whole through a
// temporary file, and a temporary file a write left is no entry.
TEST(ShareJournal, EntriesAreWrittenWholeInRootsFolderAndReadBack)
{
    RemoveTree(journal::kJournalDir);
    MakeDirs("/usr/zuvo/etc");
    journal::Entry e = MoveOfMusic();
    ASSERT_EQ(journal::Write(e), 0);
    struct stat st {};
    ASSERT_EQ(::stat(journal::kJournalDir, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, 0u);
    WriteFile(std::string(journal::kJournalDir) + "/t0000000000000000", "share-journal 1\nroad=mo");
    std::vector<journal::Entry> all;
    ASSERT_EQ(journal::ReadAll(&all), 0);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(journal::Format(all[0]), Layout(e));
    EXPECT_EQ(ListDir(journal::kJournalDir), std::vector<std::string>{e.file});
    ASSERT_EQ(journal::Mark(all[0], "placed"), 0);
    ASSERT_EQ(journal::ReadAll(&all), 0);
    EXPECT_TRUE(all[0].Passed("placed"));
    ASSERT_EQ(journal::Remove(all[0]), 0);
    ASSERT_EQ(journal::ReadAll(&all), 0);
    EXPECT_TRUE(all.empty());
}

// An entry that is not root's own regular file of one name is not trusted: nothing is known then of the
// change that may have been cut short, and every share change fails with nothing changed.
TEST(ShareJournal, AnEntryThatIsNoFileOfRootsStopsEveryChange)
{
    const std::string entry = std::string(journal::kJournalDir) + "/e1111111111111111";
    struct Case {
        const char *what;
        void (*plant)(const std::string &path);
    } cases[] = {
        {"a link to root's file",
         [](const std::string &path) {
             WriteFile("/usr/zuvo/etc/planted", Layout(MoveOfMusic()));
             ASSERT_EQ(::symlink("/usr/zuvo/etc/planted", path.c_str()), 0);
         }},
        {"a second name of another file",
         [](const std::string &path) {
             WriteFile(std::string(journal::kJournalDir) + "/other", Layout(MoveOfMusic()));
             ASSERT_EQ(::link((std::string(journal::kJournalDir) + "/other").c_str(), path.c_str()), 0);
         }},
        {"a FIFO", [](const std::string &path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"another user's file",
         [](const std::string &path) {
             if (!HaveForeignFile()) {
                 return;
             }
             PlantForeignFile(path);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "another user's file" && !HaveForeignFile()) {
            continue;
        }
        LayOutShareModelOnVolumes();
        WriteFile("/volume1/music/song", "la");
        journal::Entry mine = MoveOfMusic();
        ASSERT_EQ(journal::Write(mine), 0); // the folder stands
        ASSERT_EQ(journal::Remove(mine), 0);
        c.plant(entry);
        const std::string conf = ReadFile(ZUVO_SMB_CONF_PATH);
        EXPECT_EQ(MoveMusicTo("/volume1/tunes"), -1);
        EXPECT_EQ(ReadFile("/volume1/music/song"), "la");
        EXPECT_FALSE(Exists("/volume1/tunes"));
        EXPECT_EQ(ReadFile(ZUVO_SMB_CONF_PATH), conf);
    }
}

// An entry that cannot be written stops the change before its first step: the journal's folder is a link to
// a folder elsewhere.
TEST(ShareJournal, AChangeWhoseEntryCannotBeWrittenChangesNothing)
{
    LayOutShareModelOnVolumes();
    WriteFile("/volume1/music/song", "la");
    RemoveTree(journal::kJournalDir);
    MakeDirs("/usr/zuvo/elsewhere");
    ASSERT_EQ(::symlink("/usr/zuvo/elsewhere", journal::kJournalDir), 0);
    const std::string conf = ReadFile(ZUVO_SMB_CONF_PATH);
    EXPECT_EQ(MoveMusicTo("/volume2/music"), -1);
    EXPECT_EQ(ReadFile("/volume1/music/song"), "la");
    EXPECT_FALSE(Exists("/volume2/music"));
    EXPECT_TRUE(ListDir("/usr/zuvo/elsewhere").empty());
    EXPECT_EQ(ReadFile(ZUVO_SMB_CONF_PATH), conf);
    ::unlink(journal::kJournalDir);
}

// A path or a name that another share's live entry names is refused; the share's own entry is taken up first,
// from what stands at the paths it names, and then the change asked for goes on.
TEST(ShareJournal, AnotherSharesEntryIsRefusedAndTheShareOwnIsTakenUpFirst)
{
    LayOutShareModelOnVolumes();
    WriteFile("/volume1/music/song", "la");
    WriteFile("/volume2/photo/pic", "px");
    // A move of "music" across volumes cut short after its copy was whole, before it was placed.
    journal::Entry e = MoveOfMusic();
    ZUVOSHARE *pMusic = nullptr;
    ASSERT_EQ(ZUVOShareGet("music", &pMusic), 0);
    e.oldRec = journal::RecordOf(pMusic);
    ZUVOShareFree(pMusic);
    e.newRec = e.oldRec;
    e.newRec.path = "/volume2/music";
    WriteFile(e.staged + "/song", "la");
    ASSERT_EQ(journal::Write(e), 0);
    const std::string conf = ReadFile(ZUVO_SMB_CONF_PATH);

    ZUVOSHARE *p = nullptr;
    ASSERT_EQ(ZUVOShareGet("photo", &p), 0);
    std::string path = "/volume2/music";
    ZUVOSHARE rec = *p;
    rec.szPath = path.data();
    EXPECT_EQ(ZUVOShareSet("photo", &rec, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3900);
    std::string name = "music2";
    rec = *p;
    rec.szName = name.data();
    e.newRec.name = "music2";
    ASSERT_EQ(journal::Write(e), 0);
    EXPECT_EQ(ZUVOShareSet("photo", &rec, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SHARE_EXISTS);
    ZUVOShareFree(p);
    EXPECT_EQ(ReadFile(ZUVO_SMB_CONF_PATH), conf);
    EXPECT_EQ(ReadFile("/volume2/photo/pic"), "px");

    // Its own change, asked for again under the new name: the take-up places the copy and removes the old
    // folder, and the asked change finds the share where it wanted it.
    e.newRec.name = "music";
    ASSERT_EQ(journal::Write(e), 0);
    EXPECT_EQ(MoveMusicTo("/volume2/music"), 0) << std::hex << ZUVLCErrGet();
    EXPECT_EQ(ReadFile("/volume2/music/song"), "la");
    EXPECT_FALSE(Exists("/volume1/music"));
    EXPECT_FALSE(Exists(e.staged));
    EXPECT_EQ(SharePathInSmbConf("music"), "/volume2/music");
    EXPECT_TRUE(ListDir(journal::kJournalDir).empty());
}

// A move across volumes whose placing was refused by a folder that appeared at the target during the copy, cut
// short in its undo once its private copy had gone: the folder at the target is not this change's, and its
// take-up puts the old record back without touching it.
TEST(ShareJournal, AnUndoneMoveLeavesTheFolderThatRefusedItsPlacing)
{
    LayOutShareModelOnVolumes();
    WriteFile("/volume1/music/song", "la");
    journal::Entry e = MoveOfMusic();
    ZUVOSHARE *pMusic = nullptr;
    ASSERT_EQ(ZUVOShareGet("music", &pMusic), 0);
    e.oldRec = journal::RecordOf(pMusic);
    ZUVOShareFree(pMusic);
    e.newRec = e.oldRec;
    e.newRec.path = "/volume2/music";
    e.passed = {"copied", "undoing"};
    WriteFile("/volume2/music/mine", "someone's");
    ASSERT_EQ(journal::Write(e), 0);

    EXPECT_EQ(MoveMusicTo("/volume1/music"), 0) << std::hex << ZUVLCErrGet();
    EXPECT_EQ(ReadFile("/volume2/music/mine"), "someone's");
    EXPECT_EQ(ReadFile("/volume1/music/song"), "la");
    EXPECT_EQ(SharePathInSmbConf("music"), "/volume1/music");
    EXPECT_TRUE(ListDir(journal::kJournalDir).empty());
}

// An entry of a change that ended long ago, as a removal that failed unseen left it, while the same change made
// again stands: its undo would act on the state that moved on (store a record over nothing, remove the only copy
// of the data). What stands does not fit the entry: nothing is changed, and the change asked for fails.
TEST(ShareJournal, AnUndoWhoseEntryDoesNotFitWhatStandsChangesNothing)
{
    struct Case {
        const char *what;
        const char *share;
        std::function<journal::Entry()> made; // makes the change, and gives the entry of its earlier try
        const char *dataAt;                   // where the change left the data
        const char *file;
        const char *pathInSmbConf;
        uint32_t status;
    } cases[] = {
        {"an encryption's undo would remove the lower folder, the only copy", "photo",
         [] {
             WriteFile("/volume2/photo/pic", "px");
             EXPECT_EQ(KeyWrap("photo", "open-sesame", ZUVO_SHARE_ENC_MODE_KEY), 0);
             journal::Entry e;
             e.road = journal::kRoadEncrypt;
             e.oldRec = RecordNow("photo");
             e.backup = "/volume2/photo_bkp1500000000";
             e.lowerNew = "/volume2/@photo@";
             EXPECT_EQ(ChangeShare("photo", "/volume2/photo", ZUVO_SHARE_ENC_MOUNTED), 0) << std::hex << ZUVLCErrGet();
             e.newRec = RecordNow("photo");
             // A restart since: the view is down, its mount-point folder empty.
             ::umount2("/volume2/photo", MNT_DETACH);
             ::unlink(ZUVO_SHAREDB_PATH);
             return e;
         },
         "/volume2/@photo@", "pic", "/volume2/photo", ZUVO_SHARE_ENC_MOUNTED},
        {"a move's undo would store the old path, where nothing stands", "music",
         [] {
             WriteFile("/volume1/music/song", "la");
             journal::Entry e = MoveOfMusic();
             e.oldRec = RecordNow("music");
             e.passed.clear();
             EXPECT_EQ(MoveMusicTo("/volume2/music"), 0) << std::hex << ZUVLCErrGet();
             e.newRec = RecordNow("music");
             return e;
         },
         "/volume2/music", "song", "/volume2/music", 0},
        {"a decryption's undo would store the encrypted record over the clear data", "crypt",
         [] {
             WriteFile("/volume2/@crypt@/doc", "secret");
             EXPECT_EQ(KeyWrap("crypt", "open-sesame", ZUVO_SHARE_ENC_MODE_KEY), 0);
             EXPECT_EQ(::mount("/volume2/@crypt@", "/volume2/crypt", nullptr, MS_BIND, nullptr), 0);
             journal::Entry e;
             e.road = journal::kRoadDecrypt;
             e.oldRec = RecordNow("crypt");
             e.lowerOld = "/volume2/@crypt@";
             e.staged = "/volume2/@tmp/crypt.decrypt.0123456789abcdef";
             EXPECT_EQ(ChangeShare("crypt", "/volume2/crypt", 0), 0) << std::hex << ZUVLCErrGet();
             e.newRec = RecordNow("crypt");
             return e;
         },
         "/volume2/crypt", "doc", "/volume2/crypt", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOutShareModelOnVolumes();
        WriteFile("/.standin/sleep_ms_per_second", "0");
        InstallEncryptionTools();
        journal::Entry e = c.made();
        ASSERT_EQ(journal::Write(e), 0);

        EXPECT_EQ(Recomment(c.share), -1);
        EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_COPY_PLACE);
        const std::string data = std::string(c.dataAt) + "/" + c.file;
        EXPECT_TRUE(Exists(data)) << data;
        ::unlink(ZUVO_SHAREDB_PATH);
        ZUVOSHARE *p = nullptr;
        ASSERT_EQ(ZUVOShareGet(c.share, &p), 0);
        EXPECT_STREQ(p->szPath, c.pathInSmbConf);
        EXPECT_EQ(p->flags & ZUVO_SHARE_ENC_MASK, c.status);
        ZUVOShareFree(p);
        EXPECT_EQ(ListDir(journal::kJournalDir).size(), 1u);
        ::umount2("/volume2/photo", MNT_DETACH);
        ::umount2("/volume2/crypt", MNT_DETACH);
    }
}

// One bound for the writer and every reader: an entry of a share whose lists name many accounts is written and
// read back; one over the bound is not written at all, and no reader takes it.
TEST(ShareJournal, AnEntryIsWrittenOnlyWhereEveryReaderTakesItBack)
{
    MakeDirs("/usr/zuvo/etc");
    const struct {
        const char *what;
        size_t listBytes; // of each of the two lists of both records
        bool taken;
    } rows[] = {
        {"a share with short lists", 20, true},
        {"lists of 20 KB", 20 * 1024, true},
        {"lists of a large domain", 1300 * 1000, true},
        {"lists over the bound", journal::kEntryMax / 4, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        RemoveTree(journal::kJournalDir);
        journal::Entry e = MoveOfMusic();
        e.oldRec.readList = LongList(static_cast<int>(r.listBytes / 30 + 1)).substr(0, r.listBytes);
        e.oldRec.writeList = e.oldRec.readList;
        e.newRec.readList = e.oldRec.readList;
        e.newRec.writeList = e.oldRec.readList;
        journal::Entry back;
        EXPECT_EQ(journal::Parse(journal::Format(e), &back), r.taken);
        EXPECT_EQ(journal::Write(e), r.taken ? 0 : -1);
        std::vector<journal::Entry> all;
        ASSERT_EQ(journal::ReadAll(&all), 0);
        ASSERT_EQ(all.size(), r.taken ? 1u : 0u);
        if (r.taken) {
            EXPECT_EQ(all[0].newRec.writeList, e.newRec.writeList);
            ASSERT_EQ(journal::Mark(all[0], "copied"), 0) << "a new entry leaves room for its marks";
        } else {
            EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BUFFER_TOO_SMALL);
            EXPECT_TRUE(!Exists(journal::kJournalDir) || ListDir(journal::kJournalDir).empty());
        }
    }
}

// A share whose records would make an entry larger than any reader takes: its move fails before the first step,
// with a clear error, and nothing changed.
TEST(ShareJournal, AChangeWhoseEntryWouldBeTooLargeFailsBeforeItsFirstStep)
{
    LayOutShareModelOnVolumes();
    WriteFile("/volume1/music/song", "la");
    // The lists are stored as the cache holds them, canonical already, and smb.conf follows.
    ZUVOSHAREDB *pDb = ZUVOShareDBOpenDefault();
    ASSERT_NE(pDb, nullptr);
    ZUVOSHARE *pMusic = nullptr;
    ASSERT_EQ(ZUVOShareDBGet(pDb, "music", &pMusic), 0);
    std::string list = LongList(static_cast<int>(journal::kEntryMax / 4 / 30));
    ZUVOSHARE rec = *pMusic;
    rec.szReadList = list.data();
    rec.szWriteList = list.data();
    ASSERT_EQ(ZUVOShareDBSet(pDb, "music", &rec), 0);
    ASSERT_EQ(ZUVOShareDBDump(pDb), 0);
    ZUVOShareFree(pMusic);
    ZUVOShareDBClose(pDb);
    const std::string conf = ReadFile(ZUVO_SMB_CONF_PATH);
    ClearSyslog();

    EXPECT_EQ(MoveMusicTo("/volume2/music"), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BUFFER_TOO_SMALL);
    bool logged = false;
    for (const std::string &line : SyslogTexts()) {
        logged = logged || line.find("The journal entry of share music would take") != std::string::npos;
    }
    EXPECT_TRUE(logged);
    EXPECT_EQ(ReadFile("/volume1/music/song"), "la");
    EXPECT_FALSE(Exists("/volume2/music"));
    EXPECT_TRUE(!Exists("/volume2/@tmp") || ListDir("/volume2/@tmp").empty());
    EXPECT_TRUE(!Exists(journal::kJournalDir) || ListDir(journal::kJournalDir).empty());
    EXPECT_EQ(ReadFile(ZUVO_SMB_CONF_PATH), conf);
}

namespace {

std::vector<std::string> gFsyncs;
int gFsyncCalls = 0; // of the process, as its fault plan counts them

void RecordFsync(const char *call, const char *path)
{
    if (std::strcmp(call, "fsync") == 0) {
        ++gFsyncCalls;
        gFsyncs.emplace_back(path);
    }
}

} // namespace

// The journal's folder, made by the first entry, is made durable in its parent before the entry is written into
// it; a parent that cannot be synced fails the write and leaves no folder, and the next write makes it again.
TEST(ShareJournal, TheJournalFolderIsSyncedInItsParentWhenItIsMade)
{
    RemoveTree(journal::kJournalDir);
    MakeDirs("/usr/zuvo/etc");
    zuvo::platform::SyncHookSet(RecordFsync);
    journal::Entry failed = MoveOfMusic();
    WriteFile("/.standin/sync_fault/fsync", std::to_string(gFsyncCalls + 1) + "\n");
    EXPECT_EQ(journal::Write(failed), -1);
    RemoveTree("/.standin/sync_fault");
    EXPECT_FALSE(Exists(journal::kJournalDir));

    gFsyncs.clear();
    journal::Entry e = MoveOfMusic();
    EXPECT_EQ(journal::Write(e), 0);
    EXPECT_EQ(gFsyncs, std::vector<std::string>{"/usr/zuvo/etc"});
    gFsyncs.clear();
    ASSERT_EQ(journal::Mark(e, "placed"), 0);
    EXPECT_TRUE(gFsyncs.empty()) << "the folder stands: its parent is not synced again";
    zuvo::platform::SyncHookSet(nullptr);
    std::vector<journal::Entry> all;
    ASSERT_EQ(journal::ReadAll(&all), 0);
    EXPECT_EQ(all.size(), 1u);
}

// A move across volumes cut short by an earlier release, whose whole copy waits at its private name right in
// "@tmp", where every user may rename: swapped for a link between the take-up's look and its placing, the link
// does not become the share's folder, nor does the old folder go for it.
TEST(ShareJournal, AStagedCopyInTheSharedTmpSwappedForALinkIsNotPlaced)
{
    LayOutShareModelOnVolumes();
    WriteFile("/volume1/music/song", "la");
    WriteFile("/volume1/elsewhere/theirs", "not the share's");
    journal::Entry e = MoveOfMusic();
    e.oldRec = RecordNow("music");
    e.newRec = e.oldRec;
    e.newRec.path = "/volume2/music";
    WriteFile(e.staged + "/song", "la");
    ASSERT_EQ(journal::Write(e), 0);
    // The ACL is carried onto the staged copy just before it is placed: the swap happens there.
    InstallScriptTool("/usr/zuvo/bin/zuvoacltool",
                      "[ \"$3\" = \"" + e.staged +
                          "\" ] && mv \"$3\" /volume2/@tmp/swapped && ln -s /volume1/elsewhere \"$3\"; exit 0");

    EXPECT_EQ(MoveMusicTo("/volume2/music"), -1);
    struct stat st;
    EXPECT_FALSE(::lstat("/volume2/music", &st) == 0 && S_ISLNK(st.st_mode)) << "the link took the share's path";
    EXPECT_EQ(ReadFile("/volume1/music/song"), "la");
    EXPECT_EQ(ReadFile("/volume1/elsewhere/theirs"), "not the share's");
    EXPECT_NE(SharePathInSmbConf("music"), "/volume2/music");
    EXPECT_FALSE(ListDir(journal::kJournalDir).empty());
}
