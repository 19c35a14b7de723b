// Stores the packed list as the metadata record "#" + szName upper-cased. 0; -1.
#include "core/bdb/bdb_internal.h"

int ZUVLCListDBSet(ZUVLBDB *pDb, const char *szName, const ZUVLSZLIST *pList)
{
    return ZUVLCListDBSetEx(pDb, szName, pList, 1);
}
