#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "shares/ea/ea_internal.h"

namespace zuvo::shares::ea {
int g_removeResourceOnly = 0;
}

namespace {

struct DirCloser {
    void operator()(DIR *d) const { ::closedir(d); }
};

bool UnlinkSideFile(const char *path, const char *stream)
{
    char side[ZUVO_EA_MAXPATH + 1];
    if (EAPath(ZUVO_EA_TYPE_FLAT, path, stream, side, sizeof(side)) != 0 ||
        (::unlink(side) != 0 && errno != ENOENT && errno != ENOTDIR)) {
        ZUVLC_ERR_SET(ZUVO_ERR_EA_REMOVE);
        return false;
    }
    return true;
}

} // namespace

// Removes the side files of szPath in one layout: the per-file folder with everything in it (0), or the flat
// side files <name>@ZuvoResource and, unless only the fork is to go, <name>@ZuvoEAStream (1); then the
// "@eaDir" folder when that left it empty but for ".cover". Returns 0 (also when there was nothing); -1
// (0x0D00, 0x3900, a file of the folder that could not go, logged).
extern "C" int EARemoveOne(int layout, const char *szPath)
{
    if (layout != ZUVO_EA_TYPE_FOLDER && layout != ZUVO_EA_TYPE_FLAT) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char dir[ZUVO_EA_MAXPATH + 1];
    if (ZUVOEADirPath(layout, szPath, dir, sizeof(dir)) != 0) {
        return -1;
    }
    struct stat st;
    if (::lstat(dir, &st) != 0) {
        return 0;
    }
    if (layout == ZUVO_EA_TYPE_FOLDER) {
        std::unique_ptr<DIR, DirCloser> d(::opendir(dir));
        if (!d) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
            return 0;
        }
        while (struct dirent *ent = ::readdir(d.get())) {
            if (std::strcmp(ent->d_name, ".") == 0 || std::strcmp(ent->d_name, "..") == 0) {
                continue;
            }
            std::string entry = std::string(dir) + "/" + ent->d_name;
            if (::unlink(entry.c_str()) != 0) {
                zuvo::platform::Log(LOG_ERR, "%s:%d Fail to remove %s. %m", __FILE_NAME__, __LINE__, entry.c_str());
                return -1;
            }
        }
        d.reset();
        if (::rmdir(dir) != 0) {
            ZUVLC_ERR_SET(ZUVO_ERR_EA_REMOVE);
            return -1;
        }
    } else {
        if (!UnlinkSideFile(szPath, ZUVO_EA_RESOURCE_NAME) ||
            (!zuvo::shares::ea::g_removeResourceOnly && !UnlinkSideFile(szPath, ZUVO_EA_STREAM_NAME))) {
            return -1;
        }
    }
    EARemoveCover(dir);
    return 0;
}
