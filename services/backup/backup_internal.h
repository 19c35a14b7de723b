// What the backup services share: the replication tools, the setting that turns them on, and how they run.
#pragma once

#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/file.h"
#include "zuvocore/proc.h"
#include "zuvocore/stat.h"
#include "zuvoservices/backup.h"

namespace zuvo::services::backup {

inline constexpr char kRmWatchedShare[] = "/usr/zuvo/bin/s2s_rmWatchedShare";
inline constexpr char kAddWatchedShare[] = "/usr/zuvo/bin/s2s_addWatchedShare";
inline constexpr char kSyncRealtimeTask[] = "/usr/zuvo/bin/s2s_syncShareRealtimeTask";

// Whether the appliance takes part in share-to-share replication.
inline bool S2SSupported()
{
    return ZUVLCFileCheckKeyValue("/etc.defaults/zuvoinfo.conf", "support_s2s", "yes", 0) == 1;
}

// A tool of the replication is run only when it is there as a regular file.
inline bool ToolPresent(const char *szTool)
{
    struct stat st;
    return stat(szTool, &st) == 0 && S_ISREG(st.st_mode);
}

// A text of a share record, "" for none (a record built by hand may leave one NULL).
inline const char *Str(const char *sz)
{
    return sz != nullptr ? sz : "";
}

inline const char *EncryptedFlag(const ZUVOSHARE *pShare)
{
    return (pShare->flags & ZUVO_SHARE_ENC_MOUNTED) ? "1" : "0";
}

// Unregisters a share from the replication: its name, its path, whether it is encrypted, and whether the
// share itself is gone ("1") or only moves ("0"). The tool's result (below 0 when it could not be run; its
// exit status is the tool's business), logged when it could not be run.
inline int RemoveWatchedShare(const ZUVOSHARE *pShare, const char *szDeleted, const char *szFile, int line)
{
    int ret = ZUVLCProcExec(kRmWatchedShare, Str(pShare->szName), Str(pShare->szPath), EncryptedFlag(pShare),
                            szDeleted);
    if (ret < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to remove S2S fake shares. shareName:[%s]  ret:[%d]", szFile,
                            line, Str(pShare->szName), ret);
    }
    return ret;
}

} // namespace zuvo::services::backup
