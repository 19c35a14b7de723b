// Turns the dest_type of every LUN-backup task from a number ("1" network, "0" local) into a word:
// "network", "internal" or "external" by the volume of the share that the task's full_path names. The file
// is changed as a copy that replaces it at the end, so that a failure part-way leaves it as it was.
// Returns 0 (also without the file), -1 when the copy, the listing of its tasks or the move back fails.
#include <cstdlib>
#include <cstring>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/proc.h"
#include "zuvocore/stat.h"
#include "zuvocore/szlist.h"
#include "zuvoshares/share.h"
#include "zuvoshares/share_lookup.h"
#include "zuvostorage/volume.h"

namespace {

using zuvo::platform::Log;

constexpr char kConf[] = "/usr/zuvo/etc/lunbkp/lunbkptask.conf";

// The word for a local task's destination, or NULL to leave the section as it is.
const char *LocalDestType(const char *szCopy, const char *szSection)
{
    char szPath[4095];
    if (ZUVLCFileGetSectionValue(szCopy, szSection, "full_path", szPath, sizeof szPath) != 0) {
        Log(LOG_ERR, "%s:%d failed to get path of section \"%s\"" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, szSection,
            ZUVLC_ERR_ARGS);
        return nullptr;
    }
    char *slash = std::strchr(szPath, '/');
    if (slash == nullptr) {
        Log(LOG_ERR, "%s:%d unable to get share name", __FILE_NAME__, __LINE__);
        return nullptr;
    }
    *slash = '\0';
    ZUVOSHARE *pShare = nullptr;
    const char *szType = nullptr;
    VOLUME_PATH_INFO info{};
    if (ZUVOShareGet(szPath, &pShare) != 0) {
        Log(LOG_ERR, "%s:%d failed to get share, assume share is external device" ZUVLC_ERR_FMT, __FILE_NAME__,
            __LINE__, ZUVLC_ERR_ARGS);
        szType = "external";
    } else if (ZUVOVolumeRootPathParse(pShare->szPath, &info) != 0) {
        Log(LOG_ERR, "%s:%d fail to parse volume infomation" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
    } else if (info.kind == ZUVO_VOLUME_USB || info.kind == ZUVO_VOLUME_SATA) {
        szType = "external";
    } else if (info.kind == ZUVO_VOLUME_INTERNAL || info.kind == ZUVO_VOLUME_EUNIT) {
        szType = "internal";
    }
    ZUVOShareFree(pShare);
    return szType;
}

void ConvertSections(const char *szCopy, const ZUVLSZLIST *pSections, int count)
{
    for (int i = 0; i < count; ++i) {
        const char *szSection = ZUVLCSzListGet(pSections, i);
        char szOld[1024];
        if (ZUVLCFileGetSectionValue(szCopy, szSection, "dest_type", szOld, sizeof szOld) != 0) {
            Log(LOG_ERR, "%s:%d failed to get the dest type of section \"%s\"" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                szSection, ZUVLC_ERR_ARGS);
            continue;
        }
        const char *szNew = nullptr;
        if (std::strcmp(szOld, "1") == 0) {
            szNew = "network";
        } else if (std::strcmp(szOld, "0") == 0) {
            szNew = LocalDestType(szCopy, szSection);
        } else {
            Log(LOG_ERR, "%s:%d illegal value for dest_type", __FILE_NAME__, __LINE__);
        }
        if (szNew != nullptr && ZUVLCFileSetSectionValue(szCopy, szSection, "dest_type", szNew, "\t%s=%s\n") < 0) {
            Log(LOG_ERR, "%s:%d failed to set dest loc type" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        }
    }
}

} // namespace

int UpdateLunBkpTaskConf(void)
{
    if (ZUVLCFileExist(kConf) != 1) {
        return 0;
    }
    // The copy lives in a folder of its own rather than under a fixed name in "/tmp", where anyone could have
    // planted a link for root's "/bin/cp" to write through or a file to be moved over the configuration.
    char szDir[] = "/tmp/lunbkptask.XXXXXX";
    if (mkdtemp(szDir) == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        Log(LOG_ERR, "%s:%d failed to copy LUN backup config file" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
            ZUVLC_ERR_ARGS);
        return -1;
    }
    const std::string copy = std::string(szDir) + "/lunbkptask.conf";
    int ret = -1;
    ZUVLSZLIST *pSections = nullptr;
    // A copy that did not complete (a full "/tmp") must never be moved over the configuration, so cp and mv
    // count as failed unless they exit with 0.
    if (ZUVLCProcExec("/bin/cp", kConf, copy.c_str(), nullptr, nullptr) != 0) {
        Log(LOG_ERR, "%s:%d failed to copy LUN backup config file" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
            ZUVLC_ERR_ARGS);
    } else if ((pSections = ZUVLCSzListAlloc(1024)) == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        Log(LOG_ERR, "%s:%d Failed to ZUVLCSzListAlloc, errno=0X%X", __FILE_NAME__, __LINE__, ZUVLCErrGet());
    } else {
        const int count = ZUVLCFileEnumSection(copy.c_str(), &pSections);
        if (count <= 0) {
            Log(LOG_ERR, "%s:%d failed to enum LUN backup task" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                ZUVLC_ERR_ARGS);
        } else {
            ConvertSections(copy.c_str(), pSections, count);
            if (ZUVLCProcExec("/bin/mv", copy.c_str(), kConf, nullptr, nullptr) != 0) {
                Log(LOG_ERR, "%s:%d failed to move LUN backup config file back" ZUVLC_ERR_FMT, __FILE_NAME__,
                    __LINE__, ZUVLC_ERR_ARGS);
            } else {
                ret = 0;
            }
        }
    }
    ZUVLCSzListFree(pSections);
    unlink(copy.c_str());
    rmdir(szDir);
    return ret;
}
