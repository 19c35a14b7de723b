// Turns the share list "bkp_shares" ("a,b") of every section of a backup configuration into the folder list
// "bkp_folders" ("/a:/b"). Returns 0 (also when the file does not exist), -1 at the first section that has
// neither key, with the sections before it converted.
#include <cstring>
#include <string>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/backup/backup_steps.h"
#include "zuvocore/file.h"
#include "zuvocore/stat.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"

namespace {

using zuvo::platform::Log;

// The folder list of a share list, or false when it does not fit the 4095 bytes the readers give it.
bool SharesToFolders(const char *szShares, std::string &folders)
{
    folders.clear();
    if (szShares[0] != '\0') {
        folders.push_back('/');
        for (const char *p = szShares; *p != '\0'; ++p) {
            if (*p == ',') {
                folders += ":/";
            } else {
                folders += *p;
            }
        }
    }
    return folders.size() < 4095;
}

} // namespace

int UpdateBkpConfSharesToFolders(const char *szFile)
{
    if (ZUVLCFileExist(szFile) != 1) {
        return 0;
    }
    ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(1024);
    ZUVLSZLIST *pSections = ZUVLCSzListAlloc(1024);
    int ret = 0;
    if (pHash == nullptr || pSections == nullptr) {
        Log(LOG_ERR, "%s:%d Out of memory", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        ret = -1;
    }
    const int count = ret == 0 ? ZUVLCFileEnumSection(szFile, &pSections) : 0;
    std::string folders;
    for (int i = 0; i < count && ret == 0; ++i) {
        const char *szSection = ZUVLCSzListGet(pSections, i);
        ZUVLCFileGetSection(szFile, szSection, &pHash);
        if (ZUVLCSzHashGetValue(pHash, "bkp_folders") == nullptr) {
            const char *szShares = ZUVLCSzHashGetValue(pHash, "bkp_shares");
            if (szShares == nullptr || !SharesToFolders(szShares, folders) ||
                ZUVLCSzHashSetValue(&pHash, "bkp_folders", folders.c_str()) < 0) {
                Log(LOG_ERR, "%s:%d Fail to convert bkp_share to bkp_folder in %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                    szFile);
                ret = -1;
                break;
            }
        }
        ZUVLCSzHashRemoveKey(pHash, "bkp_shares");
        ZUVLCFileSetSection(szFile, szSection, nullptr, pHash, "\t%s=\"%s\"\n");
        ZUVLCSzHashRemoveAll(pHash);
    }
    ZUVLCSzListFree(pSections);
    ZUVLCSzHashFree(pHash);
    return ret;
}
