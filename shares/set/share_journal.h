// The journal of the share changes that can be cut short (a move, an encryption, a decryption, a delete that
// removes data): one entry per change, written before the change's first step and removed after its last, so
// that a later run takes up exactly the change that an entry names and never one that a state only looks like.
//
// The entries lie in a folder of root's beside smb.conf, on the system partition: a data volume may be the one
// that fails, and "@tmp" is written by other users and emptied by a copy to an external volume. Each entry is a
// file of root's of one name, read without following a link and written whole or not at all (a temporary
// file, fsync, rename, fsync of the folder).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zuvoshares/share.h"

namespace zuvo::shares::journal {

inline constexpr char kJournalDir[] = "/usr/zuvo/etc/.share_journal";
// The largest entry, one bound for both sides: a reader takes nothing larger as an entry, and Write refuses to
// write one. It holds two records (old and new) whose user lists name the accounts of a large domain, some
// 1.3 MB a list, with the paths and marks; a record beyond that cannot take a journaled change.
inline constexpr size_t kEntryMax = 8 * 1024 * 1024;
// What a new entry leaves free for the marks of its steps (the reader takes 32 of them).
inline constexpr size_t kMarksRoom = 32 * 64;

// The fields of a share record that a take-up stores again.
struct Record {
    std::string name, comment, path, invalidUsers, writeList, readList;
    int32_t fType = 0, fBrowseable = 0, ftpFlags = 0;
    uint32_t flags = 0;
    int32_t lenEncKey = 0;
};

// The roads that write entries.
inline constexpr char kRoadMove[] = "move";       // a new path on the same volume, or a new name of an encrypted share
inline constexpr char kRoadMoveAcross[] = "move-across"; // a new path on another volume
inline constexpr char kRoadEncrypt[] = "encrypt";
inline constexpr char kRoadDecrypt[] = "decrypt";
inline constexpr char kRoadDelete[] = "delete";

struct Entry {
    std::string file; // its name in the journal folder; empty until it was written
    std::string road;
    Record oldRec, newRec;
    // Every path the change uses besides the records' own: the staged copy's private name (in a folder of its
    // own, which goes with it), the parked clear backup, the old and new lower folders, the folder set aside.
    std::string staged, backup, lowerOld, lowerNew, aside;
    std::vector<std::string> passed; // the steps the change has passed, in order

    bool Passed(const std::string &step) const;
    // Every path the entry names, the records' own first.
    std::vector<std::string> Paths() const;
};

Record RecordOf(const ZUVOSHARE *pShare);
// A share allocated from the record (ZUVOShareFree frees it); NULL when out of memory.
ZUVOSHARE *ShareOf(const Record &rec);

// The entry as its file holds it, and back. Parse is false for anything that is not a whole entry as Format
// writes it (a field it does not know, a value it did not escape, a record without a name or an absolute path).
std::string Format(const Entry &e);
bool Parse(const std::string &text, Entry *pEntry);

// A name no other call makes: 16 hexadecimal digits from the kernel's random source.
std::string UniqueId();

// Writes the entry (a new file, or its own file again): 0; -1 logged, the file as it was; also for an entry that
// the reader would refuse (larger than kEntryMax, or than kEntryMax - kMarksRoom for a new one).
int Write(Entry &e);
// Notes a step passed and writes the entry again: 0; -1 logged.
int Mark(Entry &e, const char *step);
// Removes the entry's file: 0; -1 logged (a later reader finds the change done and removes it).
int Remove(const Entry &e);
// Every entry of the journal: 0; -1 logged when the folder or an entry cannot be read or is refused (a link,
// another user's file, a file of two names, an entry that does not parse): nothing is known then of the
// changes that were cut short, and no change may go on.
int ReadAll(std::vector<Entry> *pEntries);

} // namespace zuvo::shares::journal
