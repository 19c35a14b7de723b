// Tells the share-to-share replication tools of a changed share: when its real folder changed (or cannot be
// compared), the old registration is removed and the share registered again under its new name and path;
// when only its automatic mounting changed, its real-time task is synchronised. Nothing is done unless the
// appliance takes part in replication, the old share has a name and all three tools are there.
// Returns 0; -1 with 0x0D00 for a NULL share, or (logged) when a tool could not be run. Exit statuses of the
// tools are theirs.
#include "services/backup/backup_internal.h"

using namespace zuvo::services::backup;

int ZUVOBackupS2SWatchedShareUpdate(const ZUVOSHARE *pOldShare, const ZUVOSHARE *pNewShare)
{
    ZUVLC_CHECK_ARG(pOldShare != nullptr, -1);
    ZUVLC_CHECK_ARG(pNewShare != nullptr, -1);
    if (!S2SSupported() || Str(pOldShare->szName)[0] == '\0' || !ToolPresent(kRmWatchedShare) ||
        !ToolPresent(kAddWatchedShare) || !ToolPresent(kSyncRealtimeTask)) {
        return 0;
    }
    if (ZUVOBackupS2SSharePathCompare(pOldShare, pNewShare) != 0) {
        if (RemoveWatchedShare(pOldShare, "0", __FILE_NAME__, __LINE__) < 0) {
            return -1;
        }
        int ret = ZUVLCProcExec(kAddWatchedShare, Str(pOldShare->szName), Str(pNewShare->szName),
                                Str(pNewShare->szPath), EncryptedFlag(pNewShare));
        if (ret < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to create S2S fake shares. shareName:[%s]  ret:[%d]",
                                __FILE_NAME__, __LINE__, Str(pNewShare->szName), ret);
            return -1;
        }
        return 0;
    }
    if ((pOldShare->flags & ZUVO_SHARE_AUTODECRYPT) != (pNewShare->flags & ZUVO_SHARE_AUTODECRYPT)) {
        int ret = ZUVLCProcExec(kSyncRealtimeTask, Str(pNewShare->szName), nullptr, nullptr, nullptr);
        if (ret < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Sync AutoMount-changed share error. shareName:[%s]  ret:[%d]",
                                __FILE_NAME__, __LINE__, Str(pNewShare->szName), ret);
            return -1;
        }
    }
    return 0;
}
