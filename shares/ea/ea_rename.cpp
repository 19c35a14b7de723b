#include <syslog.h>

#include "platform/platform.h"
#include "shares/ea/ea_internal.h"
#include "zuvostorage/fs.h"

// Moves the metadata of a path that got a new name, where the file system keeps it: the "._" file on FAT
// and NTFS; the flat side files and an old per-file folder in "@eaDir" elsewhere (HFS+ keeps its own, but
// side files copied onto it are carried along as well). Queues the rename for the indexes and sets the
// archive attribute of the new path. Returns 0; the negative sum of the failed steps; -1 (0x0D00 missing
// path, or no file system found for the new path, logged).
extern "C" int ZUVOEARename(const char *szOldPath, const char *szNewPath, int fsType, const ZUVOEAINDEXOPT *pOpt)
{
    using namespace zuvo::shares::ea;
    if (szOldPath == nullptr || szNewPath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (fsType == -1) {
        fsType = ZUVOGetFSType(szNewPath, 0);
        if (fsType == -1) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Fail to detect FileSystem type. Need ABSOLUTE PATH.", __FILE_NAME__,
                                __LINE__);
            return -1;
        }
    }
    if (fsType == kFsFat || fsType == kFsNtfs) {
        return EARenameAdouble(szOldPath, szNewPath, pOpt);
    }
    int rc = EARenameOne(ZUVO_EA_TYPE_FLAT, szOldPath, szNewPath, ZUVO_EA_RESOURCE_NAME);
    rc += EARenameOne(ZUVO_EA_TYPE_FLAT, szOldPath, szNewPath, ZUVO_EA_STREAM_NAME);
    rc += EARenameOne(ZUVO_EA_TYPE_FOLDER, szOldPath, szNewPath, nullptr);
    QueueIndexEvents(szNewPath, szOldPath, pOpt);
    EASetArchiveBit(szNewPath);
    return rc;
}
