#include <cstdio>

#include "zuvocore/stat.h"

// rename() of szOld to szNew, its result unchanged.
int ZUVLCFileRename(const char *szOld, const char *szNew)
{
    return ::rename(szOld, szNew);
}
