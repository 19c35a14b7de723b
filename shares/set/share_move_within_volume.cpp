// The road of a move to another folder of the same volume, and of a new name for an encrypted share: the key
// file takes the new name, the lower folder and the share's folder are renamed, and the record is stored after
// them, so that it never names a path its data has not reached nor a name without its key file. Each step is a
// rename that the entry written before the first one lets a later run finish, or undo once the entry marks the
// renames going back (share_take_up.cpp).
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <utility>

#include "platform/platform.h"
#include "shares/set/share_change_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoshares/ea.h"

namespace zuvo::shares::set {

using zuvo::platform::Log;

std::pair<std::string, std::string> MoveNamesOf(const ShareChange &c, MoveStep step)
{
    if (step == MoveStep::Key) {
        return IsEncrypted(c.pOld->flags) ? std::pair<std::string, std::string>{c.pOld->szName, c.pNew->szName}
                                          : std::pair<std::string, std::string>{};
    }
    if (step == MoveStep::Lower) {
        return {c.entry.lowerOld, c.entry.lowerNew};
    }
    return {c.entry.oldRec.path, c.entry.newRec.path};
}

int MoveRename(ShareChange &c, MoveStep step, bool bBack)
{
    if (step == MoveStep::Key) {
        if (!bBack) {
            return KeyFileToNewName(c);
        }
        ZUVOSHAREENC enc;
        return EncAction(ZUVO_SHARE_ENC_KEY_REWRAP, c.pOld->szName, c.pNew, 0, 0, &enc);
    }
    auto [from, to] = MoveNamesOf(c, step);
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
    if (step == MoveStep::Folder) {
        ZUVOEARename(from.c_str(), to.c_str(), -1, nullptr);
    }
    return 0;
}

namespace {

// Whether the first run has the rename to make: 1, 0 where it moves nothing, -1 logged. Its renames refuse what
// stands in their way; what stands tells of an earlier run only through its entry. A locked share may have no
// mount-point folder to move: what stands at its new path decides then, as for a take-up.
int StepToMake(ShareChange &c, MoveStep step)
{
    const auto [from, to] = MoveNamesOf(c, step);
    if (from == to) {
        return 0;
    }
    if (step == MoveStep::Folder && IsEncrypted(c.pOld->flags) && FolderAt(from.c_str()) == 0) {
        return MoveStepLeft(c, step, false);
    }
    return 1;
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
    const MoveStep steps[] = {MoveStep::Key, MoveStep::Lower, MoveStep::Folder};
    bool made[std::size(steps)] = {};
    int rc = 0;
    for (size_t i = 0; rc == 0 && i < std::size(steps); ++i) {
        const int left = c.bTakeUp ? MoveStepLeft(c, steps[i], false) : StepToMake(c, steps[i]);
        if (left < 0 || (left == 1 && MoveRename(c, steps[i], false) != 0)) {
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
    // The entry tells first that the renames go back: a later run then takes the move up as an undo, and never
    // makes a move this run reports failed. A mark that cannot be written still lets them go back, so that the
    // data stays where smb.conf names it.
    KeptError kept;
    if (made[0] || made[1] || made[2]) {
        journal::Mark(c.entry, "undoing");
    }
    // The first run puts back what it renamed, last first: the record still names the old names.
    for (size_t i = std::size(steps); i-- > 0;) {
        if (made[i] && MoveRename(c, steps[i], true) != 0) {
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
