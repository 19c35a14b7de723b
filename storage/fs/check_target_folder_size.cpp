// Whether a folder fits into the free space of the file system of a target path. Returns 1 when the folder
// (base/middle/name, or base/name without a middle path) is larger than the target's available bytes, 0 when
// it fits, -1 for missing arguments or a folder path longer than 1023 bytes (a cut path would measure
// another folder).
#include <cstdio>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/fs.h"
#include "zuvostorage/fs_util.h"

extern "C" int CheckTargetFolderSize(const char *szName, const char *szMiddle, const char *szBase,
                                     const char *szTarget)
{
    if (szName == nullptr || *szName == '\0' || szBase == nullptr || *szBase == '\0' || szTarget == nullptr ||
        *szTarget == '\0') {
        zuvo::platform::Log(LOG_ERR, "%s(%d) Bad parameters.", "CheckTargetFolderSize", __LINE__);
        return -1;
    }
    char szPath[1024];
    int n = szMiddle != nullptr ? std::snprintf(szPath, sizeof szPath, "%s/%s/%s", szBase, szMiddle, szName)
                                : std::snprintf(szPath, sizeof szPath, "%s/%s", szBase, szName);
    if (n < 0 || static_cast<size_t>(n) >= sizeof szPath) {
        zuvo::platform::Log(LOG_ERR, "%s(%d) Bad parameters.", "CheckTargetFolderSize", __LINE__);
        return -1;
    }
    return ZUVOFSGetFullDirSize(szPath) > ZUVOFSGetFSAvailSize(szTarget) ? 1 : 0;
}
