// Tells whether a folder holds nothing but "." and "..". Returns 1, else 0 (also on errors: 0x0D00 for a
// NULL or empty path, 0xA100 for a missing path or no folder, 0x8000 for other failures).
#include <cerrno>

#include "core/internal.h"
#include "shares/copy/copy_internal.h"
#include "zuvoservices/service.h"

int ZUVOServiceShareDirIsEmpty(const char *szFolder)
{
    if (szFolder == nullptr || szFolder[0] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    int err = 0;
    int empty = zuvo::shares::copy::FolderIsEmpty(szFolder, &err);
    if (empty < 0) {
        ZUVLC_ERR_SET(err == ENOTDIR || err == ENOENT ? static_cast<int>(ZUVO_ERR_SERVICE_NO_FOLDER)
                                                       : ZUVLC_ERR_UNICODE);
        return 0;
    }
    return empty;
}
