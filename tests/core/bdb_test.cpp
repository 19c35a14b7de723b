/*
 * Exercises the database layer on a real file: opening or refusing it, storing records, walking
 * them with a cursor, keeping sync times and storing string lists. Set, Get and Walk turn the
 * calls that take pointers and lengths into std::string, so that tests compare whole records, NULs
 * included. Db owns the handle and closes it at the end of its scope, or earlier through Close
 * when the file itself is to be read. Failing calls leave a code in the error record; some tests
 * set it to 0 first so that an old code cannot satisfy the next check. Keys that start with # are
 * metadata, which a cursor can skip.
 */
#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/bdb/bdb_internal.h"
#include "tests/support/sandbox.h"
#include "tests/support/write_faults.h"
#include "zuvocore/bdb.h"
#include "zuvocore/err.h"
#include "zuvocore/szlist.h"

namespace {

using zuvo::test::Exists;
using zuvo::test::ReadFile;
using zuvo::test::SyslogTexts;
using zuvo::test::WriteFile;

// The tests share this path and count on its being absent at the start: a leftover file would, for
// instance, let the first open without O_CREAT succeed.
constexpr char kDb[] = "/tmp/.db.test.3827";

bool LogHasPart(const std::string &part)
{
    // Looks for a fragment, so whatever else a log line carries around it is left open.
    auto texts = SyslogTexts();
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string &t) { return t.find(part) != std::string::npos; });
}

// A database handle that is closed at the end of the test.
struct Db {
    // Owned by this object alone. The destructor closes it, so a Db is not to be copied; helpers
    // take the bare pointer db.p instead.
    ZUVLBDB *p = nullptr;
    explicit Db(ZUVLBDB *handle) : p(handle) {}
    ~Db()
    {
        if (p)
            ZUVLCBdbClose(p);
    }
    // Empties p before closing, so the destructor finds null and does not close a second time.
    // Tests call this before they read the file, since written records may stay in memory until
    // the handle is closed.
    int Close() { return ZUVLCBdbClose(std::exchange(p, nullptr)); }
};

int Set(ZUVLBDB *db, const std::string &key, const std::string &value)
{
    // The lengths come from size(), so a NUL inside counts as data and a terminator is stored only
    // if the caller appended one.
    return ZUVLCBdbSet(db, key.data(), static_cast<int>(key.size()), value.data(), static_cast<int>(value.size()));
}

// The value of key, or "<error 0x....>".
std::string Get(ZUVLBDB *db, const std::string &key)
{
    // Starting from null and 0 leaves the allocation to ZUVLCBdbGet, and cb comes back as the
    // length of the value. The buffer is released on both ways out.
    void *data = nullptr;
    size_t cb = 0;
    if (ZUVLCBdbGet(db, key.data(), static_cast<int>(key.size()), &data, &cb) != 0) {
        ZUVLCBdbFree(data);
        char text[32];
        std::snprintf(text, sizeof text, "<error 0x%04X>", ZUVLCErrGet());
        return text;
    }
    std::string value(static_cast<char *>(data), cb);
    ZUVLCBdbFree(data);
    return value;
}

// Every record from the cursor type on: key and value.
std::vector<std::pair<std::string, std::string>> Walk(ZUVLBDB *db, int type, int bSkipMeta)
{
    // One key buffer and one data buffer serve the whole walk, so each record is copied into
    // strings before the next call can overwrite them.
    std::vector<std::pair<std::string, std::string>> records;
    EXPECT_EQ(ZUVLCBdbCursorSetType(db, type), 0);
    void *key = nullptr;
    size_t cbKey = 0;
    void *data = nullptr;
    size_t cbData = 0;
    while (ZUVLCBdbCursorGet(db, bSkipMeta, &key, &cbKey, &data, &cbData) == 0) {
        records.emplace_back(std::string(static_cast<char *>(key), cbKey),
                             std::string(static_cast<char *>(data), cbData));
        // FIRST and LAST only choose where to start, so after one record the cursor is switched to
        // NEXT or PREV. Setting type to 0, which is no cursor type, keeps both conditions false
        // from then on and the switch happens once.
        if (type == ZUVLC_BDB_CURSOR_FIRST)
            ZUVLCBdbCursorSetType(db, ZUVLC_BDB_CURSOR_NEXT), type = 0;
        if (type == ZUVLC_BDB_CURSOR_LAST)
            ZUVLCBdbCursorSetType(db, ZUVLC_BDB_CURSOR_PREV), type = 0;
    }
    // Tells running out of records from a walk cut short by some other error.
    EXPECT_EQ(ZUVLCErrGet(), 0xB500);
    ZUVLCBdbFree(key);
    ZUVLCBdbFree(data);
    return records;
}

