// The road of a move to another volume. The data (a plain share's folder, or a locked share's lower folder) is
// copied to a private name in "@tmp" of the target volume while the old record, blocked, names the old folder;
// the whole copy is then put in place, the record stored blocked at the new path (smb.conf too), and only then
// does the old folder go. The entry written before the first step names the copy's private name, so that a
// later run finishes the move, or undoes it while the copy was not whole, from what stands there.
#include <cstring>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "shares/copy/copy_internal.h"
#include "shares/set/share_change_internal.h"
#include "zuvocore/err.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/share_move.h"

namespace zuvo::shares::set {

namespace {

using zuvo::platform::Log;

// The folder whose data moves, and where it goes: a locked share keeps its data in its lower folder.
const std::string &From(const ShareChange &c)
{
    return IsEncrypted(c.pOld->flags) ? c.entry.lowerOld : c.entry.oldRec.path;
}

const std::string &To(const ShareChange &c)
{
    return IsEncrypted(c.pOld->flags) ? c.entry.lowerNew : c.entry.newRec.path;
}

} // namespace

int ShareMoveAcrossVolumes(ShareChange &c)
{
    const bool bEncrypted = IsEncrypted(c.pOld->flags);
    if (bEncrypted) {
        ZUVOSHAREENC encOld;
        ZUVOSHAREENC encNew;
        if (EncAction(ZUVO_SHARE_ENC_PATH_GET, nullptr, c.pOld, 0, 0, &encOld) != 0 ||
            EncAction(ZUVO_SHARE_ENC_PATH_GET, nullptr, c.pNew, 0, 0, &encNew) != 0) {
            Log(LOG_ERR, "%s:%d get encpath [%s] failed.", __FILE_NAME__, __LINE__, c.szNewPath);
            return -1;
        }
        c.entry.lowerOld = encOld.szEncPath;
        c.entry.lowerNew = encNew.szEncPath;
    }
    const std::string to = bEncrypted ? c.entry.lowerNew : std::string(c.szNewPath);
    // A move begins only onto a target that holds nothing: whatever stands there is someone's data.
    using zuvo::shares::copy::FolderEmptiness;
    using zuvo::shares::copy::HoldsNothing;
    const bool bTaken =
        !HoldsNothing(FolderEmptiness(to.c_str())) || (bEncrypted && !HoldsNothing(FolderEmptiness(c.szNewPath)));
    if (bTaken) {
        Log(LOG_ERR, "%s:%d Failed to clean share at path : %s, zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__,
            to.c_str(), static_cast<unsigned>(ZUVO_ERR_COPY_CLEAN));
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_CLEAN);
        return -1;
    }
    c.entry.staged = PrivateStagedName(to.c_str(), "move");
    if (c.entry.staged.empty()) {
        Log(LOG_ERR, "%s:%d Illegal path new:[%s]", __FILE_NAME__, __LINE__, to.c_str());
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (JournalBegin(c, journal::kRoadMoveAcross) != 0) {
        return -1;
    }
    if (BlockWhileDataChanges(c) != 0) {
        JournalEnd(c);
        return -1;
    }
    return MoveAcrossSteps(c, MoveStage::Copy);
}

int MoveAcrossSteps(ShareChange &c, MoveStage from)
{
    const char *szFrom = From(c).c_str();
    const char *szTo = To(c).c_str();
    const char *szStaged = c.entry.staged.c_str();
    if (from == MoveStage::Copy) {
        // A partial copy of an earlier run goes: the name is this change's own.
        if (FolderAt(szStaged) != 0 && zuvo::shares::copy::RemoveShareDir(szStaged) != 0) {
            UndoFirstRunFailure(c, MoveAcrossUndo);
            return -1;
        }
        if (CopyWhole(c, szFrom, szStaged) != 0 || journal::Mark(c.entry, "copied") != 0) {
            UndoFirstRunFailure(c, MoveAcrossUndo);
            return -1;
        }
        from = MoveStage::Place;
    }
    const bool bRenamed = !Same(c.pOld->szName, c.pNew->szName);
    if (from == MoveStage::Place) {
        // The key file takes the new name before the record does, so that a record never names a share whose
        // key file is not under its name.
        if (IsEncrypted(c.pOld->flags) && bRenamed && !c.entry.Passed("key")) {
            if (KeyFileToNewName(c) != 0 || journal::Mark(c.entry, "key") != 0) {
                UndoFirstRunFailure(c, MoveAcrossUndo);
                return -1;
            }
        }
        // The ACL goes onto the copy while it lies in its private folder, and travels with it.
        zuvo::shares::copy::CopyAcl(szFrom, szStaged);
        if (PlaceCopy(szStaged, szTo) != 0) {
            UndoFirstRunFailure(c, MoveAcrossUndo);
            return -1;
        }
    }
    // A locked share's path is the empty folder its view is mounted on.
    if (IsEncrypted(c.pOld->flags) && FolderAt(c.szNewPath) == 0 && ::mkdir(c.szNewPath, 0777) != 0) {
        Log(LOG_ERR, "%s:%d Failed to mkdir , path=%s", __FILE_NAME__, __LINE__, c.szNewPath);
    }
    // The record names the whole copy, in smb.conf too, before the old folder goes: a removal that stops
    // part-way leaves the record at the data, and the entry names the remains.
    if (StoreEntryRecordBlocked(c, c.pNew) != 0 || ZUVOShareDBDump(c.pDb) != 0) {
        if (!c.bTakeUp) {
            // The old folder is whole: the placed copy, which this change made where nothing stood, goes.
            KeptError kept;
            if (journal::Mark(c.entry, "placed") == 0 && journal::Mark(c.entry, "undoing") == 0 &&
                zuvo::shares::copy::RemoveShareDir(szTo) == 0 &&
                (!IsEncrypted(c.pOld->flags) || FolderAt(c.szNewPath) != 1 || ::rmdir(c.szNewPath) == 0)) {
                MoveAcrossUndo(c);
            }
        }
        return -1;
    }
    // smb.conf names the copy now, and the move goes on: file services that did not read it again serve the
    // old record, blocked too, until they find smb.conf new by its time stamp.
    if (FileServicesReread() != 0) {
        Log(LOG_ERR, "%s:%d The file services did not reread smb.conf: share %s moves on to %s all the same",
            __FILE_NAME__, __LINE__, c.pNew->szName, c.szNewPath);
    }
    if (FolderAt(szFrom) != 0 && zuvo::shares::copy::RemoveShareDir(szFrom) != 0) {
        Log(LOG_ERR, "%s:%d Failed to remove the dir which path=%s and type=[0]", __FILE_NAME__, __LINE__, szFrom);
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    // The empty mount-point folder goes; a removal that failed for a moment is tried once more.
    if (IsEncrypted(c.pOld->flags) && FolderAt(c.szOldPath) == 1 && ::rmdir(c.szOldPath) != 0 &&
        ::rmdir(c.szOldPath) != 0) {
        Log(LOG_ERR, "%s:%d Failed to remove the dir which path=%s and type=[0]", __FILE_NAME__, __LINE__,
            c.szOldPath);
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    if (StoreChanged(c, true) != 0) {
        return -1;
    }
    return JournalEnd(c);
}

} // namespace zuvo::shares::set
