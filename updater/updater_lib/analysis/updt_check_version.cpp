#include <cstdio>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/analysis/analysis.h"
#include "updater/updater_lib/analysis/analysis_internal.h"
#include "updater/updater_lib/report/report.h"

// The version rules of an update: both releases 2 or later; outside a network installation the installed
// release at least 4.0 (older ones must go through their intermediate release first); the build rises (or,
// with allowEqual, does not fall). Returns 0 and logs the step in the update log, or -1 with *pCode 13, 20 or
// 10 (20 with the message that names the release to install first).
int UPDTCheckVersion(UPDT_SYS_INFO *pSys, UPDT_PATCH_VERSION *pPatch, int isNetInstall, int allowEqual, int *pCode)
{
    if (pSys == nullptr || pPatch == nullptr || pCode == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (pSys->majorversion < 2 || pPatch->majorversion < 2) {
        zuvo::platform::Log(LOG_ERR, "%s:%d orgMajorVersion=%d, patch version: %d", __FILE_NAME__, __LINE__,
                            pSys->majorversion, pPatch->majorversion);
        *pCode = 13;
        return -1;
    }
    if (!isNetInstall && pSys->kxoversion < 400) {
        zuvo::platform::Log(LOG_ERR, "%s:%d orgKXOVersion=%d", __FILE_NAME__, __LINE__, pSys->kxoversion);
        zuvo::updater::detail::SetUpdateMessage(pSys->kxoversion <= 200 ? "Please upgrade to KXO 2.2 first."
                                                                        : "Please upgrade to KXO 4.0 first.");
        *pCode = 20;
        return -1;
    }
    bool rises = allowEqual ? pPatch->buildnumber >= pSys->buildnumber : pPatch->buildnumber > pSys->buildnumber;
    zuvo::platform::Log(LOG_ERR, "%s:%d orgBuildNumber = %d, newBuildNumber=%d", __FILE_NAME__, __LINE__,
                        pSys->buildnumber, pPatch->buildnumber);
    if (!rises) {
        *pCode = 10;
        return -1;
    }
    char szLine[128];
    std::snprintf(szLine, sizeof szLine, "Upgrade from version %d.%d.%d.%d to version %d.%d.%d.%d", pSys->majorversion,
                  pSys->minorversion, pSys->buildphase, pSys->buildnumber, pPatch->majorversion, pPatch->minorversion,
                  pPatch->buildphase, pPatch->buildnumber);
    UPDTWriteUpdateLog(szLine);
    return 0;
}