TEST(BdbOpen, MissingFileFailsWithoutCreateAndIsCreatedWorldWritableWithIt)
{
    EXPECT_EQ(ZUVLCBdbOpen(kDb, O_RDWR, 0), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x0700);
    EXPECT_FALSE(Exists(kDb));

    Db db(ZUVLCBdbOpen(kDb, O_CREAT | O_RDWR, 0));
    ASSERT_NE(db.p, nullptr);
    EXPECT_EQ(db.p->cursorType, ZUVLC_BDB_CURSOR_NEXT);
    struct stat st;
    ASSERT_EQ(stat(kDb, &st), 0);
    // The mask drops the file type but keeps the set-id and sticky bits, so those have to be clear
    // as well.
    EXPECT_EQ(st.st_mode & 07777, 0666u);
}

// A link planted at a cache's name in /tmp must not make root create (and open to everyone) a file elsewhere.
TEST(BdbOpen, ALinkAtTheNameIsRefusedAndNothingIsCreatedThroughIt)
{
    // The target does not exist yet, so an ordinary open with O_CREAT would follow the link and
    // create it.
    ASSERT_EQ(symlink("/etc/planted.db", kDb), 0);
    EXPECT_EQ(ZUVLCBdbOpen(kDb, O_CREAT | O_RDWR, 0), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
    EXPECT_FALSE(Exists("/etc/planted.db"));

    // Now the link leads to an existing private file. Its mode and contents are compared
    // afterwards to show that the refused open changed neither.
    WriteFile("/etc/other", "kept");
    ASSERT_EQ(chmod("/etc/other", 0600), 0);
    ASSERT_EQ(unlink(kDb), 0);
    ASSERT_EQ(symlink("/etc/other", kDb), 0);
    EXPECT_EQ(ZUVLCBdbOpen(kDb, O_CREAT | O_RDWR, 0), nullptr);
    struct stat st;
    ASSERT_EQ(stat("/etc/other", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFile("/etc/other"), "kept");
}

// A second name of another file, or a FIFO, planted at the cache's name is refused by the open itself: the
// other file is not made world-writable, and the FIFO does not hang the caller.
TEST(BdbOpen, AHardLinkOrAFifoAtTheNameIsRefused)
{
    const std::string other = "/tmp/other.db";
    {
        // A real database, so the refusal below cannot be put down to its format. The block closes
        // it before the second name is made.
        Db made(ZUVLCBdbOpen(other.c_str(), O_CREAT | O_RDWR, 0));
        ASSERT_NE(made.p, nullptr);
    }
    ASSERT_EQ(chmod(other.c_str(), 0600), 0);
    // Both names now lead to one file with one mode, so widening the mode through kDb would widen
    // it for other.db too.
    ASSERT_EQ(link(other.c_str(), kDb), 0);
    EXPECT_EQ(ZUVLCBdbOpen(kDb, O_CREAT | O_RDWR, 0), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
    struct stat st;
    ASSERT_EQ(stat(other.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    ASSERT_EQ(unlink(kDb), 0);
    ASSERT_EQ(mkfifo(kDb, 0666), 0);
    // The open runs in a child because a blocked one would stop the whole test run. SIGALRM ends a
    // process by default, so a hang is cut off after 5 seconds. The verdict goes back as a number,
    // 0 for the expected refusal.
    int rc = zuvo::test::RunInChild([] {
        alarm(5);
        ZUVLBDB *db = ZUVLCBdbOpen(kDb, O_RDWR, 0);
        return db == nullptr && ZUVLCErrGet() == 0x0900 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
}

// Rebuilds rename a new file over a cache while others open it. An opener that got the file just replaced
// holds one with no name left; that is no planted link, and the opener must take its successor rather than
// fail. The renames here come far faster than any rebuild does.
TEST(BdbOpen, ACacheReplacedWhileItIsOpenedIsOpenedAgain)
{
    {
        Db made(ZUVLCBdbOpen(kDb, O_CREAT | O_RDWR, 0));
        ASSERT_NE(made.p, nullptr);
    }
    // Read after the close, so the bytes are a complete database. The child writes them under
    // another name and renames that file into place, so kDb names a complete file at every moment.
    const std::string image = ReadFile(kDb);
    const pid_t renamer = fork();
    if (renamer == 0) {
        const std::string next = std::string(kDb) + ".next";
        for (;;) {
            WriteFile(next, image);
            if (rename(next.c_str(), kDb) != 0) {
                // Leaves without running exit handlers or flushing buffers copied from the parent,
                // which belong to the parent's own exit.
                _exit(1);
            }
            usleep(100);
        }
    }
    // Failures are counted instead of asserted, so the loop runs to its end and the child is still
    // stopped below.
    int failed = 0;
    for (int i = 0; i < 3000; ++i) {
        ZUVLBDB *db = ZUVLCBdbOpen(kDb, O_RDWR, 0);
        if (db == nullptr) {
            ++failed;
        } else {
            ZUVLCBdbClose(db);
        }
    }
    // The child loops for as long as its renames succeed, so it has to be killed. waitpid then
    // reaps it, and after that no further rename can happen.
    kill(renamer, SIGKILL);
    waitpid(renamer, nullptr, 0);
    EXPECT_EQ(failed, 0);
}

// Owners rebuild a cache file smaller than two pages; a healthy one, even nearly empty, must never be.
TEST(BdbOpen, AHealthyCacheIsNeverSmallerThanTheRebuildThreshold)
{
    {
        // The only record written is the sync time, so this is a cache without a single ordinary
        // entry.
        Db db(ZUVLCBdbOpen(kDb, O_CREAT | O_RDWR, 1));
        ASSERT_NE(db.p, nullptr);
        ASSERT_EQ(ZUVLCBdbConfSyncTimeSet(db.p, 100), 0);
        ASSERT_EQ(db.Close(), 0);
    }
    struct stat st;
    ASSERT_EQ(stat(kDb, &st), 0);
    EXPECT_GE(st.st_size, 8192);
    // Pins the threshold as a number, so that whoever raises it has to look at the size check
    // above too.
    EXPECT_EQ(ZUVLC_BDB_MIN_FILE_SIZE, 8192);
}

TEST(BdbOpen, AFileThatIsNoDatabaseIsReportedAndRemoved)
{
    // 9000 bytes lie above the 8192 threshold, so the file is not merely too short.
    WriteFile(kDb, std::string(9000, 'j'));
    EXPECT_EQ(ZUVLCBdbOpen(kDb, O_RDWR, 0), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0xB100);
    EXPECT_FALSE(Exists(kDb));
    EXPECT_TRUE(LogHasPart(std::string(" [") + kDb + "] format error, remove it."));
}

TEST(BdbOpen, BadArgumentsAreRejected)
{
    EXPECT_EQ(ZUVLCBdbOpen(nullptr, O_RDWR, 0), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    // The next call is expected to give the same code, so the first one is cleared to make the
    // second check count.
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCBdbOpen("", O_RDWR, 0), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVLCBdbClose(nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

TEST(BdbValues, ReadBackAsStoredButScrambledInTheFile)
{
    const std::string value = "path=/volume1/public;comment=Public share of the office";
    {
        Db db(ZUVLCBdbOpen(kDb, O_CREAT | O_RDWR, 0));
        ASSERT_NE(db.p, nullptr);
        ASSERT_EQ(Set(db.p, "PUBLIC", value), 0);
        // Zero bytes at both ends would be lost by any handling that stops at a NUL.
        ASSERT_EQ(Set(db.p, "BINARY", std::string("\0\x01\xff\0", 4)), 0);
        EXPECT_EQ(Get(db.p, "PUBLIC"), value);
        ASSERT_EQ(db.Close(), 0);
    }
    const std::string file = ReadFile(kDb);
    EXPECT_NE(file.find("PUBLIC"), std::string::npos) << "keys are stored as given";
    EXPECT_EQ(file.find("volume1"), std::string::npos);
    EXPECT_EQ(file.find("office"), std::string::npos);

    // A second handle reads the values, so unscrambling cannot depend on anything kept in the
    // first one.
    Db db(ZUVLCBdbOpen(kDb, O_RDWR, 0));
    ASSERT_NE(db.p, nullptr);
    EXPECT_EQ(Get(db.p, "PUBLIC"), value);
    EXPECT_EQ(Get(db.p, "BINARY"), std::string("\0\x01\xff\0", 4));
}

TEST(BdbValues, GetGrowsTheCallersBufferAndKeepsABigEnoughOne)
{
    Db db(ZUVLCBdbOpen(kDb, O_CREAT | O_RDWR, 0));
    ASSERT_NE(db.p, nullptr);
    ASSERT_EQ(Set(db.p, "k", std::string(5000, 'v')), 0);
    ASSERT_EQ(Set(db.p, "s", "short"), 0);
    // cb goes in as the size of the buffer, 4, and comes out as the length of the value, 5000. The
    // buffer is passed by address because the grown one can lie elsewhere.
    void *data = std::malloc(4);
    size_t cb = 4;
    ASSERT_EQ(ZUVLCBdbGet(db.p, "k", 1, &data, &cb), 0);
    EXPECT_EQ(cb, 5000u);
    EXPECT_EQ(std::string(static_cast<char *>(data), cb), std::string(5000, 'v'));
    // The 5 bytes of "short" fit the grown buffer, so the pointer must not change.
    void *same = data;
    ASSERT_EQ(ZUVLCBdbGet(db.p, "s", 1, &data, &cb), 0);
    EXPECT_EQ(data, same);
    EXPECT_EQ(std::string(static_cast<char *>(data), cb), "short");
    ZUVLCBdbFree(data);
    ZUVLCBdbFree(nullptr);
}

TEST(BdbValues, AbsentKeysAndBadArgumentsFailWithTheirCodes)
{
    Db db(ZUVLCBdbOpen(kDb, O_CREAT | O_RDWR, 0));
    ASSERT_NE(db.p, nullptr);
    EXPECT_EQ(Get(db.p, "NOPE"), "<error 0x2000>");
    EXPECT_EQ(ZUVLCBdbDelete(db.p, "NOPE", 4), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x2000);
    ASSERT_EQ(Set(db.p, "GONE", "x"), 0);
    EXPECT_EQ(ZUVLCBdbDelete(db.p, "GONE", 4), 0);
    EXPECT_EQ(Get(db.p, "GONE"), "<error 0x2000>");

    // Each refusal from here on expects 0x0D00, so the record is set to 0 in between; otherwise
    // the first failure would satisfy the later checks.
    void *data = nullptr;
    size_t cb = 0;
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCBdbSet(db.p, "k", 0, "v", 1), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCBdbSet(db.p, "k", 1, nullptr, 1), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCBdbGet(nullptr, "k", 1, &data, &cb), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCBdbGet(db.p, "k", 1, nullptr, &cb), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCBdbCursorSetType(db.p, 6), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    // Walk depends on 0 being refused as a type: it uses 0 to mark its switch of direction as
    // done.
    EXPECT_EQ(ZUVLCBdbCursorSetType(db.p, 0), -1);
}

TEST(BdbValues, AWriteToADatabaseOpenedReadOnlyFailsAndIsLogged)
{
    {
        // O_RDONLY without O_CREAT needs an existing file, so one is made first through a writable
        // handle.
        Db db(ZUVLCBdbOpen(kDb, O_CREAT | O_RDWR, 0));
        ASSERT_NE(db.p, nullptr);
    }
    Db db(ZUVLCBdbOpen(kDb, O_RDONLY, 0));
    ASSERT_NE(db.p, nullptr);
    EXPECT_EQ(Set(db.p, "k", "v"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xB300);
    EXPECT_TRUE(LogHasPart(", db->put failed."));
}

// A writer of new records stores each scrambled, as ZUVLCBdbSet does, and is refused a key that is stored
// already, with duplicates allowed too and for a metadata key (which ZUVLCBdbSet replaces): the stored
// record stays as it was.
TEST(BdbValues, ANewRecordIsStoredAndAStoredKeyIsLeftAsItWas)
{
    // Each pass begins by removing the file, since records left by the first pass would make
    // SetNew find "SHARE" already stored in the second.
    for (int bDup : {0, 1}) {
        ::unlink(kDb);
        Db db(ZUVLCBdbOpen(kDb, O_CREAT | O_RDWR, bDup));
        ASSERT_NE(db.p, nullptr);
        // Work space shared by all calls of one pass. A short value can thus meet the bytes of a
        // longer one before it, and its record must still have only its own length.
        std::vector<unsigned char> room;
        auto setNew = [&](const std::string &key, const std::string &value) {
            return zuvo::core::bdb::SetNew(db.p, key.data(), static_cast<int>(key.size()), value.data(),
                                           static_cast<int>(value.size()), room);
        };
        ASSERT_EQ(setNew("SHARE", "the first record"), 0) << bDup;
        // 1 says that the key was there already, which a caller can tell from the 0 of a stored
        // record.
        EXPECT_EQ(setNew("SHARE", "a second one"), 1) << bDup;
        ASSERT_EQ(Set(db.p, "#META", "old"), 0);
        EXPECT_EQ(setNew("#META", "new"), 1) << bDup;
        ASSERT_EQ(setNew("OTHER", "x"), 0) << bDup << ": the room of a longer value is reused";
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"#META", "old"}, {"OTHER", "x"}, {"SHARE", "the first record"}};
        // Records come in key order, and # sorts before the letters, so the metadata record is
        // first.
        EXPECT_EQ(Walk(db.p, ZUVLC_BDB_CURSOR_FIRST, 0), expected) << bDup;
        ASSERT_EQ(db.Close(), 0);
        EXPECT_EQ(ReadFile(kDb).find("first record"), std::string::npos) << bDup;
    }
}

TEST(BdbMetadata, AMetadataKeyKeepsOneRecordWhereOrdinaryKeysGetDuplicates)
{
    Db db(ZUVLCBdbOpen(kDb, O_CREAT | O_RDWR, 1));
    ASSERT_NE(db.p, nullptr);
    ASSERT_EQ(ZUVLCBdbConfSyncTimeSet(db.p, 100), 0);
    // The key starts with #, so the second time replaces the first although this database allows
    // duplicates; 200 is the one left.
    ASSERT_EQ(ZUVLCBdbConfSyncTimeSet(db.p, 200), 0);
    ASSERT_EQ(Set(db.p, "0000000000000500", "ALICE"), 0);
    ASSERT_EQ(Set(db.p, "0000000000000500", "BOB"), 0);
    auto records = Walk(db.p, ZUVLC_BDB_CURSOR_FIRST, 0);
    // The time is stored as four bytes in the machine's own byte order, so the expected value is
    // copied from an int32_t in memory.
    int32_t t200 = 200;
    std::vector<std::pair<std::string, std::string>> expected = {
        {"#ZUVO@SYNC@TIME", std::string(reinterpret_cast<char *>(&t200), 4)},
        {"0000000000000500", "ALICE"},
        {"0000000000000500", "BOB"},
    };
    EXPECT_EQ(records, expected);
}

TEST(BdbMetadata, RebuildIsNeededWhenTheStoredTimeDiffers)
{
    Db db(ZUVLCBdbOpen(kDb, O_CREAT | O_RDWR, 0));
    ASSERT_NE(db.p, nullptr);
    // There are three answers: -1 when no time can be read, 0 when the stored time equals the
    // given one and 1 when it differs, in either direction or by a single second.
    EXPECT_EQ(ZUVLCBdbIsNeedToRebuild(db.p, 100), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x2000);
    ASSERT_EQ(ZUVLCBdbConfSyncTimeSet(db.p, 100), 0);
    EXPECT_EQ(ZUVLCBdbIsNeedToRebuild(db.p, 100), 0);
    EXPECT_EQ(ZUVLCBdbIsNeedToRebuild(db.p, 101), 1);

    // The call allocates the time and the caller frees it. A pointer that is not null on entry is
    // refused, so a block the caller still holds is not replaced and lost.
    int32_t *pTime = nullptr;
    ASSERT_EQ(ZUVLCBdbConfSyncTimeGet(db.p, &pTime), 0);
    ASSERT_NE(pTime, nullptr);
    EXPECT_EQ(*pTime, 100);
    EXPECT_EQ(ZUVLCBdbConfSyncTimeGet(db.p, &pTime), -1) << "*ppTime must be NULL on entry";
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    std::free(pTime);

    // The record is the 15 characters without NUL and a 4-byte time.
    EXPECT_EQ(Get(db.p, "#ZUVO@SYNC@TIME").size(), 4u);
    ASSERT_EQ(Set(db.p, "#ZUVO@SYNC@TIME", "12345678"), 0);
    EXPECT_EQ(ZUVLCBdbIsNeedToRebuild(db.p, 100), -1) << "a record of the wrong size cannot be read";
}

TEST(BdbMetadata, DeprecationFlagIsStoredWithItsNul)
{
    Db db(ZUVLCBdbOpen(kDb, O_CREAT | O_RDWR, 0));
    ASSERT_NE(db.p, nullptr);
    EXPECT_EQ(ZUVLCBdbDeprecatedGet(db.p), -1);
    ASSERT_EQ(ZUVLCBdbDeprecatedSet(db.p, 0), 0);
    EXPECT_EQ(ZUVLCBdbDeprecatedGet(db.p), 0);
    ASSERT_EQ(ZUVLCBdbDeprecatedSet(db.p, 1), 0);
    EXPECT_EQ(ZUVLCBdbDeprecatedGet(db.p), 1);
    // The key is 16 characters and their NUL, 17 bytes. The plain sync time key is stored without
    // a NUL, and a lookup has to use the same form as the write or it finds nothing.
    EXPECT_EQ(Get(db.p, std::string("#ZUVO@DEPRECATED", 17)).size(), 4u);
}

TEST(BdbMetadata, FileSyncTimeIsTheFilesModificationTime)
{
    WriteFile("/etc/passwd", "root:x:0:0::/root:/bin/sh\n");
    // Access and modification time are set to the same fixed second, so the stored value is known
    // beforehand.
    struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "/etc/passwd", times, 0), 0);
    Db db(ZUVLCBdbOpen(kDb, O_CREAT | O_RDWR, 0));
    ASSERT_NE(db.p, nullptr);
    ASSERT_EQ(ZUVLCBdbFileSyncTimeSet(db.p, "/etc/passwd"), 0);
    int32_t expected = 1700000000;
    // The key is made of "#ZUVO@SYNC@TIME@", the path and a NUL: 16 bytes, the length of the path
    // and 1 more.
    EXPECT_EQ(Get(db.p, std::string("#ZUVO@SYNC@TIME@/etc/passwd") + '\0'),
              std::string(reinterpret_cast<char *>(&expected), 4));

    EXPECT_EQ(ZUVLCBdbFileSyncTimeSet(db.p, "/etc/none"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x2700);
    const std::string longest = std::string("/").append(238, 'd'); // 239 + 17 = 256 still fits
    WriteFile(longest, "x");
    EXPECT_EQ(ZUVLCBdbFileSyncTimeSet(db.p, longest.c_str()), 0);
    // One character more makes 240 + 17 = 257, which no longer fits. This file was never created,
    // yet the code is 0x0100 and not the 0x2700 of a missing file, so the length decides first.
    const std::string tooLong = std::string("/").append(239, 'd');
    EXPECT_EQ(ZUVLCBdbFileSyncTimeSet(db.p, tooLong.c_str()), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0100);
    EXPECT_EQ(ZUVLCBdbFileSyncTimeSet(nullptr, "/etc/passwd"), -1);
    // The log quotes the failed condition, and the two checks spell the null pointer differently,
    // so each text is matched letter for letter.
    EXPECT_TRUE(LogHasPart(" Invaild Argument (((void *)0) != pDb)=[0]"));
    EXPECT_EQ(ZUVLCBdbFileSyncTimeSet(db.p, nullptr), -1);
    EXPECT_TRUE(LogHasPart(" Invaild Argument (NULL != szFileName)=[0]"));
}

// Gives each cursor test three ordinary records and two metadata ones, stored out of key order so
// that the order of a walk comes from the database. If an ASSERT in SetUp fails, GoogleTest does
// not run the test body, which would otherwise work on a null handle.
class BdbCursor : public testing::Test {
protected:
    void SetUp() override
    {
        db_.p = ZUVLCBdbOpen(kDb, O_CREAT | O_RDWR, 0);
        ASSERT_NE(db_.p, nullptr);
        for (const char *key : {"BETA", "#ALPHA", "ALPHA", "GAMMA"})
            ASSERT_EQ(Set(db_.p, key, std::string("v-") + key), 0);
        ASSERT_EQ(ZUVLCBdbConfSyncTimeSet(db_.p, 1), 0);
    }
    static std::vector<std::string> Keys(const std::vector<std::pair<std::string, std::string>> &records)
    {
        std::vector<std::string> keys;
        for (const auto &r : records)
            keys.push_back(r.first);
        return keys;
    }
    // Empty until SetUp fills it; its destructor closes the handle after each test.
    Db db_{nullptr};
};

TEST_F(BdbCursor, WalksInKeyOrderAndSkipsMetadataWhenAsked)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(Keys(Walk(db_.p, ZUVLC_BDB_CURSOR_FIRST, 0)), (V{"#ALPHA", "#ZUVO@SYNC@TIME", "ALPHA", "BETA", "GAMMA"}));
    EXPECT_EQ(Keys(Walk(db_.p, ZUVLC_BDB_CURSOR_FIRST, 1)), (V{"ALPHA", "BETA", "GAMMA"}));
    // Going backwards, the two metadata records come last, so skipping them must end the walk with
    // the usual end code instead of returning one of them.
    EXPECT_EQ(Keys(Walk(db_.p, ZUVLC_BDB_CURSOR_LAST, 1)), (V{"GAMMA", "BETA", "ALPHA"}));
}

TEST_F(BdbCursor, FirstWithSkipGivesTheFirstOrdinaryRecordAndMovesOnAsNext)
{
    void *key = nullptr;
    size_t cbKey = 0;
    void *data = nullptr;
    size_t cbData = 0;
    // "#ALPHA" and the sync time come before "ALPHA", so this read has to pass over both. It also
    // leaves the cursor at NEXT, so the second read needs no new type.
    ASSERT_EQ(ZUVLCBdbCursorSetType(db_.p, ZUVLC_BDB_CURSOR_FIRST), 0);
    ASSERT_EQ(ZUVLCBdbCursorGet(db_.p, 1, &key, &cbKey, &data, &cbData), 0);
    EXPECT_EQ(std::string(static_cast<char *>(key), cbKey), "ALPHA");
    EXPECT_EQ(std::string(static_cast<char *>(data), cbData), "v-ALPHA");
    EXPECT_EQ(db_.p->cursorType, ZUVLC_BDB_CURSOR_NEXT);
    ASSERT_EQ(ZUVLCBdbCursorGet(db_.p, 1, &key, &cbKey, &data, &cbData), 0);
    EXPECT_EQ(std::string(static_cast<char *>(key), cbKey), "BETA");

    // At a key: the key buffer's content is the position.
    ASSERT_EQ(ZUVLCBdbCursorSetType(db_.p, ZUVLC_BDB_CURSOR_AT_KEY), 0);
    // The buffer holds "BETA" now but held the five bytes of "ALPHA" before, so "GAMMA" fits.
    // cbKey still says 4 and has to be set as well, or the key would be cut.
    std::memcpy(key, "GAMMA", 5);
    cbKey = 5;
    ASSERT_EQ(ZUVLCBdbCursorGet(db_.p, 1, &key, &cbKey, &data, &cbData), 0);
    EXPECT_EQ(std::string(static_cast<char *>(data), cbData), "v-GAMMA");
    ZUVLCBdbFree(key);
    ZUVLCBdbFree(data);
}

TEST_F(BdbCursor, AFreshHandleStartsAtTheFirstRecord)
{
    // No type is set first: the handle opens with NEXT, and without a position NEXT begins at the
    // first record.
    void *key = nullptr;
    size_t cbKey = 0;
    void *data = nullptr;
    size_t cbData = 0;
    ASSERT_EQ(ZUVLCBdbCursorGet(db_.p, 0, &key, &cbKey, &data, &cbData), 0);
    EXPECT_EQ(std::string(static_cast<char *>(key), cbKey), "#ALPHA");
    ZUVLCBdbFree(key);
    ZUVLCBdbFree(data);
}

ZUVLSZLIST *GrownListWithVacantSlots()
{
    // The pushes fill indexes 0 to 59, so the insert at 63 reaches past the end, and the removal
    // touches the middle. Push and insert take the address of the pointer because they can replace
    // the list.
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(0);
    for (int i = 0; i < 60; ++i)
        ZUVLCSzListPush(&pList, ("line " + std::to_string(i) + " of the section").c_str());
    ZUVLCSzListInsert(&pList, 63, "after a gap");
    ZUVLCSzListRemove(pList, 5);
    return pList;
}

std::vector<std::string> Items(const ZUVLSZLIST *pList)
{
    // Runs up to nItem and makes a std::string of each result, which requires a non-null pointer
    // for vacant slots as well.
    std::vector<std::string> items;
    for (int i = 0; i < pList->nItem; ++i)
        items.emplace_back(ZUVLCSzListGet(pList, i));
    return items;
}

TEST(ListDb, PackAndUnpackGiveTheSameItemsInTheSameOrder)
{
    ZUVLSZLIST *pList = GrownListWithVacantSlots();
    ASSERT_GT(pList->cbSize, 512);
    void *image = ZUVLCListDBPack(pList, pList->cbSize);
    ASSERT_NE(image, nullptr);
    ZUVLSZLIST *pBack = ZUVLCListDBUnpack(image, pList->cbSize);
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(Items(pBack), Items(pList));
    // The copy is a working list of its own.
    ASSERT_GE(ZUVLCSzListPush(&pBack, "one more"), 0);
    EXPECT_STREQ(ZUVLCSzListGet(pBack, pBack->nItem - 1), "one more");
    // The size has to agree with the list's own cbSize; even one byte less is refused.
    EXPECT_EQ(ZUVLCListDBPack(pList, pList->cbSize - 1), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    // The image is a plain block released with free, while both lists go back through
    // ZUVLCSzListFree.
    std::free(image);
    ZUVLCSzListFree(pBack);
    ZUVLCSzListFree(pList);
}

struct BadImage {
    const char *name;
    // Spoils either the list itself or the length claimed for it. The lambdas below capture
    // nothing, which is what lets them convert to this pointer type.
    void (*spoil)(ZUVLSZLIST *pImage, int *pcb);
    friend void PrintTo(const BadImage &c, std::ostream *os) { *os << c.name; }
};

class ListDbUnpack : public testing::TestWithParam<BadImage> {};

TEST_P(ListDbUnpack, RefusesAnImageThatIsNoWellFormedList)
{
    // The list's own memory serves as the image, so a case can spoil it through its named fields.
    ZUVLSZLIST *pList = GrownListWithVacantSlots();
    int cb = pList->cbSize;
    GetParam().spoil(pList, &cb);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCListDBUnpack(pList, cb), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    ZUVLCSzListFree(pList);
}

// Each case breaks one property and leaves the others alone, so a check that is dropped shows up
// under its own name. Counts and offsets are tried on both sides: too many items and a negative
// number, a slot beyond the end and one back inside the slots.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListDbUnpack,
    testing::Values(BadImage{"SizeDiffersFromHeader", [](ZUVLSZLIST *, int *pcb) { *pcb -= 4; }},
                    BadImage{"TooShortForAHeader", [](ZUVLSZLIST *, int *pcb) { *pcb = 8; }},
                    BadImage{"SlotPointsOutside", [](ZUVLSZLIST *p, int *) { p->aoffSlot[3] = 0xFFFF0; }},
                    BadImage{"SlotPointsIntoSlots", [](ZUVLSZLIST *p, int *) { p->aoffSlot[3] = 24; }},
                    BadImage{"MoreItemsThanRoom", [](ZUVLSZLIST *p, int *) { p->nItem = 100000; }},
                    BadImage{"NegativeCount", [](ZUVLSZLIST *p, int *) { p->nItem = -1; }},
                    BadImage{"FreeSpaceOverstated", [](ZUVLSZLIST *p, int *) { p->cbFree += 64; }},
                    BadImage{"LastByteNotNul",
                             [](ZUVLSZLIST *p, int *pcb) { reinterpret_cast<char *>(p)[*pcb - 1] = 'x'; }},
                    BadImage{"UnknownSortType", [](ZUVLSZLIST *p, int *) { p->sortType = 7; }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ListDb, ListRecordKeyIsTheUpperCasedNameWithItsNul)
{
    Db db(ZUVLCBdbOpen(kDb, O_CREAT | O_RDWR, 0));
    ASSERT_NE(db.p, nullptr);
    ZUVLSZLIST *pList = GrownListWithVacantSlots();
    // The plain form puts # before the name, which makes the record metadata; the Ex form called
    // with 0 leaves it out. Upper-casing is not limited to ASCII, as ß becomes SS.
    ASSERT_EQ(ZUVLCListDBSet(db.p, "straße", pList), 0);
    ASSERT_EQ(ZUVLCListDBSetEx(db.p, "global", pList, 0), 0);

    for (const std::string &key : {std::string("#STRASSE") + '\0', std::string("GLOBAL") + '\0'}) {
        std::string image = Get(db.p, key);
        // The record holds the list's whole cbSize bytes, and unpacking takes this length as the
        // size of the image, so nothing may be added or cut.
        ASSERT_EQ(image.size(), static_cast<size_t>(pList->cbSize)) << key;
        ZUVLSZLIST *pBack = ZUVLCListDBUnpack(image.data(), static_cast<int>(image.size()));
        ASSERT_NE(pBack, nullptr);
        EXPECT_EQ(Items(pBack), Items(pList));
        ZUVLCSzListFree(pBack);
    }
    EXPECT_EQ(ZUVLCListDBSet(db.p, "", pList), -1);
    EXPECT_EQ(ZUVLCListDBSet(db.p, "x", nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    ZUVLCSzListFree(pList);
}

} // namespace
