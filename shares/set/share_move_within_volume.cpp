// The road of a move to another folder of the same volume, and of a new name for an encrypted share: the key
// file takes the new name, the lower folder and the share's folder are renamed, and the record is stored after
// them, so that it never names a path its data has not reached nor a name without its key file. Each step is a
// rename that the entry written before the first one lets a later run finish, deciding from what stands at the
// step's two names whether it was made.
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>

#include "platform/platform.h"
#include "shares/set/share_change_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoshares/ea.h"

namespace zuvo::shares::set {

using zuvo::platform::Log;

namespace {

// One rename of the move: the key file, the lower folder or the share's folder.
enum class Step { Key, Lower, Folder };

// Whether the step still has to be made: 1 to do, 0 done or nothing to move (a locked share may have no
// mount-point folder), -1 when what stands fits neither (logged). The first run makes every step, and its
// renames refuse what stands in their way; a take-up decides from what stands at the step's two names.
int StepLeft(ShareChange &c, Step step)
{
    std::string from;
    std::string to;
    if (step == Step::Key) {
        if (!IsEncrypted(c.pOld->flags) || Same(c.pOld->szName, c.pNew->szName)) {
            return 0;
        }
        const bool bOld = KeyFileStands(c.pOld->szName);
        const bool bNew = KeyFileStands(c.pNew->szName);
        if (!c.bTakeUp) {
            return 1; // what stands tells of an earlier run only through its entry
        }
        // The rewrap writes the new name before it removes the old one: while the old stands, it is the key.
        if (bOld || bNew) {
            return bOld ? 1 : 0;
        }
        from = c.pOld->szName;
        to = c.pNew->szName;
    } else {
        from = step == Step::Lower ? c.entry.lowerOld : c.entry.oldRec.path;
        to = step == Step::Lower ? c.entry.lowerNew : c.entry.newRec.path;
        if (from == to) {
            return 0;
        }
        const int atFrom = FolderAt(from.c_str());
        if (atFrom == 1 || (!c.bTakeUp && !(step == Step::Folder && IsEncrypted(c.pOld->flags) && atFrom == 0))) {
            return 1; // the rename itself refuses a target that holds anything, and a source that is missing
        }
        const int atTo = FolderAt(to.c_str());
        if (atFrom == 0 && atTo == 1) {
            return 0;
        }
        if (atFrom == 0 && atTo == 0 && step == Step::Folder && IsEncrypted(c.pOld->flags)) {
            return 0;
        }
    }
    Log(LOG_ERR, "%s:%d The move of share %s from %s to %s finds neither or both", __FILE_NAME__, __LINE__,
        c.entry.oldRec.name.c_str(), from.c_str(), to.c_str());
    ZUVLC_ERR_SET(ZUVO_ERR_COPY_PLACE);
    return -1;
}

int RenameStep(ShareChange &c, Step step, bool bBack)
{
    if (step == Step::Key) {
        if (!bBack) {
            return KeyFileToNewName(c);
        }
        ZUVOSHAREENC enc;
        return EncAction(ZUVO_SHARE_ENC_KEY_REWRAP, c.pOld->szName, c.pNew, 0, 0, &enc);
    }
    std::string from = step == Step::Lower ? c.entry.lowerOld : c.entry.oldRec.path;
    std::string to = step == Step::Lower ? c.entry.lowerNew : c.entry.newRec.path;
    if (bBack) {
        std::swap(from, to);
    }
    // A rename back never replaces what may have come to stand at the old name meanwhile.
    const int renamed = bBack ? ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE)
                              : ZUVLCFileRename(from.c_str(), to.c_str());
    if (renamed != 0) {
        const int err = errno;
        ZUVLC_ERR_SET(err == EROFS ? ZUVLC_ERR_READ_ONLY_FS : ZUVLC_ERR_RENAME);
        errno = err;
        Log(LOG_ERR, "%s:%d Failed to rename[%s]->[%s], errno=%m", __FILE_NAME__, __LINE__, from.c_str(), to.c_str());
        return -1;
    }
    if (step == Step::Folder) {
        ZUVOEARename(from.c_str(), to.c_str(), -1, nullptr);
    }
    return 0;
}

} // namespace

int ShareMoveWithinVolume(ShareChange &c)
{
    if (IsEncrypted(c.pOld->flags)) {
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
    if (JournalBegin(c, journal::kRoadMove) != 0) {
        return -1;
    }
    return MoveSteps(c);
}

int MoveSteps(ShareChange &c)
{
    const Step steps[] = {Step::Key, Step::Lower, Step::Folder};
    bool made[std::size(steps)] = {};
    int rc = 0;
    for (size_t i = 0; rc == 0 && i < std::size(steps); ++i) {
        const int left = StepLeft(c, steps[i]);
        if (left < 0 || (left == 1 && RenameStep(c, steps[i], false) != 0)) {
            rc = -1;
        }
        made[i] = rc == 0 && left == 1;
    }
    // The entry goes only once smb.conf names the new names: a write that fails puts the renames back.
    if (rc == 0 && StoreChanged(c, c.bPathChanged) == 0 && JournalEnd(c) == 0) {
        return 0;
    }
    if (c.bTakeUp) {
        return -1;
    }
    // The first run puts back what it renamed, last first: the record still names the old names.
    KeptError kept;
    for (size_t i = std::size(steps); i-- > 0;) {
        if (made[i] && RenameStep(c, steps[i], true) != 0) {
            // The record follows what stands, blocked, in smb.conf too: the name of the key file and the path
            // of the data; the entry tells the next change the rest.
            Log(LOG_ERR, "%s:%d The move of share %s stays for the next change to take up", __FILE_NAME__, __LINE__,
                c.szOldName);
            const bool bDataMoved = IsEncrypted(c.pOld->flags) ? made[1] : made[2];
            ZUVOSHARE at = *c.pNew;
            at.szName = made[0] || (!IsEncrypted(c.pOld->flags) && bDataMoved) ? c.pNew->szName : c.pOld->szName;
            at.szPath = bDataMoved ? c.pNew->szPath : c.pOld->szPath;
            PublishBlocked(c, &at);
            return -1;
        }
        made[i] = false;
    }
    // The record goes back once it was stored; a change that stored nothing leaves smb.conf as it was.
    if (rc != 0 || StoreOldRecord(c, false) == 0) {
        JournalEnd(c);
    }
    return -1;
}

} // namespace zuvo::shares::set
