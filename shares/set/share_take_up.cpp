// The take-ups of the share changes that were cut short, and the undoing of a change that did nothing
// irreversible yet. A change is taken up only from its journal entry, never from a state that looks like one
// (a record at a staged path, a target that holds the same files, a locked record over a plain folder): each
// take-up below states what it decides from, and it looks only at the paths that its entry names. What the
// entry names as the change's own (its private copy, the lower folder it made) is all it removes.
#include <cstring>
#include <fcntl.h>
#include <string>
#include <syslog.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/mount.h"
#include "platform/platform.h"
#include "shares/copy/copy_internal.h"
#include "shares/move/move_internal.h"
#include "shares/set/share_change_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/unicode.h"
#include "zuvoshares/ea.h"
#include "zuvoshares/share_lookup.h"

namespace zuvo::shares::set {

namespace {

using zuvo::platform::Log;

// The entry and what stands disagree: nothing is changed, the share and both paths are logged.
int Disagree(const journal::Entry &e, const std::string &a, const std::string &b)
{
    Log(LOG_ERR, "%s:%d The %s of share %s did not end, and what stands at %s and %s does not fit its journal entry",
        __FILE_NAME__, __LINE__, e.road.c_str(), e.oldRec.name.c_str(), a.c_str(), b.c_str());
    ZUVLC_ERR_SET(ZUVO_ERR_COPY_PLACE);
    return -1;
}

// The folder that holds a moving share's data before the move: a locked share keeps it in its lower folder.
const std::string &OldDataFolder(const ShareChange &c)
{
    return IsEncrypted(c.pOld->flags) ? c.entry.lowerOld : c.entry.oldRec.path;
}

// True while the cache holds the share as the entry's old record, plain at its old path (under the new name once
// the change stored that).
bool PlainRecordAtOldPath(const ShareChange &c)
{
    ZUVOSHARE *pFound = nullptr;
    if (Same(c.pOld->szName, c.pNew->szName) || ZUVOShareDBGet(c.pDb, c.pNew->szName, &pFound) != 0) {
        ZUVOShareFree(pFound);
        pFound = nullptr;
        if (ZUVOShareDBGet(c.pDb, c.pOld->szName, &pFound) != 0) {
            ZUVOShareFree(pFound);
            return false;
        }
    }
    const bool bPlain = !IsEncrypted(pFound->flags) && Same(pFound->szPath, c.entry.oldRec.path.c_str());
    ZUVOShareFree(pFound);
    return bPlain;
}

// Stores the old record again, as it was read before the change's first step, and drops the entry; only where
// the old record's data stands (a record put back over nothing would name no data, and the data the change
// moved would be named by nothing).
int OldRecordBack(ShareChange &c)
{
    if (FolderAt(OldDataFolder(c).c_str()) != 1) {
        return Disagree(c.entry, OldDataFolder(c), c.entry.newRec.path);
    }
    if (StoreOldRecord(c, false) != 0) {
        Log(LOG_ERR, "%s:%d Failed to store share %s at %s", __FILE_NAME__, __LINE__, c.entry.oldRec.name.c_str(),
            c.entry.oldRec.path.c_str());
        return -1;
    }
    return JournalEnd(c);
}

// The private copy of the entry goes: no record names it, and a partial one is nobody's data.
int StagedGone(const ShareChange &c)
{
    if (c.entry.staged.empty() || FolderAt(c.entry.staged.c_str()) == 0) {
        return 0;
    }
    return zuvo::shares::copy::RemoveShareDir(c.entry.staged.c_str());
}

// A move across volumes. Evidence: the steps the entry marks passed (an undo begun is taken up as an undo),
// and what stands at the private copy, at the target and at the source (the lower folders for a locked share).
int TakeUpMoveAcross(ShareChange &c)
{
    using zuvo::shares::copy::Found;
    if (!c.entry.Passed("copied") || c.entry.Passed("undoing")) {
        return MoveAcrossUndo(c); // the copy may be partial; the old folder is whole
    }
    const bool bEncrypted = IsEncrypted(c.pOld->flags);
    const std::string &from = bEncrypted ? c.entry.lowerOld : c.entry.oldRec.path;
    const std::string &to = bEncrypted ? c.entry.lowerNew : c.entry.newRec.path;
    const int staged = FolderAt(c.entry.staged.c_str());
    const Found target = zuvo::shares::copy::FolderEmptiness(to.c_str());
    if (staged == 1 && zuvo::shares::copy::HoldsNothing(target)) {
        return MoveAcrossSteps(c, MoveStage::Place); // the whole copy waits at its private name
    }
    // The copy took the target: its private name is gone. The copy of a share without files is an empty
    // folder, placed only while the old one holds nothing either.
    const bool bPlaced = target == Found::FolderWithContent ||
                         (target == Found::EmptyFolder &&
                          zuvo::shares::copy::HoldsNothing(zuvo::shares::copy::FolderEmptiness(from.c_str())));
    if (staged == 0 && bPlaced) {
        return MoveAcrossSteps(c, MoveStage::Store);
    }
    return Disagree(c.entry, c.entry.staged, to);
}

// What stands at the two names of a rename of the move fits neither its being made nor its being left.
int MoveFindsNeither(const ShareChange &c, const std::string &from, const std::string &to)
{
    Log(LOG_ERR, "%s:%d The move of share %s from %s to %s finds neither or both", __FILE_NAME__, __LINE__,
        c.entry.oldRec.name.c_str(), from.c_str(), to.c_str());
    ZUVLC_ERR_SET(ZUVO_ERR_COPY_PLACE);
    return -1;
}

// The key file's rename (bBack: put back), from the share names a key file stands under. The rewrap writes the
// name it goes to before the other one goes: while the name it comes from stands, that file is the key.
int KeyRenameLeft(const ShareChange &c, bool bBack)
{
    auto [from, to] = MoveNamesOf(c, MoveStep::Key);
    if (bBack) {
        std::swap(from, to);
    }
    if (from == to) {
        return 0;
    }
    if (KeyFileStands(from.c_str())) {
        return 1;
    }
    if (KeyFileStands(to.c_str())) {
        return 0;
    }
    return MoveFindsNeither(c, from, to);
}

// The rename of the lower folder or of the share's folder (bBack: put back), from the folders that stand at its
// two names. Made, a rename leaves nothing at the name it came from; left, the rename itself refuses a target
// that holds anything (put back, one that is anything at all). A locked share may have no folder for its view
// to be mounted on.
int FolderRenameLeft(const ShareChange &c, MoveStep step, bool bBack)
{
    auto [from, to] = MoveNamesOf(c, step);
    if (bBack) {
        std::swap(from, to);
    }
    if (from == to) {
        return 0;
    }
    const int atFrom = FolderAt(from.c_str());
    const int atTo = FolderAt(to.c_str());
    if (atFrom == 1) {
        return 1;
    }
    if (atFrom == 0 && atTo == 1) {
        return 0;
    }
    if (atFrom == 0 && atTo == 0 && step == MoveStep::Folder && IsEncrypted(c.pOld->flags)) {
        return 0;
    }
    return MoveFindsNeither(c, from, to);
}

// A move within a volume. Evidence: whether the entry marks the renames going back, and what stands at each
// rename's two names.
int TakeUpMove(ShareChange &c)
{
    return c.entry.Passed("undoing") ? MoveUndo(c) : MoveSteps(c);
}

// An encryption. Evidence: whether the copy into the view was marked whole; before that, the clear backup and
// the lower folder this change made.
int TakeUpEncrypt(ShareChange &c)
{
    if (!c.entry.Passed("copied") || c.entry.Passed("undoing")) {
        return EncryptUndo(c);
    }
    return EncryptSteps(c, EncryptStage::Store);
}

// A decryption. Evidence: the steps marked passed (the copy whole, the record stored at it) and, once the
// record names the copy, whether its private name still holds it or the share path took it.
int TakeUpDecrypt(ShareChange &c)
{
    if (!c.entry.Passed("copied") || c.entry.Passed("undoing")) {
        return DecryptUndo(c);
    }
    if (!c.entry.Passed("stored")) {
        return DecryptSteps(c, DecryptStage::StoreAtCopy);
    }
    const int staged = FolderAt(c.entry.staged.c_str());
    if (staged == 1) {
        return DecryptSteps(c, DecryptStage::Remove);
    }
    if (staged == 0 && FolderAt(c.szNewPath) == 1 && !zuvo::platform::IsMountPoint(c.szNewPath)) {
        return DecryptSteps(c, DecryptStage::Store);
    }
    return Disagree(c.entry, c.entry.staged, c.entry.newRec.path);
}

// A delete that removes data. Evidence: whether the entry marks the encryption's removal begun, and what stands
// at the share path, at its lower folder and at the parked name the entry gave its folder. While the folder
// stands and its encryption was not touched, the delete is undone: the record is stored again. Otherwise it is
// finished: the record goes, the encryption and the folder too, the parked folder (this delete's own name)
// removed here.
int TakeUpDelete(ZUVOSHAREDB *pDb, journal::Entry &e, bool *pDbChanged)
{
    ZUVOSHARE *pOld = journal::ShareOf(e.oldRec);
    if (pOld == nullptr) {
        return -1;
    }
    struct Holder {
        ZUVOSHARE *p;
        ~Holder() { ZUVOShareFree(p); }
    } holder{pOld};
    ZUVOSHARE *pFound = nullptr;
    const bool bStored = ZUVOShareDBGet(pDb, pOld->szName, &pFound) == 0;
    ZUVOShareFree(pFound);
    const char *szPath = e.oldRec.path.c_str();
    if (FolderAt(szPath) == 1 && !e.Passed("encryption")) {
        if (!bStored) {
            *pDbChanged = true;
            if (ZUVOShareDBSet(pDb, nullptr, pOld) != 0) {
                return -1;
            }
        }
        // smb.conf names the share again before the entry goes: the run cut short may have dumped it without.
        *pDbChanged = true;
        if (ZUVOShareDBDump(pDb) != 0) {
            return -1;
        }
        return JournalRemove(e);
    }
    if (bStored) {
        *pDbChanged = true;
        if (ZUVOShareDBDelete(pDb, pOld->szName) != 0) {
            return -1;
        }
    }
    if (IsEncrypted(pOld->flags) && (KeyFileStands(pOld->szName) || zuvo::platform::IsMountPoint(szPath))) {
        ZUVOSHAREENC enc;
        if (EncAction(ZUVO_SHARE_ENC_DATA_REMOVE, pOld->szName, pOld, 0, 0, &enc) != 0) {
            return -1;
        }
    }
    if (FolderAt(szPath) == 1 && FolderAt(e.aside.c_str()) == 0 && zuvo::shares::move::ParkAt(szPath, e.aside) != 0) {
        return -1;
    }
    // The removal of the encryption was cut short before the lower folder took the share path: the lower
    // folder, which the entry names, is what is left of the data.
    if (!e.lowerOld.empty() && FolderAt(szPath) == 0 && FolderAt(e.lowerOld.c_str()) == 1 &&
        FolderAt(e.aside.c_str()) == 0 && zuvo::shares::move::ParkAt(e.lowerOld.c_str(), e.aside) != 0) {
        return -1;
    }
    if (FolderAt(e.aside.c_str()) != 0 && zuvo::shares::copy::RemoveShareDir(e.aside.c_str()) != 0) {
        return -1;
    }
    if (*pDbChanged && ZUVOShareDBDump(pDb) != 0) {
        return -1;
    }
    return JournalRemove(e);
}

bool SameName(const std::string &a, const std::string &b)
{
    return !a.empty() && !b.empty() && ZUVLCUnicodeUTF8StrCaseCmp(a.c_str(), b.c_str()) == 0;
}

bool PathMeets(const std::string &a, const char *szB)
{
    return szB != nullptr && szB[0] != '\0' && (a == szB || zuvo::shares::move::PathsNest(a.c_str(), szB));
}

int TakeUp(ZUVOSHAREDB *pDb, journal::Entry &e, bool *pDbChanged)
{
    Log(LOG_WARNING, "%s:%d The %s of share %s did not end: it is taken up from its journal entry %s", __FILE_NAME__,
        __LINE__, e.road.c_str(), e.oldRec.name.c_str(), e.file.c_str());
    if (e.road == journal::kRoadDelete) {
        return TakeUpDelete(pDb, e, pDbChanged);
    }
    ZUVOSHARE *pOld = journal::ShareOf(e.oldRec);
    ZUVOSHARE *pNew = journal::ShareOf(e.newRec);
    int rc = -1;
    if (pOld != nullptr && pNew != nullptr) {
        ShareChange c;
        c.pDb = pDb;
        c.szOldName = pOld->szName;
        c.pOld = pOld;
        c.pNew = pNew;
        c.pDbChanged = pDbChanged;
        c.szOldPath = pOld->szPath;
        c.szNewPath = pNew->szPath;
        c.bPathChanged = !Same(pOld->szPath, pNew->szPath);
        c.oldFlags = pOld->flags;
        c.bTakeUp = true;
        c.entry = e;
        if (e.road == journal::kRoadMove) {
            rc = TakeUpMove(c);
        } else if (e.road == journal::kRoadMoveAcross) {
            rc = TakeUpMoveAcross(c);
        } else if (e.road == journal::kRoadEncrypt) {
            rc = TakeUpEncrypt(c);
        } else if (e.road == journal::kRoadDecrypt) {
            rc = TakeUpDecrypt(c);
        } else {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        }
    }
    ZUVOShareFree(pOld);
    ZUVOShareFree(pNew);
    return rc;
}

// This share's own entry, under its old or new name, taken up; *pOldName becomes the name the share has
// afterwards: the new one once the change was finished. 0; -1.
int TakeUpOwn(ZUVOSHAREDB *pDb, journal::Entry &e, std::string *pOldName, bool *pDbChanged)
{
    if (TakeUp(pDb, e, pDbChanged) != 0) {
        return -1;
    }
    ZUVOSHARE *pFound = nullptr;
    if (!SameName(e.oldRec.name, e.newRec.name) && ZUVOShareDBGet(pDb, e.newRec.name.c_str(), &pFound) == 0) {
        *pOldName = e.newRec.name;
    } else if (ZUVOShareDBGet(pDb, e.oldRec.name.c_str(), &pFound) == 0) {
        *pOldName = e.oldRec.name;
    }
    ZUVOShareFree(pFound);
    return 0;
}

bool NameMeets(const journal::Entry &e, const char *szName)
{
    return SameName(e.oldRec.name, szName) || SameName(e.newRec.name, szName);
}

bool PathMeetsEntry(const journal::Entry &e, const char *szPath)
{
    for (const std::string &path : e.Paths()) {
        if (PathMeets(path, szPath)) {
            return true;
        }
    }
    return false;
}

// A delete whose record went: no share of that name stands to ask for it again, and the change that meets it
// takes it up in its place.
bool DeleteWithRecordGone(ZUVOSHAREDB *pDb, const journal::Entry &e)
{
    if (e.road != journal::kRoadDelete) {
        return false;
    }
    ZUVOSHARE *pFound = nullptr;
    const bool bStored = ZUVOShareDBGet(pDb, e.oldRec.name.c_str(), &pFound) == 0;
    ZUVOShareFree(pFound);
    return !bStored;
}

// The name szName is taken by another share's change that did not end: 0x1300, -1.
int RefuseName(const journal::Entry &e, const char *szName)
{
    Log(LOG_ERR, "%s:%d The name %s is taken by a change of share %s that did not end", __FILE_NAME__, __LINE__, szName,
        e.oldRec.name.c_str());
    ZUVLC_ERR_SET(ZUVO_ERR_SHARE_EXISTS);
    return -1;
}

// The path szPath is taken by another share's change that did not end: 0x3900, -1.
int RefusePath(const journal::Entry &e, const char *szPath)
{
    Log(LOG_ERR, "%s:%d %s is taken by a change of share %s that did not end", __FILE_NAME__, __LINE__, szPath,
        e.oldRec.name.c_str());
    ZUVLC_ERR_SET(ZUVO_ERR_COPY_CLEAN);
    return -1;
}

} // namespace

int MoveAcrossUndo(ShareChange &c)
{
    // The undo acts only while the old data stands: without it the copy it would remove is the share's data.
    if (FolderAt(OldDataFolder(c).c_str()) != 1) {
        return Disagree(c.entry, OldDataFolder(c), c.entry.newRec.path);
    }
    // A new name the key file took goes back with it.
    ZUVOSHAREENC enc;
    if (c.entry.Passed("key") && KeyFileStands(c.pNew->szName) && !KeyFileStands(c.pOld->szName) &&
        EncAction(ZUVO_SHARE_ENC_KEY_REWRAP, c.pOld->szName, c.pNew, 0, 0, &enc) != 0) {
        return -1;
    }
    // An undo begun after the copy took the target: the copy there is this change's, as the entry marks it
    // placed. Without the mark the target is not this change's, whatever stands there (a folder that came to
    // stand during the copy refuses the placing, and the undo then removes the private copy).
    const std::string &to = IsEncrypted(c.pOld->flags) ? c.entry.lowerNew : c.entry.newRec.path;
    if (c.entry.Passed("placed") && FolderAt(to.c_str()) == 1 && zuvo::shares::copy::RemoveShareDir(to.c_str()) != 0) {
        return -1;
    }
    if (StagedGone(c) != 0) {
        return -1;
    }
    return OldRecordBack(c);
}

int MoveStepLeft(const ShareChange &c, MoveStep step, bool bBack)
{
    return step == MoveStep::Key ? KeyRenameLeft(c, bBack) : FolderRenameLeft(c, step, bBack);
}

int MoveUndo(ShareChange &c)
{
    // What the move renamed goes back, last first, deciding from what stands as its finish does.
    for (const MoveStep step : {MoveStep::Folder, MoveStep::Lower, MoveStep::Key}) {
        const int left = MoveStepLeft(c, step, true);
        if (left < 0 || (left == 1 && MoveRename(c, step, true) != 0)) {
            return -1;
        }
    }
    return OldRecordBack(c);
}

int EncryptUndo(ShareChange &c)
{
    const char *szPath = c.entry.oldRec.path.c_str();
    // Without the clear backup the clear data is the folder at the path, and only while the record names it
    // there, plain, with no view mounted on it: a view over an encrypted record is a later encryption's, whose
    // only data the lower folder then holds.
    const bool bBackup = FolderAt(c.entry.backup.c_str()) == 1;
    if (!bBackup && (!PlainRecordAtOldPath(c) || FolderAt(szPath) != 1 || zuvo::platform::IsMountPoint(szPath))) {
        return Disagree(c.entry, c.entry.backup, szPath);
    }
    // The clear backup takes the path again first, where the folder the view was mounted on is empty (anything
    // in it would be someone's data); where it cannot, the record names it there, blocked, in smb.conf too, and
    // the entry stays for the next run.
    if (bBackup) {
        if (zuvo::platform::IsMountPoint(szPath)) {
            ZUVOSHARE *pMounted = journal::ShareOf(c.entry.newRec);
            if (pMounted != nullptr) {
                LockView(pMounted);
            }
            ZUVOShareFree(pMounted);
        }
        if (!zuvo::platform::IsMountPoint(szPath) && FolderAt(szPath) == 1) {
            ::rmdir(szPath);
        }
        if (::renameat2(AT_FDCWD, c.entry.backup.c_str(), AT_FDCWD, szPath, RENAME_NOREPLACE) != 0) {
            Log(LOG_ERR, "%s:%d Failed to rename[%s]->[%s], errno=%m", __FILE_NAME__, __LINE__, c.entry.backup.c_str(),
                szPath);
            KeptError kept;
            ZUVOSHARE *pAt = journal::ShareOf(c.entry.oldRec);
            if (pAt != nullptr) {
                pAt->szPath = c.entry.backup.data();
                PublishBlocked(c, pAt);
                pAt->szPath = nullptr;
            }
            ZUVOShareFree(pAt);
            Log(LOG_ERR, "%s:%d Share %s stays blocked: its clear data is kept in %s", __FILE_NAME__, __LINE__,
                c.entry.oldRec.name.c_str(), c.entry.backup.c_str());
            return -1;
        }
        ZUVOEARename(c.entry.backup.c_str(), szPath, -1, nullptr);
    }
    // The lower folder did not stand before this encryption made it: what it holds is a partial copy. While it
    // stands the entry stays, naming it.
    if (StoreOldRecord(c, false) != 0 || (FolderAt(c.entry.lowerNew.c_str()) != 0 &&
                                          zuvo::shares::copy::RemoveShareDir(c.entry.lowerNew.c_str()) != 0)) {
        return -1;
    }
    return JournalEnd(c);
}

int UndoFirstRunFailure(ShareChange &c, int (*undo)(ShareChange &))
{
    // A take-up's failure leaves the entry as it stands for the next run.
    if (c.bTakeUp) {
        return -1;
    }
    // The entry tells first that the change is being undone: an undo cut short is then taken up as an undo,
    // never finished from what its first steps left. Without that mark a change whose copy was marked whole
    // is left for the next run to finish; one whose copy was not is undone by a take-up too.
    KeptError kept;
    if (journal::Mark(c.entry, "undoing") != 0 && c.entry.Passed("copied")) {
        return -1;
    }
    return undo(c);
}

int DecryptUndo(ShareChange &c)
{
    // The old record is put back only where its encrypted data stands.
    if (FolderAt(c.entry.lowerOld.c_str()) != 1) {
        return Disagree(c.entry, c.entry.lowerOld, c.entry.staged);
    }
    // smb.conf may name the copy already: it names the share at its view again before the copy goes.
    if (StoreOldRecord(c, true) != 0 || StagedGone(c) != 0) {
        return -1;
    }
    return JournalEnd(c);
}

int JournalFirst(ZUVOSHAREDB *pDb, std::string *pOldName, const ZUVOSHARE *pNew, bool *pDbChanged)
{
    std::vector<journal::Entry> entries;
    if (journal::ReadAll(&entries) != 0) {
        return -1;
    }
    for (journal::Entry &e : entries) {
        if (SameName(e.oldRec.name, *pOldName) || SameName(e.newRec.name, *pOldName)) {
            if (TakeUpOwn(pDb, e, pOldName, pDbChanged) != 0) {
                return -1;
            }
            continue;
        }
        const bool bName = pNew != nullptr && NameMeets(e, Str(pNew->szName));
        const bool bPath = pNew != nullptr && PathMeetsEntry(e, pNew->szPath);
        if (!bName && !bPath) {
            continue;
        }
        if (DeleteWithRecordGone(pDb, e)) {
            if (TakeUp(pDb, e, pDbChanged) != 0) {
                return -1;
            }
            continue;
        }
        return bName ? RefuseName(e, Str(pNew->szName)) : RefusePath(e, Str(pNew->szPath));
    }
    return 0;
}

} // namespace zuvo::shares::set
