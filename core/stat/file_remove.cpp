#include <cstdio>
#include <unistd.h>

#include "zuvocore/stat.h"

// remove() of szPath, its result unchanged.
int ZUVLCFileRemove(const char *szPath)
{
    return ::remove(szPath);
}
