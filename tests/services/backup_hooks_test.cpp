/*
 * Checks the hooks that tell the replication tools about a changed or deleted share, and the calls
 * that clear the DOS archive bit from a file or directory. The share tests set the support flag
 * and install the tools through Replication(), call a hook, then compare the command lines Calls()
 * builds from the recorded runs. The archive tests set attribute bits on real paths, call the
 * cleaner and read the bits back. Failures are checked by return value, by the error code and by
 * the logged text.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/stat.h"
#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvocore/stat.h"
#include "zuvoservices/backup.h"

using namespace zuvo::test;

namespace {

constexpr char kRm[] = "/usr/zuvo/bin/s2s_rmWatchedShare";
constexpr char kAdd[] = "/usr/zuvo/bin/s2s_addWatchedShare";
constexpr char kSync[] = "/usr/zuvo/bin/s2s_syncShareRealtimeTask";

// The record borrows both strings: const_cast only drops the const, so name and path must outlive
// it, as the literals used here do. Fields not set here stay zero.
ZUVOSHARE Share(const char *name, const char *path, uint32_t flags)
{
    ZUVOSHARE s{};
    s.szName = const_cast<char *>(name);
    s.szPath = const_cast<char *>(path);
    s.flags = flags;
    return s;
}

// The tools are installed whichever value is written, so with "no" an empty call list comes from
// the setting and not from absent tools.
void Replication(bool supported)
{
    WriteFile("/etc.defaults/zuvoinfo.conf", supported ? "support_s2s=\"yes\"\n" : "support_s2s=\"no\"\n");
    for (const char *tool : {kRm, kAdd, kSync}) {
        InstallTool(tool);
    }
}

// Every call of the replication tools, as "tool arg arg ...".
std::vector<std::string> Calls()
{
    std::vector<std::string> calls;
    for (const ToolCall &c : ToolCalls()) {
        // Keeps what follows the last slash, so "/usr/zuvo/bin/s2s_rmWatchedShare" becomes
        // "s2s_rmWatchedShare". Without a slash, npos + 1 wraps to 0 and the whole path stays.
        std::string line = c.path.substr(c.path.rfind('/') + 1);
        for (const auto &a : c.args) {
            line += " " + a;
        }
        calls.push_back(line);
    }
    return calls;
}

unsigned DosAttr(const char *path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK);
    unsigned bits = 0;
    // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
    // function must return one.
    EXPECT_EQ(0, zuvo::platform::GetDosAttr(fd, &bits));
    close(fd);
    return bits;
}

void SetAttr(const char *path, unsigned bits)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK);
    ASSERT_EQ(0, zuvo::platform::SetDosAttr(fd, bits));
    close(fd);
}

} // namespace

// A new name alone causes no call, and a change of automatic mounting alone causes a sync. A
// changed folder causes a removal under the old name and path, then an add that takes the old
// name, the new name and the new path. The 1 after the path stands for an encrypted share, in the
// removal for the old one and in the add for the new one.
TEST(BackupWatchedShare, UpdateReRegistersOnlyAShareWhoseRealFolderMoved)
{
    constexpr uint32_t kEnc = ZUVO_SHARE_ENC_MOUNTED;
    constexpr uint32_t kAuto = ZUVO_SHARE_AUTODECRYPT;
    struct Case {
        const char *name;
        ZUVOSHARE old, neu;
        std::vector<std::string> calls;
    } cases[] = {
        {"renamed in place", Share("docs", "/volume1/docs", 0), Share("papers", "/volume1/docs", 0), {}},
        {"automatic mounting changed", Share("docs", "/volume1/docs", kEnc), Share("docs", "/volume1/docs", kEnc | kAuto),
         {"s2s_syncShareRealtimeTask docs"}},
        {"moved", Share("docs", "/volume1/docs", 0), Share("papers", "/volume2/papers", kAuto),
         {"s2s_rmWatchedShare docs /volume1/docs 0 0", "s2s_addWatchedShare docs papers /volume2/papers 0"}},
        // The lower folder counts, not the mount point.
        {"encryption taken away", Share("docs", "/volume1/docs", kEnc), Share("docs", "/volume1/docs", 0),
         {"s2s_rmWatchedShare docs /volume1/docs 1 0", "s2s_addWatchedShare docs docs /volume1/docs 0"}},
        {"both encrypted in place", Share("docs", "/volume1/docs", kEnc), Share("d2", "/volume1/docs", kEnc), {}},
        // A lower folder that cannot be told counts as a change.
        {"no lower folder", Share("docs", "docs", kEnc), Share("docs", "docs", kEnc),
         {"s2s_rmWatchedShare docs docs 1 0", "s2s_addWatchedShare docs docs docs 1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the calls of the case before, so that the comparison sees this case's calls alone.
        unlink("/.sandbox/calls");
        Replication(true);
        EXPECT_EQ(0, ZUVOBackupS2SWatchedShareUpdate(&c.old, &c.neu));
        EXPECT_EQ(c.calls, Calls());
    }
    EXPECT_TRUE(SyslogHas("get encpath [docs] failed."));
}

TEST(BackupWatchedShare, NothingRunsWithoutReplication)
{
    ZUVOSHARE old = Share("docs", "/volume1/docs", 0);
    ZUVOSHARE neu = Share("docs", "/volume2/docs", 0);
    ZUVOSHARE unnamed = Share("", "/volume1/docs", 0);
    Replication(false);
    EXPECT_EQ(0, ZUVOBackupS2SWatchedShareUpdate(&old, &neu));
    EXPECT_EQ(0, ZUVOBackupS2SWatchedShareDelete(&old));
    Replication(true);
    EXPECT_EQ(0, ZUVOBackupS2SWatchedShareUpdate(&unnamed, &neu));
    // The move from /volume1 to /volume2 would need only the remove and add tools, yet the absence
    // of the sync tool alone keeps them from running.
    unlink(kSync);
    EXPECT_EQ(0, ZUVOBackupS2SWatchedShareUpdate(&old, &neu));
    // The record is not cleared between the calls above, so this one check covers all of them.
    EXPECT_TRUE(Calls().empty());
    ZUVLCErrSet(0);
    EXPECT_EQ(-1, ZUVOBackupS2SWatchedShareUpdate(nullptr, &neu));
    EXPECT_EQ(-1, ZUVOBackupS2SWatchedShareDelete(nullptr));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
}

TEST(BackupWatchedShare, DeleteUnregistersTheShare)
{
    // A locked share yields "1 1" at the end of the removal, where a mounted encrypted one yields
    // "1 0" in the update cases.
    ZUVOSHARE enc = Share("secret", "/volume1/secret", ZUVO_SHARE_ENC_LOCKED);
    Replication(true);
    EXPECT_EQ(0, ZUVOBackupS2SWatchedShareDelete(&enc));
    EXPECT_EQ(std::vector<std::string>{"s2s_rmWatchedShare secret /volume1/secret 1 1"}, Calls());
}

// Only a tool that could not be run fails the call; its exit status is the tool's business.
TEST(BackupWatchedShare, AToolThatCannotRunFails)
{
    ZUVOSHARE old = Share("docs", "/volume1/docs", 0);
    ZUVOSHARE neu = Share("docs", "/volume2/docs", 0);
    Replication(true);
    InstallTool(kRm, ToolAnswer("", 3));
    EXPECT_EQ(0, ZUVOBackupS2SWatchedShareDelete(&old));
    // The script's shell kills itself, so it ends by a signal and leaves no exit status, unlike
    // the tool above that exits with 3.
    InstallScriptTool(kRm, "kill -9 $$");
    EXPECT_EQ(-1, ZUVOBackupS2SWatchedShareDelete(&old));
    // The removal comes first and its failure ends the update, which is why the add tool has no
    // recorded call below.
    EXPECT_EQ(-1, ZUVOBackupS2SWatchedShareUpdate(&old, &neu));
    EXPECT_TRUE(SyslogContains(" Failed to remove S2S fake shares. shareName:[docs]  ret:[-1]"));
    EXPECT_TRUE(ToolCalls(kAdd).empty());
    // The removal must work again for the update to get as far as the add.
    InstallTool(kRm);
    InstallScriptTool(kAdd, "kill -9 $$");
    EXPECT_EQ(-1, ZUVOBackupS2SWatchedShareUpdate(&old, &neu));
    EXPECT_TRUE(SyslogContains(" Failed to create S2S fake shares. shareName:[docs]  ret:[-1]"));
}

TEST(BackupArchiveBit, OnlyTheArchiveBitIsCleared)
{
    WriteFile("/volume1/share/file", "data");
    MakeDirs("/volume1/share/dir");
    SetAttr("/volume1/share/file", ZUVO_DOS_ATTR_ARCHIVE | ZUVO_DOS_ATTR_HIDDEN);
    SetAttr("/volume1/share/dir", ZUVO_DOS_ATTR_ARCHIVE | ZUVO_DOS_ATTR_SYSTEM);
    EXPECT_EQ(0, ZUVOBackupCleanFileArchiveBit("/volume1/share/file"));
    EXPECT_EQ(0, ZUVOBackupCleanDirArchiveBit("/volume1/share/dir"));
    EXPECT_EQ(static_cast<unsigned>(ZUVO_DOS_ATTR_HIDDEN), DosAttr("/volume1/share/file"));
    EXPECT_EQ(static_cast<unsigned>(ZUVO_DOS_ATTR_SYSTEM), DosAttr("/volume1/share/dir"));

    // A FIFO in the tree does not hold the backup up waiting for a writer.
    ASSERT_EQ(0, mkfifo("/volume1/share/fifo", 0644));
    EXPECT_EQ(0, ZUVOBackupCleanFileArchiveBit("/volume1/share/fifo"));
}

TEST(BackupArchiveBit, WhatCannotBeOpenedFails)
{
    ZUVLCErrSet(0);
    EXPECT_EQ(-1, ZUVOBackupCleanFileArchiveBit("/volume1/missing"));
    EXPECT_EQ(ZUVLC_ERR_OPEN, ZUVLCErrGet());
    // Error 2 is ENOENT; the match stops at the slash, so the error's text after it is not
    // compared.
    EXPECT_TRUE(SyslogContains(" open() failed!! szFile=[/volume1/missing], errno=[2/"));
    // Without this reset, the code left by the first failure would satisfy the next check.
    ZUVLCErrSet(0);
    WriteFile("/volume1/plain", "x");
    EXPECT_EQ(-1, ZUVOBackupCleanDirArchiveBit("/volume1/plain"));
    EXPECT_EQ(ZUVLC_ERR_OPEN, ZUVLCErrGet());
    // Error 20 is ENOTDIR: the path exists but is a plain file, and the caller still gets the same
    // open error code.
    EXPECT_TRUE(SyslogContains(" opendir() failed!! szDir=[/volume1/plain], errno=[20/"));
    EXPECT_EQ(-1, ZUVOBackupCleanDirArchiveBit(nullptr));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
}
