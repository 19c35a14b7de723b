// Drops the "max protocol" limit from the [global] section of one smb.conf file, so that the file service
// offers the newer protocol versions. Returns 0 when the section holds no such key afterwards (a file
// without it is not rewritten); -1 when the section is missing or empty, or the rewrite failed (logged).
#include <memory>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/samba/samba_steps.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"

int RemoveSmbConfMaxProtocol(const char *szFile)
{
    using zuvo::platform::Log;
    constexpr char kKey[] = "max protocol";
    zuvo::updater::steps::UniqueSzHash hash(ZUVLCSzHashAlloc(1024));
    if (!hash) {
        Log(LOG_ERR, "%s:%d Failed to alloc hash, (%m)" ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            ZUVLC_ERR_ARGS);
        return -1;
    }
    ZUVLSZHASH *raw = hash.release();
    const int n = ZUVLCFileGetSection(szFile, "global", &raw);
    hash.reset(raw);
    if (n < 1) {
        Log(LOG_ERR, "%s:%d ZUVLCFileGetSection(%s, %s) fail (%m)" ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            szFile, "global", ZUVLC_ERR_ARGS);
        return -1;
    }
    if (ZUVLCSzHashGetValue(hash.get(), kKey) == nullptr) {
        return 0;
    }
    if (ZUVLCSzHashRemoveKey(hash.get(), kKey) == nullptr) {
        Log(LOG_ERR, "%s:%d Fail to ZUVLCSzHashRemoveKey(%s) for [%s = %s]" ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE,
            __LINE__, kKey, "smb2", szFile, ZUVLC_ERR_ARGS);
        return -1;
    }
    if (ZUVLCFileSetSection(szFile, "global", "global", hash.get(), "\t%s=%s\n") != 1) {
        Log(LOG_ERR, "%s:%d ZUVLCFileSetSection(%s, %s) fail" ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            szFile, "global", ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}
