#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/analysis/analysis.h"
#include "updater/updater_lib/analysis/analysis_internal.h"
#include "zuvostorage/fs.h"

// Mounts the system device szDev at szDir, making the directory first. A device already mounted there is
// left as it is. Both names go to the tools as single arguments. Returns 0, or the non-zero exit status of the
// command that failed (-1 when it could not be run).
int UPDTMountRootPartition(const char *szDev, const char *szDir)
{
    if (szDev == nullptr || szDir == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    int status = zuvo::updater::detail::RunArgv({"/bin/mkdir", "-p", szDir});
    if (status != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d fail to make directory :%s", __FILE_NAME__, __LINE__, szDir);
        return status;
    }
    FS_INFO *pInfo = nullptr;
    if (FSInfoGet(szDir, &pInfo) > 0 && pInfo != nullptr && std::strcmp(pInfo->szDevice, szDev) == 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d already mounted. dev=%s, path=%s", __FILE_NAME__, __LINE__, szDev, szDir);
        FSInfoFree(pInfo);
        return 0;
    }
    if (pInfo != nullptr) {
        FSInfoFree(pInfo);
    }
    status = zuvo::updater::detail::RunArgv({"/bin/mount", szDev, szDir});
    if (status != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d mount root partition failed. devPath=%s, path=%s", __FILE_NAME__, __LINE__,
                            szDev, szDir);
    }
    return status;
}
