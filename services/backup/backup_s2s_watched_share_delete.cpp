// Tells the share-to-share replication tools that a share was deleted, when the appliance takes part in
// replication and the removal tool is there.
// Returns 0; -1 with 0x0D00 for a NULL share, or (logged) when the tool could not be run.
#include "services/backup/backup_internal.h"

using namespace zuvo::services::backup;

int ZUVOBackupS2SWatchedShareDelete(const ZUVOSHARE *pShare)
{
    ZUVLC_CHECK_ARG(pShare != nullptr, -1);
    if (!S2SSupported() || !ToolPresent(kRmWatchedShare)) {
        return 0;
    }
    return RemoveWatchedShare(pShare, "1", __FILE_NAME__, __LINE__) < 0 ? -1 : 0;
}
