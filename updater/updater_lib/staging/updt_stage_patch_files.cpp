#include "updater/updater_lib/staging/staging.h"

// Stage C's file work in the order the new system depends on: without its root file system nothing else of
// the update is of use, so a failed archive stops the stage before anything more is staged or copied.
// Returns 0, or -1 when the archive could not be staged.
int UPDTStagePatchFiles(int fDecompress, const UPDT_PATCH_VERSION *pVer)
{
    if (UPDTStageArchive(fDecompress, pVer) != 0) {
        return -1;
    }
    UPDTStagePackages();
    UPDTSystemMigrationCopy();
    return 0;
}
