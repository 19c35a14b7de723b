/*
 * Turns the update's VERSION file into the typed record that the later checks compare and do
 * arithmetic on. The file itself is tested first, then the model, then the remaining keys as text,
 * and the text becomes numbers once every key is present. CheckPackageSize passes *pCode on as the
 * run's exit code, so the order of these steps decides which code is reported when several things
 * are wrong.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/analysis/analysis.h"
#include "updater/updater_lib/analysis/analysis_internal.h"
#include "zuvocore/file.h"

// Reads "VERSION" of the update directory szDir into *pVer. Returns 0, or -1 with *pCode 7 (the file is not a
// readable non-empty regular file, or a value is missing or bad) or 9 (no model); -1 without a code for a NULL
// argument.
int UPDTGetPatchVersionInfo(const char *szDir, UPDT_PATCH_VERSION *pVer, int *pCode)
{
    if (szDir == nullptr || pVer == nullptr || pCode == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    *pVer = UPDT_PATCH_VERSION{};
    char szFile[512];
    std::snprintf(szFile, sizeof szFile, "%s/%s", szDir, "VERSION");
    struct stat st;
    if (stat(szFile, &st) != 0 || st.st_size <= 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IRUSR) == 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d the file [%s]", __FILE_NAME__, __LINE__, szFile);
        *pCode = 7;
        return -1;
    }
    // The model is read ahead of the version keys: a file that lacks both gives 9, not 7.
    char szUnique[33] = {};
    if (ZUVLCFileGetKeyValue(szFile, "unique", szUnique, sizeof szUnique, 0) <= 0) {
        *pCode = 9;
        return -1;
    }
    // The buffer sizes are limits on the input: four characters for major and minor, eight for the
    // build. A longer value counts as missing, which keeps the int casts and the product below in
    // range (at most 9999 * 100 + 99).
    char szMajor[5] = {};
    char szMinor[5] = {};
    char szPhase[17] = {};
    char szBuild[9] = {};
    char szExtract[128] = {};
    char szPackage[128] = {};
    char szIndexdb[128] = {};
    const zuvo::updater::detail::VersionKey keys[] = {
        {"majorversion", szMajor, sizeof szMajor, "Fail to read new major version"},
        {"minorversion", szMinor, sizeof szMinor, "Fail to read new minor version"},
        {"buildphase", szPhase, sizeof szPhase, "Fail to read new build phase"},
        {"buildnumber", szBuild, sizeof szBuild, "Fail to read new build number"},
        {"extractsize", szExtract, sizeof szExtract, "Fail to get patch size"},
        {"packageextractsize", szPackage, sizeof szPackage, "Fail to get package size"},
        {"indexdbextractsize", szIndexdb, sizeof szIndexdb, "Fail to get indexdb size"},
    };
    if (auto missing = zuvo::updater::detail::ReadVersionKeys(szFile, keys)) {
        zuvo::platform::Log(LOG_ERR, "%s:%d %s", __FILE_NAME__, __LINE__, missing->what);
        *pCode = 7;
        return -1;
    }
    std::snprintf(pVer->unique, sizeof pVer->unique, "%s", szUnique);
    pVer->majorversion = static_cast<int>(std::strtol(szMajor, nullptr, 10));
    pVer->minorversion = static_cast<int>(std::strtol(szMinor, nullptr, 10));
    pVer->buildphase = static_cast<int>(std::strtol(szPhase, nullptr, 10));
    pVer->buildnumber = static_cast<int>(std::strtol(szBuild, nullptr, 10));
    // Version 4.1 gives 401. The remainder keeps a large minor number from spilling into the major
    // part: 4.123 gives 423, not 523.
    pVer->kxoversion = pVer->majorversion * 100 + pVer->minorversion % 100;
    pVer->extractsize = std::strtoll(szExtract, nullptr, 10);
    pVer->packageextractsize = std::strtoll(szPackage, nullptr, 10);
    pVer->indexdbextractsize = std::strtoll(szIndexdb, nullptr, 10);

    // strtol gives 0 for text that is not a number, so a build of "abc" ends here, as does major 0
    // (0.5 gives 5). Major 1 gives at least 100 and passes; UPDTCheckVersion turns it down with
    // 13.
    if (pVer->buildnumber == 0 || pVer->kxoversion <= 99) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad buildnumber or version of patch in [%s]: %s, %s, %s", __FILE_NAME__,
                            __LINE__, szFile, szBuild, szMajor, szMinor);
        *pCode = 7;
        return -1;
    }
    return 0;
}
