#include <cerrno>
#include <fcntl.h>
#include <string>

#include "shares/ea/ea_internal.h"

// Opens the "@eaDir" side file of stream szStream of szPath with the open flags (mode 0777 for a created
// file). With O_CREAT the "@eaDir" folder is made first. In the flat layout a missing side file is looked
// for in the old per-file form, converted, and opened again. Returns the descriptor; -1.
extern "C" int ZUVOEAOpen(int type, const char *szPath, const char *szStream, int flags)
{
    char path[ZUVO_EA_MAXPATH + 1];
    if ((flags & O_CREAT) != 0) {
        char dir[ZUVO_EA_MAXPATH + 1];
        if (ZUVOEADirPath(type, szPath, dir, sizeof(dir)) != 0 ||
            ZUVOEAMkdir(type == ZUVO_EA_TYPE_FOLDER ? 1 : 0, dir) != 0) {
            return -1;
        }
    }
    if (EAPath(type, szPath, szStream, path, sizeof(path)) != 0) {
        return -1;
    }
    if (type == ZUVO_EA_TYPE_FOLDER) {
        return ::open(path, flags | O_CLOEXEC, 0777);
    }
    int fd = ::open(path, (flags & ~O_CREAT) | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) {
        return fd;
    }
    ZUVOEAUpgrade(szPath, szStream);
    return ::open(path, flags | O_CLOEXEC, 0777);
}
