#include "zuvocore/str.h"

// Removes the first occurrence of find; as ZUVLCStrReplace with an empty replacement.
int ZUVLCStrDelete(char *str, const char *find, char *dst, int cbDst)
{
    return ZUVLCStrReplace(str, find, "", dst, cbDst);
}
