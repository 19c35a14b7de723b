#include <sys/stat.h>

#include "zuvocore/stat.h"

// 1 when szPath, links followed, is a regular file; else 0.
int ZUVLCFileExist(const char *szPath)
{
    struct stat st {};
    return szPath != nullptr && stat(szPath, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}
