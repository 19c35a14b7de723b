#include <cstdio>
#include <unistd.h>

#include "zuvocore/stat.h"

// unlink() of szPath, its result unchanged.
int ZUVLCFileUnlink(const char *szPath)
{
    return ::unlink(szPath);
}
