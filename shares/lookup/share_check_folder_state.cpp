// The state of a share's folder. Returns 1 a directory, 0 absent or not a directory, -1 when stat fails
// otherwise or for a NULL, one-character or relative path (0x0D00).
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "core/internal.h"
#include "zuvoshares/share_lookup.h"

int ZUVOShareCheckFolderState(const char *szPath)
{
    if (szPath == nullptr || std::strlen(szPath) <= 1 || szPath[0] != '/') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    if (::stat(szPath, &st) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
    }
    return S_ISDIR(st.st_mode) ? 1 : 0;
}
