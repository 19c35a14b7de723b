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

// Stores the old record again, as it was read before the change's first step, and drops the entry.
int OldRecordBack(ShareChange &c)
{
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

// A move across volumes. Evidence: the steps the entry marks passed (an undo begun is taken up as an undo), and what stands at the private copy and
// at the target (the lower folders for a locked share).
int TakeUpMoveAcross(ShareChange &c)
{
    if (!c.entry.Passed("copied") || c.entry.Passed("undoing")) {
        return MoveAcrossUndo(c); // the copy may be partial; the old folder is whole
    }
    const bool bEncrypted = IsEncrypted(c.pOld->flags);
    const std::string &to = bEncrypted ? c.entry.lowerNew : c.entry.newRec.path;
    const int staged = FolderAt(c.entry.staged.c_str());
    const int target = zuvo::shares::copy::FolderEmptiness(to.c_str());
    if (staged == 1 && target != 0) {
        return MoveAcrossSteps(c, MoveStage::Place); // the whole copy waits at its private name
    }
    if (staged == 0 && target == 0) {
        return MoveAcrossSteps(c, MoveStage::Store); // the copy took the target: its private name is gone
    }
    return Disagree(c.entry, c.entry.staged, to);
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
// at the share path, at its lower folder and at the parked name the entry gave its folder. While the folder stands and its
// encryption was not touched, the delete is undone: the record is stored again. Otherwise it is finished: the
// record goes, the encryption and the folder too, the parked folder (this delete's own name) removed here.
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
        journal::Remove(e);
        return 0;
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
    journal::Remove(e);
    return 0;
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
            rc = MoveSteps(c); // each rename decides from what stands at its two names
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

} // namespace

int MoveAcrossUndo(ShareChange &c)
{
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

int EncryptUndo(ShareChange &c)
{
    const char *szPath = c.entry.oldRec.path.c_str();
    if (zuvo::platform::IsMountPoint(szPath)) {
        ZUVOSHARE *pMounted = journal::ShareOf(c.entry.newRec);
        if (pMounted != nullptr) {
            LockView(pMounted);
        }
        ZUVOShareFree(pMounted);
    }
    // The clear backup takes the path again first, where the folder the view was mounted on is empty (anything
    // in it would be someone's data); where it cannot, the record names it there, blocked, in smb.conf too, and
    // the entry stays for the next run.
    if (FolderAt(c.entry.backup.c_str()) == 1) {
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
            return -1;
        }
        ZUVOEARename(c.entry.backup.c_str(), szPath, -1, nullptr);
    } else if (FolderAt(szPath) != 1 || zuvo::platform::IsMountPoint(szPath)) {
        return Disagree(c.entry, c.entry.backup, szPath);
    }
    // The lower folder did not stand before this encryption made it: what it holds is a partial copy. While it
    // stands the entry stays, naming it.
    if (StoreOldRecord(c, false) != 0 || (FolderAt(c.entry.lowerNew.c_str()) != 0 &&
                                          zuvo::shares::copy::RemoveShareDir(c.entry.lowerNew.c_str()) != 0)) {
        return -1;
    }
    return JournalEnd(c);
}

int FailUndoing(ShareChange &c, int (*undo)(ShareChange &))
{
    // The entry tells first that the change is being undone: an undo cut short is then taken up as an undo,
    // never finished from what its first steps left. Without that mark a change whose copy was marked whole
    // is left for the next run to finish; one whose copy was not is undone by a take-up too.
    if (!c.bTakeUp) {
        KeptError kept;
        if (journal::Mark(c.entry, "undoing") == 0 || !c.entry.Passed("copied")) {
            undo(c);
        }
    }
    return -1;
}

int DecryptUndo(ShareChange &c)
{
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
        const bool bOwn = SameName(e.oldRec.name, *pOldName) || SameName(e.newRec.name, *pOldName);
        if (bOwn) {
            if (TakeUp(pDb, e, pDbChanged) != 0) {
                return -1;
            }
            // The share has the name the take-up left it: the new one once the change was finished.
            ZUVOSHARE *pFound = nullptr;
            if (!SameName(e.oldRec.name, e.newRec.name) && ZUVOShareDBGet(pDb, e.newRec.name.c_str(), &pFound) == 0) {
                *pOldName = e.newRec.name;
            } else if (ZUVOShareDBGet(pDb, e.oldRec.name.c_str(), &pFound) == 0) {
                *pOldName = e.oldRec.name;
            }
            ZUVOShareFree(pFound);
            continue;
        }
        if (pNew != nullptr && (SameName(e.oldRec.name, Str(pNew->szName)) || SameName(e.newRec.name, Str(pNew->szName)))) {
            Log(LOG_ERR, "%s:%d The name %s is taken by a change of share %s that did not end", __FILE_NAME__,
                __LINE__, Str(pNew->szName), e.oldRec.name.c_str());
            ZUVLC_ERR_SET(ZUVO_ERR_SHARE_EXISTS);
            return -1;
        }
        for (const std::string &path : e.Paths()) {
            if (pNew != nullptr && PathMeets(path, pNew->szPath)) {
                Log(LOG_ERR, "%s:%d %s is taken by a change of share %s that did not end", __FILE_NAME__, __LINE__,
                    Str(pNew->szPath), e.oldRec.name.c_str());
                ZUVLC_ERR_SET(ZUVO_ERR_COPY_CLEAN);
                return -1;
            }
        }
    }
    return 0;
}

} // namespace zuvo::shares::set
