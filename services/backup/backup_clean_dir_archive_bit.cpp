// Clears the DOS archive attribute of a folder, through the descriptor of its directory stream (whether the
// kernel took the command is not looked at).
// Returns 0; -1 with 0x0D00 (NULL path) or 0x0900 (the folder or its descriptor could not be had; logged).
#include <dirent.h>

#include "platform/dos_attr_fcntl.h"
#include "services/backup/backup_internal.h"

int ZUVOBackupCleanDirArchiveBit(const char *szDir)
{
    ZUVLC_CHECK_ARG(szDir != nullptr, -1);
    DIR *dir = opendir(szDir);
    if (dir == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d opendir() failed!! szDir=[%s], errno=[%d/%m]", __FILE_NAME__, __LINE__,
                            szDir, errno);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    struct Closer {
        DIR *d;
        ~Closer() { closedir(d); }
    } closer{dir};
    int fd = dirfd(dir);
    if (fd < 0) {
        zuvo::platform::Log(LOG_ERR,
                            "%s:%d Fail to get the file descriptor associated with the directory stream (%s), "
                            "errno=[%d/%m]",
                            __FILE_NAME__, __LINE__, szDir, errno);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    zuvo::platform::ClearArchiveAttr(fd);
    return 0;
}
