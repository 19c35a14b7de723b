// Gives a space's snapshot-origin target the size of szUnderDev: a new table is loaded, then the target is
// suspended and resumed to take it. Returns 0 (also for a space without a target), -1 at the first command
// that fails (the later ones are not run; nothing is rolled back).
#include "storage/snapshot/snapshot_internal.h"

extern "C" int ZUVOSnapshotOriginResize(SPACE_INFO *pSpace, const char *szUnderDev)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (pSpace == nullptr || szUnderDev == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (pSpace->szSnapshotOrgDev[0] == '\0') {
        return 0;
    }
    char *szName = ZUVOSnapshotOriginNameGet(pSpace->szReference);
    if (szName == nullptr) {
        Log(LOG_ERR, "%s:%d Can't parse Volume %s\n", __FILE_NAME__, __LINE__, pSpace->szReference);
        return -1;
    }
    long long sectors = ZUVOSnapshotOriginSectorsGet(szUnderDev);
    std::string table = SnapOriginTable(sectors, szUnderDev);
    const std::string name = szName;
    ZUVOSnapshotOriginStrFree(szName);
    struct Step {
        const char *sub;
        const char *table;
        std::string text;
    } steps[] = {
        {"reload", table.c_str(),
         "echo 0 " + std::to_string(sectors) + " snapshot-origin " + szUnderDev + " | dmsetup reload " + name +
             " 2>&1 > /dev/null"},
        {"suspend", nullptr, "dmsetup suspend " + name + "  2>&1 > /dev/null"},
        {"resume", nullptr, "dmsetup resume " + name + "  2>&1 > /dev/null"},
    };
    for (const Step &s : steps) {
        bool bad = s.table != nullptr && *s.table == '\0';
        if (bad || SnapOriginDmRun(s.sub, name.c_str(), s.table) != 0) {
            Log(LOG_ERR, "%s:%d Update size of snapshot-origin of %s fail\n", __FILE_NAME__, __LINE__,
                pSpace->szSnapshotOrgDev);
            Log(LOG_ERR, "%s:%d  in executing: %s\n", __FILE_NAME__, __LINE__, s.text.c_str());
            return -1;
        }
    }
    return 0;
}
