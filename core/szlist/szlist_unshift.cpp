#include "zuvocore/szlist.h"

// Puts a copy of str first (or at its sorted place); as ZUVLCSzListInsert.
int ZUVLCSzListUnshift(ZUVLSZLIST **ppList, const char *str)
{
    return ZUVLCSzListInsert(ppList, 0, str);
}
