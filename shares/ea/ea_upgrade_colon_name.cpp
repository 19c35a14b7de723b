#include <cstring>
#include <sys/stat.h>

#include "platform/race_point.h"
#include "shares/ea/ea_internal.h"
#include "zuvocore/proc.h"

// Moves the side file <dir>/@eaDir/<name>/<stream> of an older release, whose name carries a ':', to the same
// name with its last ':' turned into '@'. Only a ':' of the stream's own name counts, so that the move never
// leaves the per-file folder. Returns 0 moved, 1 the new name exists, 2 nothing to move; -1 (mv did not run).
extern "C" int EAUpgradeColonName(const char *szPath, const char *szStream)
{
    char oldPath[ZUVO_EA_MAXPATH + 1];
    if (EAPath(ZUVO_EA_TYPE_FOLDER, szPath, szStream, oldPath, sizeof(oldPath)) != 0) {
        return -1;
    }
    char newPath[ZUVO_EA_MAXPATH + 1];
    std::memcpy(newPath, oldPath, sizeof(oldPath));
    char *colon = std::strrchr(newPath, ':');
    char *slash = std::strrchr(newPath, '/');
    if (colon != nullptr && (slash == nullptr || colon > slash)) {
        *colon = '@';
    }
    struct stat st;
    if (::lstat(newPath, &st) == 0) {
        return ZUVO_EA_UPGRADE_EXISTS;
    }
    if (::lstat(oldPath, &st) != 0) {
        return ZUVO_EA_UPGRADE_NOTHING;
    }
    zuvo::platform::RacePoint(zuvo::platform::kRaceEaColonMove, newPath);
    // The per-file folder is open to every user: a link to a folder planted at the new name since it was found
    // free is replaced (-T), never taken for the folder to move the side file into.
    if (ZUVLCProcExec("/bin/mv", "-T", oldPath, newPath, nullptr) < 0) {
        return -1;
    }
    return ZUVO_EA_UPGRADE_DONE;
}
