#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "shares/ea/ea_internal.h"
#include "zuvostorage/fs.h"

namespace {

// The file system of the folder that holds the path (the path itself, or the working folder, for a bare
// name). -1 when it cannot be told; -2 when the working folder is unknown (logged).
int FsOfFolder(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    if (slash != nullptr) {
        std::string folder(path, static_cast<size_t>(slash - path));
        return ZUVOGetFSType(folder.empty() ? "/" : folder.c_str(), 0);
    }
    struct stat st;
    if (::lstat(path, &st) == 0) {
        return ZUVOGetFSType(path, 0);
    }
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof(cwd)) == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to getcwd. %m", __FILE_NAME__, __LINE__);
        return -2;
    }
    return ZUVOGetFSType(cwd, 0);
}

int RemoveMetadata(const char *szPath, int fsType)
{
    using namespace zuvo::shares::ea;
    if (fsType == kFsFat || fsType == kFsNtfs) {
        char ad[ZUVO_EA_MAXPATH + 1];
        if (ZUVOEAADPath(szPath, ad, sizeof(ad)) != 0) {
            // A name too long for a "._" file never had one.
            return ZUVLCErrGet() == ZUVO_ERR_EA_NAME_TOO_LONG ? 0 : -1;
        }
        if (::unlink(ad) != 0 && errno != ENOENT) {
            ZUVLC_ERR_SET(ZUVO_ERR_EA_REMOVE);
            return -1;
        }
        EARemoveOne(ZUVO_EA_TYPE_FOLDER, szPath);
        return 0;
    }
    if (fsType == kFsHfsPlus) {
        return 0;
    }
    int folder = EARemoveOne(ZUVO_EA_TYPE_FOLDER, szPath);
    int flat = EARemoveOne(ZUVO_EA_TYPE_FLAT, szPath);
    EASetArchiveBit(szPath);
    return folder != 0 || flat != 0 ? -1 : 0;
}

} // namespace

// Removes the metadata of a path being removed, where its file system keeps it ("._" file on FAT and NTFS,
// the file system itself on HFS+, "@eaDir" side files elsewhere), and queues the removal for the indexes in
// every case. fsType -1 finds the file system from the folder that holds the path.
// Returns 0; -1 (0x0D00, 0x2A00 no file system found, 0x3900 a side file not deleted).
extern "C" int ZUVOEARemove(const char *szPath, int fsType, const ZUVOEAINDEXOPT *pOpt)
{
    if (szPath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int rc = -1;
    if (fsType == -1) {
        fsType = FsOfFolder(szPath);
        if (fsType == -1) {
            ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        }
    }
    if (fsType >= 0) {
        rc = RemoveMetadata(szPath, fsType);
    }
    zuvo::shares::ea::QueueIndexEvents(szPath, nullptr, pOpt);
    return rc;
}
