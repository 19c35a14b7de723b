// The roads of a share change and the steps they share. Each road is a function of its own that takes the facts
// the change decides from, gathered once before its first step, and keeps its failure handling beside the step
// it undoes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "shares/set/share_journal.h"
#include "zuvoshares/copy.h"
#include "zuvoshares/encryption.h"
#include "zuvoshares/share.h"
#include "zuvocore/err.h"
#include "zuvoshares/sharedb.h"

namespace zuvo::shares::set {

constexpr int kErrFolderInTheWay = 0x9A00;

// One share change: what it works on, what stood before its first step, and its journal entry.
struct ShareChange {
    ZUVOSHAREDB *pDb = nullptr;
    const char *szOldName = nullptr;
    ZUVOSHARE *pOld = nullptr;
    ZUVOSHARE *pNew = nullptr;
    const ZUVO_COPY_OPT *pCopyOpt = nullptr;
    bool *pDbChanged = nullptr; // the cache received a record that smb.conf must follow

    const char *szOldPath = nullptr;
    const char *szNewPath = nullptr;
    bool bPathChanged = false;
    bool bForeignMount = false; // something other than the share's own view is mounted at its path
    uint32_t oldFlags = 0;      // the old record's flags as read, before a step changed them
    bool bTakeUp = false;       // a later run takes the change up from its entry: a failure undoes nothing
    journal::Entry entry;
};

// The roads. Each returns 0; -1 with the error record holding the first failure's code.
// bStatusAction: the store of the encryption's own lock or mount action, which sets the status it makes stand.
int ShareModify(ZUVOSHAREDB *pDb, const char *szOldName, ZUVOSHARE *pNew, const ZUVO_COPY_OPT *pCopyOpt,
                bool *pDbChanged, bool bStatusAction);
int ShareChangeInPlace(ShareChange &c);
int ShareMoveWithinVolume(ShareChange &c);
int ShareMoveAcrossVolumes(ShareChange &c);
int ShareEncrypt(ShareChange &c);
int ShareDecrypt(ShareChange &c);

// The steps of the journaled roads from the stage given on: the road runs them from its first, a take-up from
// the one that what stands at the entry's paths shows (share_take_up.cpp). Each ends with the entry removed;
// 0; -1 (the entry kept when the change could not be undone).
enum class MoveStage { Copy, Place, Store };
int MoveSteps(ShareChange &c);
// The renames of a move within a volume, in the order it makes them.
enum class MoveStep { Key, Lower, Folder };
// The old and the new name of a rename (share names for the key file, else folders): equal where it moves nothing.
std::pair<std::string, std::string> MoveNamesOf(const ShareChange &c, MoveStep step);
// Makes the rename, or puts it back (never over what stands at the old name). 0; -1 logged.
int MoveRename(ShareChange &c, MoveStep step, bool bBack);
// Whether a take-up still has the rename to make (bBack: to put back), from what stands at its two names: 1
// left, 0 made or nothing to move, -1 what stands fits neither (logged).
int MoveStepLeft(const ShareChange &c, MoveStep step, bool bBack);
int MoveAcrossSteps(ShareChange &c, MoveStage from);
enum class EncryptStage { SetAside, Store };
int EncryptSteps(ShareChange &c, EncryptStage from);
enum class DecryptStage { Copy, StoreAtCopy, Remove, Store };
int DecryptSteps(ShareChange &c, DecryptStage from);
// Undoes a change that did nothing irreversible yet: what it made goes, the old record is stored again as it
// was read, and the entry goes. 0; -1 (the entry kept).
int MoveAcrossUndo(ShareChange &c);
int MoveUndo(ShareChange &c);
int EncryptUndo(ShareChange &c);
int DecryptUndo(ShareChange &c);
// After a failure of the first run while nothing irreversible was done, marks the entry undoing and runs undo,
// the first failure's error record kept; a take-up's failure, or one after the copy was marked whole whose mark
// cannot be written, is left for the next run. 0 when the change was undone; -1.
int UndoFirstRunFailure(ShareChange &c, int (*undo)(ShareChange &));

// Reads every journal entry before a change, create or delete of the share oldName (empty for a create) into
// pNew (NULL for a delete): an entry of this share (under its old or new name) is taken up first, and the name
// the share has afterwards is left in *pOldName; a delete whose record went is taken up by the change that meets
// its name or path; a path or name that another share's entry names is refused (0x3900, 0x1300). 0; -1 with
// nothing more changed (a take-up whose entry cannot be removed fails too).
int JournalFirst(ZUVOSHAREDB *pDb, std::string *pOldName, const ZUVOSHARE *pNew, bool *pDbChanged);

// A private name for a copy of a change on the volume of szPath, in a folder of its own in "@tmp": no ordinary
// state has it.
std::string PrivateStagedName(const char *szPath, const char *szTag);
// Makes the folder of the staged copy, root's alone, so that no one else reaches a folder of the copy between
// its mkdir and its writes; one that stands is taken only as root's own, closed to others. 0; -1.
int MakePrivateFolder(const std::string &staged);
// Stores rec under the name the cache holds of the entry's share (its new name once the change stored it). 0; -1.
int StoreEntryRecord(ShareChange &c, const ZUVOSHARE *pRec);
// The same, rec blocked: nobody reaches the share while its data changes. 0; -1.
int StoreEntryRecordBlocked(ShareChange &c, const ZUVOSHARE *pRec);
// The file services read smb.conf again, once a second passed for its time stamp to tell it new. 0; -1.
int FileServicesReread();
// StoreEntryRecordBlocked, smb.conf written, and FileServicesReread: what stands is published, blocked. 0; -1.
int PublishBlocked(ShareChange &c, const ZUVOSHARE *pRec);
// Stores the old record again as the entry holds it, as read before the change's first step, and writes smb.conf
// when bDump. 0; -1.
int StoreOldRecord(ShareChange &c, bool bDump);
// Writes the road's entry before its first step; -1 (nothing changed) when it cannot be written.
int JournalBegin(ShareChange &c, const char *road);
// The last step passed: smb.conf names the result, the private folder of the staged copy goes, the volume whose
// names a move or a decryption changed is written back, then the entry goes.
// 0; -1 when any of them fails (the entry stays, and the change fails: a later run finds it done and removes
// the entry).
int JournalEnd(ShareChange &c);
// Removes an entry: 0; -1 with the error record set (logged), the entry left for a later run.
int JournalRemove(const journal::Entry &e);

// ---- Steps and helpers the roads share ----

bool IsEncrypted(uint32_t flags);
uint32_t StatusOf(uint32_t flags);
const char *Str(const char *sz);
bool Same(const char *a, const char *b);
void SaveError(int *pCode, const char **pFile, int *pLine);
int ShareWriteBioCheckAndSet(const char *szSharePath);
int ShareDBSetAndDump(ZUVOSHAREDB *pDb, ZUVOSHARE *pShare, const char *szName);
int EncAction(int action, const char *szName, ZUVOSHARE *pShare, int mode, int16_t lenEncKey, ZUVOSHAREENC *pEnc);
void NameFollowUps(const ZUVOSHARE *pOld, const ZUVOSHARE *pNew, bool bPathMoved);

// The checks before data moves from szFrom to the new path: nothing foreign mounted at the old path, the write
// setting of the target's RAID, and the volumes of both; *pSameVolume tells whether they share one.
int MoveTargetCheck(ShareChange &c, const char *szFrom, bool *pSameVolume);
// Stores the old record blocked (as changed by the road) and publishes it before its data is copied (a move, an
// encryption, a decryption). A failure puts the record back as it stood, since nothing changed yet. 0; -1.
int BlockWhileDataChanges(ShareChange &c);
// Stores the new record and makes everything that names the share follow it.
int StoreChanged(ShareChange &c, bool bPathMoved);
// Moves the key file from the old record's name to the new record's, wrapped for it. 0; -1.
int KeyFileToNewName(ShareChange &c);
// True when the share szName has its key file, a regular file.
bool KeyFileStands(const char *szName);
// Takes the decrypted view of pShare down (logged when it cannot).
void LockView(ZUVOSHARE *pShare);
// A whole copy of szFrom into the folder szTo, which is made for it (a staged copy in its private folder), on
// disk (CopyOnDisk): 0; -1 (the partial copy left for the caller, who owns szTo).
int CopyWhole(ShareChange &c, const char *szFrom, const char *szTo);
// Writes back the volume that holds the folder szFolder (syncfs): a copy is on disk before a step relies on it,
// for the volumes commit on their own and a power cut could keep the removal of the old data and lose the copy.
// 0; -1 (logged).
int CopyOnDisk(const char *szFolder);
// Puts the whole copy szStaged at szTo, which holds nothing (an empty folder there goes): 0; -1.
int PlaceCopy(const char *szStaged, const char *szTo);
// 1 a folder stands at path, 0 nothing, -1 anything else or unreadable.
int FolderAt(const char *szPath);

// Keeps the error record of the first failure across the clean-up after it. Drop() leaves the record to what
// came after, for a clean-up whose own failure is the one to report.
class KeptError {
public:
    KeptError() { SaveError(&code_, &file_, &line_); }
    KeptError(const KeptError &) = delete;
    KeptError &operator=(const KeptError &) = delete;
    ~KeptError()
    {
        if (bKeep_) {
            ZUVLCErrSetEx(code_, file_, line_);
        }
    }
    void Drop() { bKeep_ = false; }

private:
    int code_ = 0;
    const char *file_ = nullptr;
    int line_ = 0;
    bool bKeep_ = true;
};

} // namespace zuvo::shares::set
