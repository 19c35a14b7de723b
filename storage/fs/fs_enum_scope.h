// A listing of the volumes asks the same questions of the mount table and of a few small tables once per
// volume or partition. While a scope is open on a thread, the mount table is read once and each such
// question is answered once: later readers get the same text, the same value, result and error code.
// Scopes nest; the outermost one ends the snapshot. What the tools change while a listing runs shows in the
// next listing, as it would had the change come a moment later.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include <sys/vfs.h>

#include "core/internal.h"

namespace zuvo::storage::detail {

class FsEnumScope {
public:
    FsEnumScope();
    ~FsEnumScope();
    FsEnumScope(const FsEnumScope &) = delete;
    FsEnumScope &operator=(const FsEnumScope &) = delete;

private:
    bool owner_;
    zuvo::core::TableReader tableReaderBefore_ = nullptr;
};

// The mount table open for reading: the scope's copy when a scope is open, else "/proc/mounts" itself. NULL
// with errno set when it cannot be read. Closed with fclose (or endmntent).
FILE *FsMountTableOpen();

// One line of the mount table as getmntent splits it.
struct FsMountEntry {
    std::string fsname;
    std::string dir;
    std::string type;
    std::string opts;
};

// A stream over the scope's copy of one of the small tables that a listing reads once per disk (the hot-plug
// tables, the GUID tables and maps, the card reader, the disks being applied, the kernel's USB device list):
// read whole the first time, then the same text for every reader. NULL when no scope is open, for any other
// file, and for a table that could not be read whole: the reader then opens the file itself, and
// meets (and reports) a failure as it would without a scope. While a scope is open the core's line readers
// use it too. FsTableFopen falls back to opening the file itself.
//
// The tables that the disk tools keep directly in "/tmp" (the USB and eSATA disk and GUID tables, the card
// readers, the disks being worked on) tell root which disks to share and write: they count only as root's own
// files (core/lock/run_dir.h), and are read only from a descriptor checked to be one, never by name. Anything
// else at the name is read as a table that cannot be opened (0x0900 set); a missing one is no table (errno
// ENOENT, as fopen would leave it).
FILE *FsTableOpen(const char *szPath);
FILE *FsTableFopen(const char *szPath);

// The lines of the mount table, split once per open scope (each call without a scope reads the table
// anew). NULL with errno set when it cannot be read.
const std::vector<FsMountEntry> *FsMountEntries(std::vector<FsMountEntry> &own);

// Whether a scope is open on this thread.
bool FsEnumScopeOpen();

// Whether a fact of that name was found true earlier in the open scope; FsEnumFactSet records one. Without a
// scope nothing is known and nothing recorded. For facts whose failure must be looked at (and logged) anew
// each time, only the success is recorded.
bool FsEnumFactKnown(const std::string &name);
void FsEnumFactSet(const std::string &name);

// The text of a file that was read whole under its lock earlier in the open scope; NULL when none (or no
// scope). FsEnumTextSet records one; only a whole, successful reading is recorded, so that a failure is met
// (and logged) again by the next reader.
const std::string *FsEnumTextKnown(const std::string &name);
void FsEnumTextSet(const std::string &name, std::string text);

// What a listing asks of a block device (by its "/dev/" path) again and again: that it opens, its size in
// bytes and its first sector (512 bytes). Known only while a scope is open, and only once found: a device that
// failed is opened again, and the failure met and reported, by each asker. A size or a sector found also
// tells that the device opens.
bool FsDeviceOpensKnown(const char *szPath);
void FsDeviceOpensSet(const char *szPath);
bool FsDeviceSizeKnown(const char *szPath, uint64_t *pBytes);
void FsDeviceSizeSet(const char *szPath, uint64_t bytes);
bool FsFirstSectorKnown(const char *szPath, void *pSector);
void FsFirstSectorSet(const char *szPath, const void *pSector);

// statfs(2), asked once per path while a scope is open; a failure is not remembered (errno set as statfs
// sets it), so that each reader meets and reports it.
int FsStatfs(const char *szPath, struct statfs *pSfs);

// ZUVLCFileGetKeyValue, asked once per file, key, buffer size and flags while a scope is open; one of the
// "/tmp" tables (see FsTableOpen) is read from its checked descriptor, in a scope or out of one.
int FsKeyValueGet(const char *szFile, const char *szKey, char *szBuf, int cbBuf, int flags);

// ZUVODiskDevGetPostfixNumber, asked once per disk and port kind while a scope is open.
int FsDiskPostfixNumberGet(const char *szDisk, int *pNumber, int portType);

} // namespace zuvo::storage::detail
