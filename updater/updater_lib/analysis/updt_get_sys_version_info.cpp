/*
 * Builds the version record of an installed system, either the running one at "/" or the one
 * mounted from the disks, out of two files below the given root. The values are collected in local
 * buffers and reach the caller's record only when both files have yielded every key.
 * CheckPackageSize uses the code of a failure for the running system, while for the system on the
 * disks both callers take any failure to mean that none is installed.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/analysis/analysis.h"
#include "updater/updater_lib/analysis/analysis_internal.h"
#include "zuvocore/file.h"

// Reads the model of the system under szRoot from its "/etc.defaults/zuvoinfo.conf" and its version from its
// "/etc.defaults/VERSION". Returns 0, or -1 with *pCode 8 (model) or 6 (a missing or bad version); -1 without a
// code for a NULL argument.
int UPDTGetSysVersionInfo(const char *szRoot, UPDT_SYS_INFO *pInfo, int *pCode)
{
    if (szRoot == nullptr || pInfo == nullptr || pCode == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    // With the root "/" the path becomes "///etc.defaults/VERSION"; repeated slashes count as one,
    // so both roots work without a special case.
    char szInfoFile[128];
    char szVersionFile[128];
    std::snprintf(szInfoFile, sizeof szInfoFile, "%s/%s", szRoot, "/etc.defaults/zuvoinfo.conf");
    std::snprintf(szVersionFile, sizeof szVersionFile, "%s/%s", szRoot, "/etc.defaults/VERSION");

    char szUnique[33] = {};
    if (ZUVLCFileGetKeyValue(szInfoFile, "unique", szUnique, sizeof szUnique, 0) <= 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d fail to read company in %s", __FILE_NAME__, __LINE__, szInfoFile);
        *pCode = 8;
        return -1;
    }
    char szMajor[5] = {};
    char szMinor[5] = {};
    char szPhase[17] = {};
    char szBuild[9] = {};
    // Here the last field is only the noun that the log line below puts after "fail to read",
    // unlike the full sentences in the update's reader.
    const zuvo::updater::detail::VersionKey keys[] = {
        {"majorversion", szMajor, sizeof szMajor, "major version"},
        {"minorversion", szMinor, sizeof szMinor, "minor version"},
        {"buildphase", szPhase, sizeof szPhase, "buildphase"},
        {"buildnumber", szBuild, sizeof szBuild, "buildnumber"},
    };
    if (auto missing = zuvo::updater::detail::ReadVersionKeys(szVersionFile, keys)) {
        zuvo::platform::Log(LOG_ERR, "%s:%d fail to read %s in %s", __FILE_NAME__, __LINE__, missing->what,
                            szVersionFile);
        *pCode = 6;
        return -1;
    }
    // Nothing is written to *pInfo before this point, so after a missing key the record is still
    // as the caller zero-filled it.
    pInfo->majorversion = static_cast<int>(std::strtol(szMajor, nullptr, 10));
    pInfo->minorversion = static_cast<int>(std::strtol(szMinor, nullptr, 10));
    // Must be the same formula as for the update's version; 3.2 gives 302, which UPDTCheckVersion
    // holds against its limit of 400.
    pInfo->kxoversion = pInfo->majorversion * 100 + pInfo->minorversion % 100;
    pInfo->buildnumber = static_cast<int>(std::strtol(szBuild, nullptr, 10));
    pInfo->buildphase = static_cast<int>(std::strtol(szPhase, nullptr, 10));
    std::snprintf(pInfo->unique, sizeof pInfo->unique, "%s", szUnique);

    // The record is already filled when this test fails, so callers must go by the return value
    // and not by its contents.
    if (pInfo->buildnumber == 0 || pInfo->kxoversion <= 99) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad buildnumber or version of system in [%s]: %s, %s, %s", __FILE_NAME__,
                            __LINE__, szRoot, szBuild, szMajor, szMinor);
        *pCode = 6;
        return -1;
    }
    return 0;
}
