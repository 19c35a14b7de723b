#include "zuvocore/szlist.h"

// Removes the first item; as ZUVLCSzListRemove.
char *ZUVLCSzListShift(ZUVLSZLIST *pList)
{
    return ZUVLCSzListRemove(pList, 0);
}
