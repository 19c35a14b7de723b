#include "zuvocore/err.h"
#include "zuvocore/szlist.h"

// Appends a copy of str (or puts it at its sorted place); as ZUVLCSzListInsert.
int ZUVLCSzListPush(ZUVLSZLIST **ppList, const char *str)
{
    if (!ppList || !*ppList) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return ZUVLCSzListInsert(ppList, (*ppList)->nItem, str);
}
