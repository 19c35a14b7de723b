// Clears the DOS archive attribute of a file, opened for reading (whether the kernel took the command is not
// looked at). The open neither waits for a writer of a FIFO nor takes a terminal: only the attribute is wanted.
// Returns 0; -1 with 0x0D00 (NULL path) or 0x0900 (the file could not be opened; logged).
#include <fcntl.h>

#include "platform/dos_attr_fcntl.h"
#include "services/backup/backup_internal.h"

int ZUVOBackupCleanFileArchiveBit(const char *szFile)
{
    ZUVLC_CHECK_ARG(szFile != nullptr, -1);
    zuvo::core::UniqueFd fd(open(szFile, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) {
        zuvo::platform::Log(LOG_ERR, "%s:%d open() failed!! szFile=[%s], errno=[%d/%m]", __FILE_NAME__, __LINE__,
                            szFile, errno);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    zuvo::platform::ClearArchiveAttr(fd.get());
    return 0;
}
