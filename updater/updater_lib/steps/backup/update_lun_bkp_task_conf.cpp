// Turns the dest_type of every LUN-backup task from a number ("1" network, "0" local) into a word:
// "network", "internal" or "external" by the volume of the share that the task's full_path names. The file is
// changed in place, one section at a time through the safe rewrite, under the task file's lock: a copy moved
// back at the end would undo whatever the backup application wrote in between, and a section converted before
// a failure keeps its word (the conversion of a word finds nothing to do).
// Returns 0 (also without the file), -1 when the lock cannot be had or the tasks cannot be listed.
#include <cstdlib>
#include <cstring>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/lock.h"
#include "zuvocore/stat.h"
#include "zuvocore/szlist.h"
#include "zuvoshares/share.h"
#include "zuvoshares/share_lookup.h"
#include "zuvostorage/volume.h"

namespace {

using zuvo::platform::Log;

constexpr char kConf[] = "/usr/zuvo/etc/lunbkp/lunbkptask.conf";
// The lock of the task file, which the backup application takes around its own changes of it.
constexpr unsigned int kTaskLock = 0x4000000;

// The word for a local task's destination, or NULL to leave the section as it is.
const char *LocalDestType(const char *szConf, const char *szSection)
{
    char szPath[4095];
    if (ZUVLCFileGetSectionValue(szConf, szSection, "full_path", szPath, sizeof szPath) != 0) {
        Log(LOG_ERR, "%s:%d failed to get path of section \"%s\"" ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            szSection, ZUVLC_ERR_ARGS);
        return nullptr;
    }
    char *slash = std::strchr(szPath, '/');
    if (slash == nullptr) {
        Log(LOG_ERR, "%s:%d unable to get share name", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return nullptr;
    }
    *slash = '\0';
    ZUVOSHARE *pShare = nullptr;
    const char *szType = nullptr;
    VOLUME_PATH_INFO info{};
    if (ZUVOShareGet(szPath, &pShare) != 0) {
        Log(LOG_ERR, "%s:%d failed to get share, assume share is external device" ZUVLC_ERR_FMT,
            CONFIG_UPDATE_STEP_SOURCE, __LINE__, ZUVLC_ERR_ARGS);
        szType = "external";
    } else if (ZUVOVolumeRootPathParse(pShare->szPath, &info) != 0) {
        Log(LOG_ERR, "%s:%d fail to parse volume infomation" ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            ZUVLC_ERR_ARGS);
    } else if (info.kind == ZUVO_VOLUME_USB || info.kind == ZUVO_VOLUME_SATA) {
        szType = "external";
    } else if (info.kind == ZUVO_VOLUME_INTERNAL || info.kind == ZUVO_VOLUME_EUNIT) {
        szType = "internal";
    }
    ZUVOShareFree(pShare);
    return szType;
}

void ConvertSections(const char *szConf, const ZUVLSZLIST *pSections, int count)
{
    for (int i = 0; i < count; ++i) {
        const char *szSection = ZUVLCSzListGet(pSections, i);
        char szOld[1024];
        if (ZUVLCFileGetSectionValue(szConf, szSection, "dest_type", szOld, sizeof szOld) != 0) {
            Log(LOG_ERR, "%s:%d failed to get the dest type of section \"%s\"" ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE,
                __LINE__, szSection, ZUVLC_ERR_ARGS);
            continue;
        }
        // A section that an earlier run converted already holds its word: nothing is left to do there.
        if (std::strcmp(szOld, "network") == 0 || std::strcmp(szOld, "internal") == 0 ||
            std::strcmp(szOld, "external") == 0) {
            continue;
        }
        const char *szNew = nullptr;
        if (std::strcmp(szOld, "1") == 0) {
            szNew = "network";
        } else if (std::strcmp(szOld, "0") == 0) {
            szNew = LocalDestType(szConf, szSection);
        } else {
            Log(LOG_ERR, "%s:%d illegal value for dest_type", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        }
        if (szNew != nullptr && ZUVLCFileSetSectionValue(szConf, szSection, "dest_type", szNew, "\t%s=%s\n") < 0) {
            Log(LOG_ERR, "%s:%d failed to set dest loc type" ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                ZUVLC_ERR_ARGS);
        }
    }
}

} // namespace

int UpdateLunBkpTaskConf(void)
{
    if (ZUVLCFileExist(kConf) != 1) {
        return 0;
    }
    if (ZUVLCFileLock(kTaskLock | ZUVLC_LOCK_EXCLUSIVE, 300) != 0) {
        Log(LOG_ERR, "%s:%d failed to lock LUN backup config file" ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            ZUVLC_ERR_ARGS);
        return -1;
    }
    struct Unlock {
        ~Unlock() { ZUVLCFileUnlock(kTaskLock); }
    } unlock;
    ZUVLSZLIST *pSections = ZUVLCSzListAlloc(1024);
    if (pSections == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        Log(LOG_ERR, "%s:%d Failed to ZUVLCSzListAlloc, errno=0X%X", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            ZUVLCErrGet());
        return -1;
    }
    int ret = -1;
    const int count = ZUVLCFileEnumSection(kConf, &pSections);
    if (count <= 0) {
        Log(LOG_ERR, "%s:%d failed to enum LUN backup task" ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            ZUVLC_ERR_ARGS);
    } else {
        ConvertSections(kConf, pSections, count);
        ret = 0;
    }
    ZUVLCSzListFree(pSections);
    return ret;
}
